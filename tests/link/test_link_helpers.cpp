// Helper routines: digit texts, durations, byte buffers, swaps, secrets in logs, UTC to local time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "link/helpers.h"
#include "link/log_secrets.h"
#include "platform/clock.h"
#include "platform/language.h"
#include "platform/program_folder.h"

namespace {

// The low byte is all that counts: 300 is 0x12C, whose low byte 0x2C gives "00101100", and -1
// keeps the all-ones low byte "11111111".
TEST(Helpers, ByteToBinStrUsesTheLowByte) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {{5, "00000101"}, {300, "00101100"}, {0, "00000000"},
               {255, "11111111"}, {128, "10000000"}, {-1, "11111111"}};
  for (const auto& c : cases) EXPECT_EQ(ByteToBinStr(c.value), c.text) << c.value;
}

TEST(Helpers, HexAndBinaryDigitTexts) {
  const char* hex = "0123456789ABCDEF";
  // The expected four-digit text is built from bit 3 down to bit 0, so i = 10 gives "1010" for
  // "A"; each digit must convert both ways.
  for (int i = 0; i < 16; ++i) {
    std::string bin;
    for (int bit = 3; bit >= 0; --bit) bin += ((i >> bit) & 1) ? '1' : '0';
    EXPECT_EQ(HexToBin(std::string(1, hex[i])), bin);
    EXPECT_EQ(BinToHex(bin), std::string(1, hex[i]));
  }
  // Anything but an exact table entry gives "0".
  for (const char* bad : {"a", "f", "", "AB", "G", " A", "A "}) EXPECT_EQ(HexToBin(bad), "0") << bad;
  for (const char* bad : {"111", "11111", "", "10a0", "1111 "}) EXPECT_EQ(BinToHex(bad), "0") << bad;
}

// 90061 is 86400 + 3600 + 60 + 1, one of each unit; the largest uint32, 4294967295, is 49710 days
// (4294944000 s) plus 23295 s, which is 6 h 28 min 15 s.
TEST(Helpers, SecondsToTextInBothLanguages) {
  struct Case {
    uint32_t seconds;
    const char* russian;
    const char* english;
  } cases[] = {
      {0, "0 сек ", "0 sec "},
      {59, "59 сек ", "59 sec "},
      {60, "1 мин 0 сек ", "1 min 0 sec "},
      {3601, "1 час 0 мин 1 сек ", "1 hour 0 min 1 sec "},
      {86400, "1 сут 0 час 0 мин 0 сек ", "1 days 0 hour 0 min 0 sec "},
      {90061, "1 сут 1 час 1 мин 1 сек ", "1 days 1 hour 1 min 1 sec "},
      {4294967295u, "49710 сут 6 час 28 мин 15 сек ", "49710 days 6 hour 28 min 15 sec "},
  };
  for (const auto& c : cases) {
    SetActiveLanguage(TLanguage::Russian);
    EXPECT_EQ(SecondsToText(c.seconds), c.russian);
    SetActiveLanguage(TLanguage::English);
    EXPECT_EQ(SecondsToText(c.seconds), c.english);
  }
  // Russian is set again at the end so the English of the last case does not carry into later
  // tests in the same process.
  SetActiveLanguage(TLanguage::Russian);
}

TEST(Helpers, XorWordsTakesWholeLittleEndianWordsOnly) {
  std::vector<uint8_t> buf(32);
  for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(i * 37 + 1);
  // Only complete four-byte groups are combined, each read little-endian; the top byte is widened
  // to uint32 before the shift by 24 so it never goes through a signed int.
  auto expected = [&](uint32_t count) {
    uint32_t x = 0;
    for (uint32_t i = 0; i + 4 <= count; i += 4)
      x ^= buf[i] | buf[i + 1] << 8 | buf[i + 2] << 16 | static_cast<uint32_t>(buf[i + 3]) << 24;
    return x;
  };
  EXPECT_EQ(XorWords(buf.data(), 28), expected(28));
  EXPECT_EQ(XorWords(buf.data(), 30), XorWords(buf.data(), 28));  // 7 words either way
  EXPECT_NE(XorWords(buf.data(), 32), XorWords(buf.data(), 28));
  // Three bytes hold no whole word, so nothing is combined and the result stays zero.
  EXPECT_EQ(XorWords(buf.data(), 3), 0u);
  EXPECT_EQ(XorWords(nullptr, 0), 0u);
  const uint8_t one[4] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(XorWords(one, 4), 0x12345678u);
  // 30 bytes give 30 / 4 = 7 words, the last two bytes dropped; words[1] comes from bytes 4 to 7.
  const std::vector<uint32_t> words = BufToWords(buf.data(), 30);
  ASSERT_EQ(words.size(), 7u);
  EXPECT_EQ(words[1], static_cast<uint32_t>(buf[4] | buf[5] << 8 | buf[6] << 16 |
                                            static_cast<uint32_t>(buf[7]) << 24));
}

TEST(Helpers, ByteBuffersCopyExactlyTheirCount) {
  // The buffer holds a NUL, a newline and 0xFF, so copies must go by count, not stop at a
  // terminator; the 'x' at index 4 lies past count 4 and must not appear.
  const char raw[] = {'P', '\0', '\n', static_cast<char>(0xFF), 'x'};
  EXPECT_EQ(BufToString(raw, 4), std::string(raw, 4));
  EXPECT_EQ(BufToString(raw, 0), "");
  const std::vector<uint8_t> bytes = BufToBytes(raw, 4);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'P', 0, '\n', 0xFF}));
  EXPECT_EQ(BytesToString(bytes), std::string(raw, 4));
  EXPECT_EQ(BytesToString({}), "");
  // Each byte becomes two upper-case digits, a NUL included as "00".
  EXPECT_EQ(StrToHex(std::string("\x50\x0A", 2)), "500A");
  EXPECT_EQ(StrToHex(std::string("\x00\xff", 2)), "00FF");
  EXPECT_EQ(StrToHex(""), "");
}

TEST(Helpers, Swaps) {
  EXPECT_EQ(Swap16(0x0083), 0x8300);
  EXPECT_EQ(Swap16(0x1234), 0x3412);
  EXPECT_EQ(Swap32(0x12345678u), 0x78563412u);
  // Swapping moves 0x80 into the top byte, which sets the sign bit, so the signed view turns
  // negative.
  EXPECT_EQ(static_cast<int32_t>(Swap32(0x00000080u)), static_cast<int32_t>(0x80000000u));
  EXPECT_LT(static_cast<int32_t>(Swap32(0x00000080u)), 0);
}

// Both programs' rules for secrets in a log: Kortuner hides a value as
// "********" whatever its length, Kortrans each of up to 8 characters after
// "servpswd>", the file loader every character of the password.
TEST(Helpers, SecretsNeverShowInTheLog) {
  // The first group hides a whole value behind a fixed mask (limit npos); the empty-mask group
  // puts one star per character up to the limit, so a ten-character value keeps its last two
  // characters.
  struct Case { const char* text; const char* key; const char* mask; size_t limit; const char* logged; };
  const size_t all = std::string_view::npos;
  const Case cases[] = {
      {"servpswd>KlopMarz\r\nOK\r\n", "servpswd", "********", all, "servpswd>********\r\nOK\r\n"},
      {"+gprspswdab\r\nOK", "gprspswd", "********", all, "+gprspswd********\r\nOK"},  // an echo
      {"SERVPSWD>x\r\nservpswd>yz", "servpswd", "********", all, "SERVPSWD>********\r\nservpswd>********"},
      {"servpswd>\r\nOK", "servpswd", "********", all, "servpswd>\r\nOK"},  // nothing to hide
      {"servpswd>KlopMarzXY\r\nOK", "servpswd>", "", 8, "servpswd>********XY\r\nOK"},
      {"servpswd>ab\r\nservpswd>c", "servpswd>", "", 8, "servpswd>**\r\nservpswd>*"},
      {"+servpswd\r\nservpswdab", "servpswd>", "", 8, "+servpswd\r\nservpswdab"},
      {"servpswd>servpswd>ab", "servpswd>", "", 8, "servpswd>********>**"},  // a key inside a value
  };
  for (const Case& c : cases)
    EXPECT_EQ(HideValuesAfter(c.text, c.key, c.mask, c.limit), c.logged) << c.text;
  EXPECT_EQ(SecretWordOf("+MasterKey1234"), "masterkey");
  EXPECT_EQ(SecretWordOf("+gprsname x"), "");
  EXPECT_EQ(HideArgument("+gprspsw1secret", "gprspsw1"), "+gprspsw1********");
  EXPECT_EQ(HideArgument("+gprspsw1", "gprspsw1"), "+gprspsw1");
  // Stars count characters, not bytes: the three Cyrillic letters take two bytes each in UTF-8, so
  // the text is eight bytes but gets five stars.
  EXPECT_EQ(StarsFor("пар0l"), "*****");
}

TEST(Helpers, AppDirIsTheProgramFolder) {
  EXPECT_EQ(AppDir(), ProgramFolder());
  // The test binary's own name is appended directly, so AppDir must end with a path separator.
  EXPECT_TRUE(std::filesystem::exists(AppDir() + "test_link_helpers"));
}

TEST(Helpers, WaitWithProgressStepsTheBarAndServesTheWindow) {
  int steps = 0, served = 0;
  const uint64_t start = MonotonicMs();
  // A 60 ms wait with a step every 20 ms gives about three steps; the bounds 1 to 4 allow for
  // scheduling jitter.
  WaitWithProgress(60, [&] { ++steps; }, 20, [&] { ++served; });
  EXPECT_GE(MonotonicMs() - start, 60u);
  EXPECT_GE(steps, 1);
  EXPECT_LE(steps, 4);
  EXPECT_GE(served, steps);
}

// The zone is pinned per test through TZ.
class UtcToLocalTest : public ::testing::Test {
 protected:
  // TZ is saved here so TearDown can restore or unset it and call tzset, leaving later tests with
  // the zone they started with.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    if (hadTz_) oldTz_ = tz;
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  static void Zone(const char* tz) {
    // tzset makes the C library read the changed TZ; without it the old zone could still be used.
    setenv("TZ", tz, 1);
    tzset();
  }
  static bool HaveZoneInfo(const char* name) {
    // Named zones need their files from the system zone database, looked for under
    // /usr/share/zoneinfo.
    return std::filesystem::exists(std::string("/usr/share/zoneinfo/") + name);
  }
  // TDateTime counts days, so the difference times 24 is hours: 0.125 day gives 3.
  static double Hours(TDateTime local, TDateTime utc) { return (local - utc) * 24.0; }
  bool hadTz_ = false;
  std::string oldTz_;
};

TEST_F(UtcToLocalTest, FixedOffsetZones) {
  const TDateTime t = EncodeDateTime(2012, 3, 5, 22, 30, 0);
  // In POSIX TZ texts the offset sign is inverted, so "-3" means three hours ahead; 22:30 UTC
  // becomes 01:30 on the next day.
  Zone("<+03>-3");  // UTC+3, no daylight saving
  EXPECT_NEAR(Hours(UtcToLocal(t), t), 3.0, 1e-9);
  EXPECT_EQ(DateTimeToStr(UtcToLocal(t)), "06.03.2012 01:30:00");  // crosses midnight
  Zone("UTC0");
  EXPECT_EQ(UtcToLocal(t), t);
  // The positive "5:30" means five and a half hours behind UTC.
  Zone("<-0530>5:30");
  EXPECT_NEAR(Hours(UtcToLocal(t), t), -5.5, 1e-9);
}

TEST_F(UtcToLocalTest, OffsetOfTheMomentConvertedNotOfNow) {
  // Central European rules: +1 in winter, +2 in summer, whatever today is.
  Zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const TDateTime summer = EncodeDateTime(2012, 7, 1, 12, 0, 0);
  const TDateTime winter = EncodeDateTime(2012, 1, 15, 12, 0, 0);
  EXPECT_NEAR(Hours(UtcToLocal(summer), summer), 2.0, 1e-9);
  EXPECT_NEAR(Hours(UtcToLocal(winter), winter), 1.0, 1e-9);
  // Around the spring change (01:00 UTC on 25 March 2012).
  const TDateTime before = EncodeDateTime(2012, 3, 25, 0, 59, 59);
  const TDateTime after = EncodeDateTime(2012, 3, 25, 1, 0, 0);
  EXPECT_EQ(DateTimeToStr(UtcToLocal(before)), "25.03.2012 01:59:59");
  EXPECT_EQ(DateTimeToStr(UtcToLocal(after)), "25.03.2012 03:00:00");
}

TEST_F(UtcToLocalTest, NamedZonesInSummerAndWinter) {
  if (!HaveZoneInfo("Europe/Berlin") || !HaveZoneInfo("Europe/Moscow"))
    GTEST_SKIP() << "time zone data (tzdata) is not installed";
  Zone("Europe/Berlin");
  const TDateTime summer = EncodeDateTime(2020, 7, 1, 12, 0, 0);
  const TDateTime winter = EncodeDateTime(2020, 1, 15, 12, 0, 0);
  EXPECT_NEAR(Hours(UtcToLocal(summer), summer), 2.0, 1e-9);
  EXPECT_NEAR(Hours(UtcToLocal(winter), winter), 1.0, 1e-9);
  // Moscow's offset changed over the years: +4 summer 2010, +3 winter 2010, +4 all of
  // 2013, +3 since late 2014; each stamp gets the offset of its own moment.
  Zone("Europe/Moscow");
  struct Case {
    TDateTime utc;
    double hours;
  } cases[] = {
      {EncodeDateTime(2010, 7, 1, 12, 0, 0), 4.0}, {EncodeDateTime(2010, 12, 1, 12, 0, 0), 3.0},
      {EncodeDateTime(2013, 1, 15, 12, 0, 0), 4.0}, {EncodeDateTime(2020, 7, 1, 12, 0, 0), 3.0},
      {EncodeDateTime(2020, 1, 15, 12, 0, 0), 3.0},
  };
  // Each stamp must get the rule in force at its own moment, not today's offset.
  for (const auto& c : cases)
    EXPECT_NEAR(Hours(UtcToLocal(c.utc), c.utc), c.hours, 1e-9) << DateTimeToStr(c.utc);
}

}  // namespace
