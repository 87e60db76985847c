/*
 * Converts numbers to and from the text used in command lines and replies, and cuts reply text
 * into lines. Both parsers accept only the whole text, and they write their output only when they
 * succeed.
 */
#include "link/dev_korvant_codec.h"

#include <cstdio>

#include "link/panel_reply.h"

namespace korcodec {

bool ParseHex(std::string_view s, int32_t& value) {
  if (s.empty()) return false;
  uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    v = (v << 4) | static_cast<uint64_t>(d);
    // This check runs after each digit, so it stops well before 64-bit overflow, yet leading zeros
    // still pass: "000000001" is accepted and "100000000" is not. "FFFFFFFF" gives -1.
    if (v > 0xFFFFFFFFull) return false;
  }
  value = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

bool ParseDec(std::string_view s, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // The magnitude may reach 2^31 so that "-2147483648" parses; "+2147483648" gets past this
    // check and then fails the range check below.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<int32_t>(v);
  return true;
}

std::string HexDigits(int32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", static_cast<uint32_t>(value));
  std::string text(buf);
  // Padded without a fixed-size buffer, so that any width comes out whole.
  if (digits > static_cast<int>(text.size()))
    text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
  return text;
}

std::string Trim(std::string_view s) { return std::string(panelreply::TrimBlanks(s)); }

std::vector<std::string> SplitLines(std::string_view s) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = start;
    while (end < s.size() && s[end] != '\r' && s[end] != '\n') ++end;
    lines.emplace_back(s.substr(start, end - start));
    if (end < s.size() && s[end] == '\r') {
      ++end;
      // "a\r\n\r\nb" gives "a", "", "b", while LF followed by CR counts as two separate breaks.
      if (end < s.size() && s[end] == '\n') ++end;  // CR LF ends one line
    } else if (end < s.size()) {
      ++end;
    }
    start = end;
  }
  return lines;
}

}  // namespace korcodec
