/*
 * Decides where a panel or modem reply ends and what it holds. FindTerminator walks the text line
 * by line, skipping blank lines and the command's echo. The first line that starts with the
 * expected text ends the reply: complete once its line end has come, else pending. Failing that, a
 * last line ending in the expected text is pending. ReplyEnd gives that state to the wait loop,
 * ReplyBody cuts the text before the terminator, and ReplyValue reads the rest of a key's line
 * inside that body.
 */
#include "link/panel_reply.h"

namespace panelreply {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Only ASCII letters fold, so matching does not depend on the locale.
char FoldLatin(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameText(std::string_view a, std::string_view b, bool ignoreCase) {
  if (a.size() != b.size()) return false;
  if (!ignoreCase) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldLatin(a[i]) != FoldLatin(b[i])) return false;
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix, bool ignoreCase) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix, ignoreCase);
}

bool EndsWith(std::string_view s, std::string_view suffix, bool ignoreCase) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix, ignoreCase);
}

std::size_t Find(std::string_view s, std::string_view what, bool ignoreCase) {
  if (what.empty() || s.size() < what.size()) return std::string_view::npos;
  for (std::size_t i = 0; i + what.size() <= s.size(); ++i)
    if (SameText(s.substr(i, what.size()), what, ignoreCase)) return i;
  return std::string_view::npos;
}

struct TTerminator {
  TReplyEnd end = TReplyEnd::kOpen;
  std::size_t at = 0;  // where the terminator starts
};

TTerminator FindTerminator(std::string_view text, const TReplyRules& rules) {
  const std::string_view e = rules.expected;
  TTerminator t;
  if (e.empty()) return t;
  if (e.find_first_of("\r\n") != std::string_view::npos) {
    // A line end as the terminator (a modem's bare answer): wherever it occurs.
    const std::size_t at = Find(text, e, rules.ignoreCase);
    if (at != std::string_view::npos) t = {TReplyEnd::kComplete, at};
    return t;
  }
  // The last line that carries text, apart from the echo, and where it stands.
  bool haveLast = false;
  std::size_t lastStart = 0, lastEnd = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t stop = pos;
    while (stop < text.size() && !IsLineEnd(text[stop])) ++stop;
    const bool ended = stop < text.size();
    const std::string_view line = TrimBlanks(text.substr(pos, stop - pos));
    // An echo line is skipped only when it equals rules.echo exactly after trimming.
    if (!line.empty() && !(!rules.echo.empty() && line == rules.echo)) {
      const std::size_t start = static_cast<std::size_t>(line.data() - text.data());
      // The first terminator line wins, so "OK" on an earlier line ends the reply even if text
      // follows it.
      if (StartsWith(line, e, rules.ignoreCase)) {
        // A terminator line: complete once it has ended, else the line end may be on its way.
        t = {ended ? TReplyEnd::kComplete : TReplyEnd::kIfQuiet, start};
        return t;
      }
      haveLast = true;
      lastStart = start;
      lastEnd = start + line.size();
    }
    // Only one CR or LF is stepped over, so a CR LF pair gives an empty line, which is then
    // skipped.
    pos = ended ? stop + 1 : stop;
  }
  // Example: expected "OK" and a last line "AT+X=1 OK" gives pending, starting at the "O"; this
  // holds even when that line has ended.
  if (haveLast && EndsWith(text.substr(lastStart, lastEnd - lastStart), e, rules.ignoreCase))
    t = {TReplyEnd::kIfQuiet, lastEnd - e.size()};
  return t;
}

}  // namespace

// Every byte up to and including space is trimmed, control characters included.
std::string_view TrimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

TReplyEnd ReplyEnd(std::string_view text, const TReplyRules& rules) {
  return FindTerminator(text, rules).end;
}

bool ReplyBody(std::string_view text, const TReplyRules& rules, std::string_view& body) {
  const TTerminator t = FindTerminator(text, rules);
  if (t.end == TReplyEnd::kOpen) {
    body = {};
    return false;
  }
  // The body stops where the terminator starts, so it never contains the terminator.
  body = text.substr(0, t.at);
  return true;
}

bool ReplyValue(std::string_view text, std::string_view key, const TReplyRules& rules, std::string& value) {
  std::string_view body;
  if (!ReplyBody(text, rules, body)) return false;
  // The key matches case-sensitively and only its first occurrence counts; a value with no line
  // end runs to the end of the body.
  const std::size_t at = body.find(key);
  if (key.empty() || at == std::string_view::npos) return false;
  std::string_view rest = body.substr(at + key.size());
  std::size_t stop = 0;
  while (stop < rest.size() && !IsLineEnd(rest[stop])) ++stop;
  value = std::string(TrimBlanks(rest.substr(0, stop)));
  return true;
}

}  // namespace panelreply
