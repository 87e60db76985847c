// Record checksum, the two field layouts and the row a record becomes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/datetime.h"
#include "transfer/core/history_decode.h"

namespace {

// A sample record: number 0102, checksum right.
const std::string kExample = "238052B991FDEE71024C54018E8E000111700123045630393B03FC";
// The checksum includes this number's bytes 0x01 and 0x02, so the sample fails under any other
// number.
constexpr int kExampleN = 0x0102;

// Replaces characters at a 1-based position and puts a right checksum on the end.
std::string Patched(const std::string& base, std::size_t pos, const std::string& digits,
                    int n = kExampleN) {
  // Drops the two checksum digits, patches at the 1-based position and recomputes the sum the
  // loader tests use, so the patched text still passes.
  std::string t = base.substr(0, 52);
  t.replace(pos - 1, digits.size(), digits);
  unsigned sum = ((n >> 8) & 0xFF) + (n & 0xFF);
  for (std::size_t i = 0; i < 52; i += 2) sum += std::stoul(t.substr(i, 2), nullptr, 16);
  char cs[3];
  std::snprintf(cs, sizeof cs, "%02X", (256 - sum % 256) % 256);
  return t + cs;
}

TEST(RecordChecksum, AcceptsRightSumsOnly) {
  // 0x00+0x12+0x0A+0xE4 = 0x100, a multiple of 256.
  EXPECT_TRUE(CheckRecordSum(0x0012, "0AE4"));
  EXPECT_TRUE(CheckRecordSum(kExampleN, kExample));
  EXPECT_FALSE(CheckRecordSum(kExampleN + 1, kExample));
  // One changed hex digit moves one byte by a nonzero amount under 256, so the total can no longer
  // be a multiple of 256.
  for (std::size_t i = 0; i < kExample.size(); ++i) {
    std::string t = kExample;
    t[i] = t[i] == '7' ? '8' : '7';
    EXPECT_FALSE(CheckRecordSum(kExampleN, t)) << "changed position " << i;
  }
  EXPECT_FALSE(CheckRecordSum(kExampleN, "0AG4"));
  // a trailing odd character is ignored
  EXPECT_TRUE(CheckRecordSum(0x0012, "0AE4Z"));
  // the empty text of record 0 adds nothing
  EXPECT_TRUE(CheckRecordSum(0, ""));
  EXPECT_FALSE(CheckRecordSum(5, ""));
}

TEST(RecordLayouts, SampleRecordInEachLayout) {
  // The moment encoded in the sample record.
  const double when = EncodeDateTime(2012, 6, 15, 10, 20, 30);

  // The same text decodes differently by firmware: under 502.146 the longitude comes out negative
  // and the power 2, under 503.70 positive and 1; latitude, date and speed agree.
  TRecordRow b = MakeRecordRow(502, 146, kExampleN, kExample);
  EXPECT_FALSE(b.Short());
  EXPECT_EQ(b.Rid, kExampleN);
  EXPECT_NEAR(b.Lat, 5956.12345, 1e-9);
  EXPECT_NEAR(b.Lon, -18456.29327, 1e-9);
  EXPECT_NEAR(b.RecDate, when, 1e-9);
  EXPECT_NEAR(b.SPD, 129.64, 1e-9);
  EXPECT_EQ(b.AN1, 291);
  EXPECT_EQ(b.AN2, 1110);
  EXPECT_EQ(b.CAR_POWER, 12345);
  EXPECT_EQ((std::array<int, 6>{b.D1, b.D2, b.D3, b.D4, b.D5, b.D6}),
            (std::array<int, 6>{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(b.Power, 2);
  EXPECT_EQ(b.RecType, 1);

  TRecordRow a = MakeRecordRow(503, 70, kExampleN, kExample);
  EXPECT_NEAR(a.Lat, 5956.12345, 1e-9);
  EXPECT_NEAR(a.Lon, 3018.54321, 1e-9);
  EXPECT_EQ(a.Power, 1);
  EXPECT_EQ(a.CAR_POWER, 12345);
  EXPECT_NEAR(a.RecDate, when, 1e-9);
  EXPECT_NEAR(a.SPD, 129.64, 1e-9);
  EXPECT_EQ(a.RecType, 1);

  // Under 503.69 the inputs, the power and CAR_POWER read differently than under 503.70.
  TRecordRow old = MakeRecordRow(503, 69, kExampleN, kExample);
  EXPECT_EQ((std::array<int, 7>{old.D1, old.D2, old.D3, old.D4, old.D5, old.D6, old.Power}),
            (std::array<int, 7>{1, 2, 2, 2, 1, 1, 1}));
  EXPECT_EQ(old.CAR_POWER, 14651);
  EXPECT_EQ(old.AN2, 1110);
  EXPECT_NEAR(old.Lon, 3018.54321, 1e-9);
}

TEST(RecordLayouts, CoordinateEdges) {
  // Latitude digits at position 1. Layout B reads a signed 32-bit count of 1e-5, so FFFFFFFF is
  // -0.00001 and 80000000 the most negative value; layout A drops the top bit, so 80000000 is 0
  // and FFFFFFFF equals 7FFFFFFF.
  struct Case {
    const char* digits;
    double b, a;
  } cases[] = {
      {"FFFFFFFF", -0.00001, 21474.83647},
      {"004C4B40", 50.0, 50.0},
      {"80000000", -21474.83648, 0.0},
      {"7FFFFFFF", 21474.83647, 21474.83647},
  };
  for (const Case& c : cases) {
    TRecordRow b, a;
    ASSERT_TRUE(DecodeRecordB(Patched(kExample, 1, c.digits), b)) << c.digits;
    ASSERT_TRUE(DecodeRecordA(Patched(kExample, 1, c.digits), 146, a)) << c.digits;
    EXPECT_NEAR(b.Lat, c.b, 1e-9) << c.digits;
    EXPECT_NEAR(a.Lat, c.a, 1e-9) << c.digits;
  }
}

TEST(RecordLayouts, DateTimeSpeedAndUnreadableDate) {
  TRecordRow r;
  // The date at position 17 and the time at 23 are six hex digits each: 0x04BFAF = 311215 reads as
  // 31.12.15 and 0x01E23F = 123455 as 12:34:55.
  ASSERT_TRUE(DecodeRecordB(Patched(Patched(kExample, 17, "04BFAF"), 23, "01E23F"), r));
  EXPECT_NEAR(r.RecDate, EncodeDateTime(2015, 12, 31, 12, 34, 55), 1e-9);

  // A raw speed of 0xBB8 = 3000 gives 5.556, a factor of 0.001852.
  ASSERT_TRUE(DecodeRecordB(Patched(kExample, 29, "00000BB8"), r));
  EXPECT_NEAR(r.SPD, 5.556, 1e-9);

  // An impossible date (16.77.xx) or time gives the zero date; the rest still reads.
  for (auto [pos, digits] : {std::pair{17, "FFFFFF"}, std::pair{23, "03A980"}}) {
    TRecordRow row = MakeRecordRow(502, 146, kExampleN, Patched(kExample, pos, digits));
    EXPECT_EQ(row.RecDate, 0.0) << digits;
    EXPECT_EQ(row.AN1, 291) << digits;
    EXPECT_EQ(row.RecType, 1) << digits;
  }
}

TEST(RecordLayouts, TypeByteAndInputs) {
  struct Case {
    const char* type;
    int recType;
  } types[] = {{"01", 2}, {"02", 1}, {"03", 1}, {"00", -3}, {"11", -3}, {"FF", -3}};
  for (const Case& c : types)
    EXPECT_EQ(MakeRecordRow(502, 146, kExampleN, Patched(kExample, 51, c.type)).RecType, c.recType)
        << c.type;

  // Inputs byte 0x44 at position 49 sets all six inputs to 2 in both layouts, but the power reads
  // 1 under 502 and 2 under 503.
  const std::string inputs44 = Patched(kExample, 49, "44");
  TRecordRow b = MakeRecordRow(502, 146, kExampleN, inputs44);
  TRecordRow a = MakeRecordRow(503, 146, kExampleN, inputs44);
  for (const TRecordRow* r : {&b, &a})
    EXPECT_EQ((std::array<int, 6>{r->D1, r->D2, r->D3, r->D4, r->D5, r->D6}),
              (std::array<int, 6>{2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(b.Power, 1);
  EXPECT_EQ(a.Power, 2);
}

TEST(RecordRows, EmptyBadAndUndecodable) {
  // A text of all F is the empty record: type -1, short, with zero position and date.
  TRecordRow empty = MakeRecordRow(502, 146, 7, EmptyRecordText());
  EXPECT_TRUE(empty.Short());
  EXPECT_EQ(empty.RecType, -1);
  EXPECT_EQ(empty.Lat, 0.0);
  EXPECT_EQ(empty.RecDate, 0.0);

  std::string bad = kExample;
  // One flipped digit fails the sum: type -2, short row.
  bad[10] = bad[10] == '0' ? '1' : '0';
  TRecordRow badRow = MakeRecordRow(502, 146, kExampleN, bad);
  EXPECT_TRUE(badRow.Short());
  EXPECT_EQ(badRow.RecType, -2);

  // A record the file lacks has an empty text: record 0 passes the sum (nothing
  // adds up) but cannot be decoded; any other number fails the sum.
  TRecordRow missing0 = MakeRecordRow(503, 146, 0, "");
  EXPECT_FALSE(missing0.Short());
  EXPECT_EQ(missing0.RecType, -3);
  EXPECT_EQ(missing0.AN1, 0);
  EXPECT_EQ(missing0.D1, 1);
  EXPECT_EQ(MakeRecordRow(503, 146, 5, "").RecType, -2);

  TRecordRow r;
  // 50 characters are too few, and a G inside the speed field is not hex.
  EXPECT_FALSE(DecodeRecordB(kExample.substr(0, 50), r));
  EXPECT_FALSE(DecodeRecordB(Patched(kExample, 30, "G"), r));
}

TEST(RecordNumbers, TextAndFirmware) {
  // Record numbers are four upper-case hex digits; parsing also takes lower case and rejects empty
  // or non-hex text, and 65503 = 0xFFDF is the highest ring index.
  EXPECT_EQ(RecordNumberText(0x0102), "0102");
  EXPECT_EQ(RecordNumberText(65503), "FFDF");
  int n = -1;
  EXPECT_TRUE(ParseRecordNumber("ffdf", n));
  EXPECT_EQ(n, 65503);
  EXPECT_FALSE(ParseRecordNumber("01G2", n));
  EXPECT_FALSE(ParseRecordNumber("", n));
  EXPECT_EQ(MaxRecordIndex(), 65503);
  EXPECT_EQ(EmptyRecordText(), std::string(54, 'F'));

  int major = -1, minor = -1;
  // The middle and last groups of the version become major 502 and minor 146; of the majors tried,
  // only 502 and 503 are known.
  EXPECT_TRUE(ParseFirmwareVersion("07.502.146", major, minor));
  EXPECT_EQ(major, 502);
  EXPECT_EQ(minor, 146);
  EXPECT_FALSE(ParseFirmwareVersion("07.5x2.146", major, minor));
  EXPECT_TRUE(KnownFirmware(502));
  EXPECT_TRUE(KnownFirmware(503));
  EXPECT_FALSE(KnownFirmware(501));
  EXPECT_FALSE(KnownFirmware(504));
}

}  // namespace
