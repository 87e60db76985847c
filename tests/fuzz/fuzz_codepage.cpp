// The code page conversion, both ways: every byte string survives CP1251 ->
// UTF-8 -> CP1251, what the program makes of any UTF-8 (or broken UTF-8) text
// is well-formed UTF-8 and stable, and a text that CP1251 can hold comes back.
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "support.h"

namespace {

// Well-formed UTF-8: shortest forms, no surrogates, nothing above U+10FFFF.
bool WellFormedUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);

  // Any byte string is a CP1251 text; it goes out as UTF-8 and comes back whole.
  const std::string utf8 = Cp1251ToUtf8(bytes);
  FUZZ_CHECK(WellFormedUtf8(utf8));
  FUZZ_CHECK(Utf8ToCp1251(utf8) == bytes);

  // Any byte string as UTF-8: one CP1251 byte per character or per broken byte.
  const std::string cp = Utf8ToCp1251(bytes);
  FUZZ_CHECK(cp.size() <= bytes.size());
  FUZZ_CHECK(Utf8ToCp1251(Cp1251ToUtf8(cp)) == cp);
  // Without a '?' on either side nothing was replaced: the text comes back.
  if (WellFormedUtf8(bytes) && bytes.find('?') == std::string::npos &&
      cp.find('?') == std::string::npos)
    FUZZ_CHECK(Cp1251ToUtf8(cp) == bytes);
  return 0;
}
