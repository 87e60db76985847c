#pragma once
// Text is UTF-8 inside the program and Windows code page 1251 on the serial line and in
// every file the programs read or write. These two functions are the only converters.
#include <string>
#include <string_view>

// UTF-8 -> CP1251. A character that CP1251 cannot hold, and every byte of a malformed
// UTF-8 sequence, becomes '?'. Bytes 0..127 pass unchanged (0 included).
std::string Utf8ToCp1251(std::string_view utf8);

// CP1251 -> UTF-8. Every byte maps to one character; the one unassigned byte 0x98 maps to
// U+0098 so that any byte string survives a round trip.
std::string Cp1251ToUtf8(std::string_view cp1251);
