// Floating day count: encoding, decoding and text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "platform/datetime.h"

namespace {

// Each case is checked both ways: encoding the date must give the day count, and decoding that
// count must give the date back. Day 0 is 30 December 1899, so 1 January 1970 is 25569 and the day
// before day 0 is -1.
TEST(DateTime, KnownDayNumbers) {
  struct Case {
    int y, m, d;
    double days;
  } cases[] = {
      {1899, 12, 30, 0}, {1900, 1, 1, 2}, {1970, 1, 1, 25569}, {2000, 1, 1, 36526},
      {2000, 2, 29, 36585}, {2012, 3, 5, 40973}, {1899, 12, 29, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
    int y = 0, m = 0, d = 0;
    DecodeDate(c.days, y, m, d);
    // Packing the date as one number reports a wrong year, month or day in a single failure;
    // 2012-3-5 becomes 20120305.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
  }
}

// The cases are day 0, month 13, 29 February in 2011 and in 2100 (a century year not divisible by
// 400), 31 April, hour 24, minute 60, second 60 and year 0.
TEST(DateTime, ImpossibleDatesAndTimesAreRejected) {
  struct Case {
    int y, mo, d, h, mi, s;
  } bad[] = {
      {2012, 3, 0, 0, 0, 0},  {2012, 13, 1, 0, 0, 0}, {2011, 2, 29, 0, 0, 0},
      {2100, 2, 29, 0, 0, 0}, {2012, 4, 31, 0, 0, 0}, {2012, 3, 5, 24, 0, 0},
      {2012, 3, 5, 0, 60, 0}, {2012, 3, 5, 0, 0, 60}, {0, 1, 1, 0, 0, 0},
  };
  for (const auto& c : bad) {
    // Seeding the output with 123.0 shows that a failed TryEncodeDateTime leaves it as it was.
    TDateTime t = 123.0;
    EXPECT_FALSE(TryEncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, 0, t));
    EXPECT_EQ(t, 123.0);  // untouched
    EXPECT_THROW(EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), EConvertError);
  }
  TDateTime t = 0;
  // 2000 is divisible by 400, so it is a leap year and 29 February exists.
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, t));
  EXPECT_TRUE(TryEncodeTime(23, 59, 59, 999, t));
}

TEST(DateTime, TimeOfDayRoundTripAndRounding) {
  const TDateTime t = EncodeDateTime(2012, 3, 5, 7, 8, 9, 250);
  int h = 0, mi = 0, s = 0, ms = 0;
  DecodeTime(t, h, mi, s, ms);
  EXPECT_EQ(h * 10000000 + mi * 100000 + s * 1000 + ms, 7 * 10000000 + 8 * 100000 + 9 * 1000 + 250);
  // A hair below midnight rounds to the next day, never to "24:00:00".
  const TDateTime almost = EncodeDate(2012, 3, 5) + (kMsPerDay - 0.2) / kMsPerDay;
  EXPECT_EQ(DateTimeToStr(almost), "06.03.2012");
  // Before day 0 the fraction is still the time of day.
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", -1.25), "29.12.1899 06:00");
}

TEST(DateTime, TextForms) {
  const TDateTime t = EncodeDateTime(2012, 3, 5, 7, 8, 9, 45);
  EXPECT_EQ(DateTimeToStr(t), "05.03.2012 07:08:09");
  EXPECT_EQ(DateToStr(t), "05.03.2012");
  EXPECT_EQ(TimeToStr(t), "07:08:09");
  // "m", "d", "h", "n" and "s" are unpadded, "yy" is two digits and "zzz" pads 45 ms to "045".
  EXPECT_EQ(FormatDateTime("yy/m/d h:n:s.zzz", t), "12/3/5 7:8:9.045");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2012, 3, 5)), "05.03.2012");  // midnight: no time
}

TEST(DateTime, UnixAndNow) {
  EXPECT_EQ(UnixToDateTime(0), 25569.0);
  // 2001-09-09 01:46:40 is Unix time 1000000000; the tolerance is a millisecond.
  EXPECT_NEAR(DateTimeToUnix(EncodeDateTime(2001, 9, 9, 1, 46, 40)), 1000000000.0, 1e-3);
  // Now() is the local wall clock.
  const time_t before = time(nullptr);
  const TDateTime now = Now();
  std::tm local{};
  localtime_r(&before, &local);
  // A leap second can give tm_sec 60, which EncodeDateTime rejects (see the cases above), so it is
  // clamped to 59.
  const TDateTime expected = EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1,
                                            local.tm_mday, local.tm_hour, local.tm_min,
                                            local.tm_sec > 59 ? 59 : local.tm_sec);
  // The tolerance is five seconds as a fraction of a day; `before` is read first, so only the gap
  // between the two reads counts.
  EXPECT_NEAR(now, expected, 5.0 / 86400.0);
}

}  // namespace
