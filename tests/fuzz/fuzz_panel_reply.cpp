// The reply rules of both programs on any text: where a reply ends never goes
// back as more text comes, and a value is only ever taken from a reply that
// has ended.
#include <cstdint>
#include <string>

#include "link/panel_reply.h"
#include "support.h"

namespace {

int Rank(panelreply::TReplyEnd e) { return static_cast<int>(e); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const uint8_t choice = in.Byte();
  const std::string text(in.Rest());
  const std::string expected = (choice & 1) ? "OK" : (choice & 2) ? "BootLdr" : "\r\n";
  const std::string echo = (choice & 4) ? "+servpswd" : "";
  const panelreply::TReplyRules rules{expected, (choice & 8) != 0, echo};

  // The reply as it grows, a byte at a time: once complete it stays complete.
  bool complete = false;
  for (size_t n = 0; n <= text.size(); ++n) {
    const panelreply::TReplyEnd end = panelreply::ReplyEnd(std::string_view(text).substr(0, n), rules);
    FUZZ_CHECK(Rank(end) >= Rank(panelreply::TReplyEnd::kOpen) && Rank(end) <= Rank(panelreply::TReplyEnd::kComplete));
    if (complete) FUZZ_CHECK(end == panelreply::TReplyEnd::kComplete);
    complete = end == panelreply::TReplyEnd::kComplete;
  }

  std::string_view body;
  const bool hasBody = panelreply::ReplyBody(text, rules, body);
  if (!hasBody) FUZZ_CHECK(body.empty());
  if (hasBody) FUZZ_CHECK(body.data() >= text.data() && body.data() + body.size() <= text.data() + text.size());

  std::string value;
  for (std::string_view key : {std::string_view(">"), std::string_view("servpswd>")}) {
    if (panelreply::ReplyValue(text, key, rules, value)) {
      FUZZ_CHECK(hasBody);
      FUZZ_CHECK(value.find('\r') == std::string::npos && value.find('\n') == std::string::npos);
      FUZZ_CHECK(panelreply::TrimBlanks(value) == value);
    }
  }
  return 0;
}
