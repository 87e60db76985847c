#pragma once
// Number and text forms of the panel's command lines and replies, shared by the
// command set's source files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korcodec {

// Hex digits of either case, the whole text, fitting 32 bits; read as a signed
// 32-bit number (eight digits from 8 on give a negative one). Empty: False.
bool ParseHex(std::string_view s, int32_t& value);
// An optionally signed decimal integer in the 32-bit range, the whole text.
bool ParseDec(std::string_view s, int32_t& value);
// Upper-case hex of the 32-bit pattern with at least Digits digits (-1 -> FFFFFFFF).
std::string HexDigits(int32_t value, int digits);
// Blanks and control characters removed from both ends.
std::string Trim(std::string_view s);
// Lines ended by CR, LF or CR LF; a text ending in a line break adds no empty
// line after it, and an empty text gives none.
std::vector<std::string> SplitLines(std::string_view s);

}  // namespace korcodec
