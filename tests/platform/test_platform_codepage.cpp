// Code page 1251 <-> UTF-8 conversion.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/codepage.h"

namespace {

// The system's own converter, as an independent reference for one byte.
std::string IconvCp1251ToUtf8(char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
  char in[1] = {byte};
  char out[8] = {};
  char* pin = in;
  char* pout = out;
  size_t inLeft = 1, outLeft = sizeof out;
  const size_t rc = iconv(cd, &pin, &inLeft, &pout, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return "<unmapped>";
  return std::string(out, sizeof out - outLeft);
}

TEST(CodePage, EveryByteMatchesTheSystemTableAndRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Cp1251ToUtf8(byte);
    if (b != 0x98) {
      EXPECT_EQ(utf8, IconvCp1251ToUtf8(static_cast<char>(b))) << "byte " << b;
    }
    EXPECT_EQ(Utf8ToCp1251(utf8), byte) << "byte " << b;
  }
}

TEST(CodePage, CyrillicTextRoundTrip) {
  const std::string utf8 = "Ошибка при открытии Com порта! Ёё №5 «ДА»";
  const std::string cp = Utf8ToCp1251(utf8);
  EXPECT_EQ(cp.size(), 41u);  // one byte per character
  EXPECT_EQ(static_cast<unsigned char>(cp[0]), 0xCE);  // О
  EXPECT_EQ(static_cast<unsigned char>(cp[1]), 0xF8);  // ш
  EXPECT_EQ(Cp1251ToUtf8(cp), utf8);
}

TEST(CodePage, UnmappableAndMalformedBecomeQuestionMarks) {
  struct Case {
    std::string utf8;
    std::string cp;
  } cases[] = {
      {"a\xE6\x97\xA5" "b", "a?b"},       // a CJK character
      {"\xF0\x9F\x98\x80", "?"},          // a four-byte character
      {"x\xFFy", "x?y"},                  // a byte that never starts a sequence
      {"\xD0", "?"},                      // a cut sequence
      {"\xC0\xAF", "??"},                 // an overlong form
      {std::string("a\0b", 3), std::string("a\0b", 3)},  // NUL passes
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp) << c.utf8;
}

}  // namespace
