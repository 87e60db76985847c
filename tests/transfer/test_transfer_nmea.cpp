// The position sentence: fields, status, hemispheres and its date and time.
#include <gtest/gtest.h>

#include <string>

#include "link/helpers.h"
#include "platform/datetime.h"
#include "transfer/core/nmea.h"

namespace {

// A standard RMC sentence: time 123519, status A, latitude 4807.038 N, longitude 01131.000 E, date
// 230394.
const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

// Replaces field `field` (1-based, 1 being "$GPRMC") with `value`; for the last field no comma
// follows, so npos replaces up to the end.
std::string WithField(std::string s, int field, const std::string& value) {
  std::size_t from = 0;
  for (int i = 1; i < field; ++i) from = s.find(',', from) + 1;
  std::size_t to = s.find(',', from);
  return s.replace(from, to - from, value);
}

TEST(Nmea, Fields) {
  EXPECT_EQ(NmeaField(kRmc, 1), "$GPRMC");
  EXPECT_EQ(NmeaField(kRmc, 3), "A");
  EXPECT_EQ(NmeaField(kRmc, 10), "230394");
  EXPECT_EQ(NmeaField(kRmc, 12), "");  // after the last comma
  EXPECT_EQ(NmeaField("abc", 1), "");
  std::string many;
  for (int i = 1; i <= 35; ++i) many += std::to_string(i) + ",";
  // Fields past the 29th read as empty even though the text holds them.
  EXPECT_EQ(NmeaField(many, 29), "29");
  EXPECT_EQ(NmeaField(many, 30), "");
  EXPECT_EQ(NmeaField(many, 31), "");
  EXPECT_EQ(DotToComma("4807.038."), "4807,038,");
}

TEST(Nmea, Dollar) {
  // ToText puts a "$" in front only where none is.
  EXPECT_EQ(TNMEA::FromText("").ToText(), "$");
  EXPECT_EQ(TNMEA::FromText("GPRMC,1").ToText(), "$GPRMC,1");
  EXPECT_EQ(TNMEA::FromText(kRmc).ToText(), kRmc);
}

TEST(Nmea, ParseRmcCases) {
  // Fields 2 and 10 give hhmmss and ddmmyy; the parsed time is expected converted from UTC to
  // local.
  const double utc = EncodeDateTime(1994, 3, 23, 12, 35, 19);
  struct Case {
    std::string sentence;
    bool result;
    double lat, lon, time;
  } cases[] = {
      {kRmc, true, 4807.038, 1131.0, UtcToLocal(utc)},
      {WithField(kRmc, 3, "V"), false, 4807.038, 1131.0, UtcToLocal(utc)},
      {WithField(WithField(kRmc, 5, "S"), 7, "W"), true, -4807.038, -1131.0, UtcToLocal(utc)},
      {WithField(kRmc, 5, ""), true, -4807.038, 1131.0, UtcToLocal(utc)},
      {"", false, 0, 0, 0},
      {WithField(kRmc, 4, "4807.038."), false, 0, 0, UtcToLocal(utc)},
      {WithField(kRmc, 10, "310299"), false, 4807.038, 1131.0, 0},
  };
  for (const Case& c : cases) {
    // Seeds of 99 show every output is written, also when parsing fails: a bad latitude yields
    // zeros, and an impossible date (31 February) yields time 0.
    double lat = 99, lon = 99, time = 99;
    EXPECT_EQ(TNMEA::FromText(c.sentence).ParseRMC(lat, lon, time), c.result) << c.sentence;
    EXPECT_NEAR(lat, c.lat, 1e-9) << c.sentence;
    EXPECT_NEAR(lon, c.lon, 1e-9) << c.sentence;
    EXPECT_NEAR(time, c.time, 1e-9) << c.sentence;
  }
}

}  // namespace
