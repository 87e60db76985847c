// History record texts: ring ends, checksum, the two layouts, and the pure
// value rules of the command set (extraction, version check, flag bits).
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "link/dev_korvant.h"
#include "link/firmware_version.h"
#include "link/history_record.h"
#include "platform/datetime.h"

namespace {

// Index 0102 of a family 130+ panel and the same record in the older layout.
const std::string kRec52 = "238052B991FDEE71024C54018E8E000111700123045630393B03FC";
const std::string kRec48 = "238052B991FDEE71024C54018E8E00011170012304563B0365";

// A record whose fields all hold values no decoder would produce, so that a
// test can see which fields a decoding reached.
THistoryRecord Sentinel() {
  THistoryRecord r;
  r.Latitude = r.Longitude = -7;
  r.LatitudeSign = r.LongitudeSign = 9;
  r.DateTime = -7;
  r.Speed = -7;
  r.Analog1 = r.Analog2 = r.Voltage = -7;
  r.Inputs.fill(true);
  r.MainPower = false;
  r.KeyNumber = r.Kind = -7;
  return r;
}

std::string WithField(std::string rec, size_t pos1, const std::string& text) {
  return rec.replace(pos1 - 1, text.size(), text);
}

TEST(HistoryRecord, RingEndsAndEmptySlotFollowTheFamily) {
  struct Case { uint16_t family; int max; size_t len; };
  for (Case c : {Case{0, 65519, 50}, Case{46, 65519, 50}, Case{128, 65519, 50},
                 Case{129, 65519, 50}, Case{130, 65503, 54}, Case{205, 65503, 54},
                 Case{502, 65503, 54}, Case{65535, 65503, 54}}) {
    SCOPED_TRACE(c.family);
    EXPECT_EQ(MaxRecordIndex(c.family), c.max);
    EXPECT_EQ(EmptyRecord(c.family), std::string(c.len, 'F'));
    std::string text;
    TDevKorvant::EmptyRecord(c.family, text);
    EXPECT_EQ(text, std::string(c.len, 'F'));
  }
}

TEST(HistoryRecord, ChecksumOfTheWorkedExampleAndEverySingleDigitChange) {
  EXPECT_TRUE(RecordChecksumOk(0x0102, kRec52));
  EXPECT_TRUE(RecordChecksumOk(0x0102, kRec48));
  EXPECT_FALSE(RecordChecksumOk(0x0103, kRec52));
  const std::string digits = "0123456789ABCDEF";
  for (size_t i = 0; i < kRec52.size(); ++i) {
    std::string changed = kRec52;
    changed[i] = digits[(digits.find(kRec52[i]) + 1 + i % 15) % 16];
    EXPECT_FALSE(RecordChecksumOk(0x0102, changed)) << "position " << i;
  }
}

TEST(HistoryRecord, ChecksumSmallCases) {
  EXPECT_TRUE(RecordChecksumOk(0x0012, "0AE4"));   // 00 + 12 + 0A + E4 = 100 hex
  EXPECT_TRUE(RecordChecksumOk(0x0012, "0ae4"));   // digits of either case
  EXPECT_TRUE(RecordChecksumOk(0x0012, "0AE4F"));  // a last odd character is ignored
  EXPECT_FALSE(RecordChecksumOk(0x0012, "0AG4"));  // a pair that is not hex
  EXPECT_FALSE(RecordChecksumOk(0x0012, "0AE4 F"));
  EXPECT_TRUE(RecordChecksumOk(0x0000, ""));
  EXPECT_FALSE(RecordChecksumOk(0x0001, ""));
}

void ExpectWorkedExample(const THistoryRecord& r) {
  EXPECT_NEAR(r.Latitude, 5956.12345, 1e-9);
  EXPECT_EQ(r.LatitudeSign, 1);
  EXPECT_NEAR(r.Longitude, 3018.54321, 1e-9);
  EXPECT_EQ(r.LongitudeSign, -1);
  EXPECT_DOUBLE_EQ(r.DateTime, EncodeDateTime(2012, 6, 15, 10, 20, 30));
  EXPECT_NEAR(r.Speed, 129.64, 1e-9);
  EXPECT_EQ(r.Analog1, 291);
  EXPECT_EQ(r.Analog2, 1110);
  for (int i = 1; i <= 6; ++i) EXPECT_FALSE(r.Inputs[i]) << "input " << i;
  EXPECT_TRUE(r.MainPower);
  EXPECT_EQ(r.KeyNumber, 0);
  EXPECT_EQ(r.Kind, rkByEvent);
}

TEST(HistoryRecord, WorkedExampleInBothLayouts) {
  THistoryRecord r52 = Sentinel();
  ASSERT_TRUE(ParseRecord52(kRec52, r52));
  ExpectWorkedExample(r52);
  EXPECT_EQ(r52.Voltage, 12345);

  THistoryRecord r48 = Sentinel();
  ASSERT_TRUE(TDevKorvant::ParseRecord48(kRec48, r48));
  ExpectWorkedExample(r48);
  EXPECT_EQ(r48.Voltage, -7);  // layout 48 carries no voltage
}

TEST(HistoryRecord, StateByteBits) {
  struct Case { const char* state; bool in[7]; bool power; };
  const Case cases[] = {
      {"3B", {false, false, false, false, false, false, false}, true},
      {"04", {false, true, true, true, true, true, true}, true},    // input 1 positive, 2..6 low
      {"7F", {false, true, false, false, false, false, false}, false},
      {"3A", {false, false, true, false, false, false, false}, true},  // bit 0 clear: input 2
      {"33", {false, false, false, true, false, false, false}, true},  // bit 3 clear: input 3
      {"39", {false, false, false, false, true, false, false}, true},  // bit 1 clear: input 4
      {"2B", {false, false, false, false, false, true, false}, true},  // bit 4 clear: input 5
      {"1B", {false, false, false, false, false, false, true}, true},  // bit 5 clear: input 6
      {"BB", {false, false, false, false, false, false, false}, true}, // bit 7 not used
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    THistoryRecord r = Sentinel();
    ASSERT_TRUE(ParseRecord52(WithField(kRec52, 49, c.state), r));
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.Inputs[i], c.in[i]) << "input " << i;
    EXPECT_EQ(r.MainPower, c.power);
  }
}

TEST(HistoryRecord, UnreadableDateKeepsTheRestOfTheRecord) {
  // "FFFFFF" is 16777215: day 16, month 77.
  for (const char* field : {"FFFFFF", "00000G"}) {
    SCOPED_TRACE(field);
    THistoryRecord r = Sentinel();
    ASSERT_TRUE(ParseRecord52(WithField(kRec52, 17, field), r));
    EXPECT_EQ(r.DateTime, 0);
    EXPECT_NEAR(r.Latitude, 5956.12345, 1e-9);
    EXPECT_NEAR(r.Speed, 129.64, 1e-9);
    EXPECT_TRUE(r.MainPower);
    EXPECT_EQ(r.Kind, rkByEvent);
  }
  // Impossible times and dates: hour 24, minute 60, day 0, month 13, 30 February.
  for (auto [pos, text] : {std::pair{23, "03A980"}, std::pair{23, "019E10"},
                           std::pair{17, "0001F8"}, std::pair{17, "024F10"},
                           std::pair{17, "0494B4"}}) {
    SCOPED_TRACE(text);
    THistoryRecord r = Sentinel();
    ASSERT_TRUE(ParseRecord52(WithField(kRec52, static_cast<size_t>(pos), text), r));
    EXPECT_EQ(r.DateTime, 0);
    EXPECT_EQ(r.Analog1, 291);
  }
}

TEST(HistoryRecord, BadCoordinateMakesTheDateUnreadableOnly) {
  THistoryRecord r = Sentinel();
  ASSERT_TRUE(ParseRecord52(WithField(kRec52, 12, "X"), r));
  EXPECT_NEAR(r.Latitude, 5956.12345, 1e-9);  // decoded before the failure
  EXPECT_EQ(r.Longitude, -7);                 // not reached
  EXPECT_EQ(r.DateTime, 0);
  EXPECT_NEAR(r.Speed, 129.64, 1e-9);
}

TEST(HistoryRecord, SecondStageFailuresEndTheDecoding) {
  THistoryRecord r = Sentinel();
  EXPECT_FALSE(ParseRecord52(WithField(kRec52, 30, "G"), r));  // speed
  EXPECT_NEAR(r.Latitude, 5956.12345, 1e-9);
  EXPECT_DOUBLE_EQ(r.DateTime, EncodeDateTime(2012, 6, 15, 10, 20, 30));
  EXPECT_EQ(r.Speed, -7);
  EXPECT_EQ(r.Analog1, -7);
  EXPECT_EQ(r.Kind, -7);

  r = Sentinel();
  EXPECT_FALSE(ParseRecord52(WithField(kRec52, 46, "?"), r));  // voltage
  EXPECT_EQ(r.Analog2, 1110);
  EXPECT_EQ(r.Voltage, -7);

  r = Sentinel();
  EXPECT_FALSE(ParseRecord48(kRec48.substr(0, 47), r));  // too short for the kind
  EXPECT_TRUE(r.MainPower);
  EXPECT_EQ(r.Kind, -7);

  r = Sentinel();
  EXPECT_FALSE(ParseRecord52("", r));
  EXPECT_FALSE(ParseRecord48(std::string(50, 'F').substr(0, 20), r));
}

TEST(HistoryRecord, SignBitMeansSouthAndWest) {
  THistoryRecord r = Sentinel();
  ASSERT_TRUE(ParseRecord52(WithField(kRec52, 1, "A38052B9"), r));
  EXPECT_NEAR(r.Latitude, 5956.12345, 1e-9);
  EXPECT_EQ(r.LatitudeSign, -1);
  ASSERT_TRUE(ParseRecord52(WithField(kRec52, 9, "11FDEE71"), r));
  EXPECT_NEAR(r.Longitude, 3018.54321, 1e-9);
  EXPECT_EQ(r.LongitudeSign, 1);
  // A leading character that is no upper-case digit counts as 0, positive.
  ASSERT_TRUE(ParseRecord52(WithField(kRec52, 1, "z38052B9"), r));
  EXPECT_NEAR(r.Latitude, 0x038052B9 / 100000.0, 1e-9);
  EXPECT_EQ(r.LatitudeSign, 1);
}

TEST(HistoryRecord, NegativeSpeedAndLayout52TextReadAsLayout48) {
  THistoryRecord r = Sentinel();
  ASSERT_TRUE(ParseRecord52(WithField(kRec52, 29, "FFFFFC18"), r));  // -1000
  EXPECT_NEAR(r.Speed, -1.852, 1e-12);

  // The voltage's first two digits ("30") are taken as the state byte.
  r = Sentinel();
  ASSERT_TRUE(ParseRecord48(kRec52, r));
  EXPECT_TRUE(r.MainPower);
  EXPECT_TRUE(r.Inputs[2]);   // bit 0 clear
  EXPECT_FALSE(r.Inputs[5]);  // bit 4 set
  EXPECT_EQ(r.KeyNumber, 3);
  EXPECT_EQ(r.Kind, 9);
}

TEST(HistoryRecord, LineNamesAndIndexTexts) {
  EXPECT_EQ(RecordLineName("0102>ABC"), "0102");
  EXPECT_EQ(RecordLineValue("0102>ABC>D"), "ABC>D");
  EXPECT_FALSE(RecordLineHasName("0102ABC"));
  EXPECT_EQ(RecordLineValue("0102ABC"), "");
  EXPECT_EQ(RecordIndexText(0x1F), "001F");
  EXPECT_EQ(RecordIndexText(65503), "FFDF");
}

TEST(HistoryRecord, RecordNumbersAndIndexesFromText) {
  // Kortrans reads a line's name as any hex number; Kortuner's page positions
  // are four digits at most.
  struct Case { const char* text; int number; int index; };  // -1: refused
  const Case cases[] = {
      {"ffdf", 65503, 65503}, {"0102", 0x102, 0x102}, {"7", 7, 7},
      {"12345", 0x12345, -1}, {"7FFFFFFF", 0x7FFFFFFF, -1}, {"80000000", -1, -1},
      {"000000001", -1, -1},  {"01G2", -1, -1},           {"", -1, -1},
      {" 102", -1, -1},       {"-102", -1, -1},
  };
  for (const Case& c : cases) {
    int number = -1, index = -1;
    EXPECT_EQ(ParseRecordNumber(c.text, number), c.number >= 0) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
    EXPECT_EQ(ParseRecordIndex(c.text, index), c.index >= 0) << c.text;
    EXPECT_EQ(index, c.index) << c.text;
  }
}

TEST(DevKorvantValues, ExtractValue) {
  struct Case { const char* reply; const char* value; };
  const Case cases[] = {
      {"object>0050\r\nOK\r\n", "0050"},
      {"+object\r\nobject>0050\r\nOK\r\n", "0050"},       // echo before the value
      {"object>0050\r\nok\r\n", "0050"},                    // a lower-case "ok" line ends it too
      {"GAPN>bOOKs\r\nOK\r\n", "bOOKs"},                    // "OK" inside the value
      {"GAPN>FACEBOOK\r\nOK\r\n", "FACEBOOK"},              // a value ending in "OK"
      {"GAPN>FACEBOOKOK\r\n", "FACEBOOK"},                   // "OK" right after it
      {"servpswd>BOOK1234OK", "BOOK1234"},                   // no line end at all
      {"GAPN>okOK\n", "ok"},
      {"GAPN>ok\nOK\n", "ok"},
      {"GAPN>valueok\r\n", "value"},                         // the lower-case "ok" ended it there
      {"GAPN>first\r\nsecond\r\nOK\r\n", "first"},          // to the end of its line
      {"  12 \r\nOK", "12"},                                // no ">": the text before "OK"
      {"a>b>c OK", "b>c"},
      {"word>\r\nOK", ""},
      {"word>value", ""},                                    // no "OK" at all
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TDevKorvant::ExtractValue(c.reply), c.value) << c.reply;
  // The event flags end with "OKOK".
  EXPECT_EQ(TDevKorvant::ExtractValue("MFLAG>0014\r\nOKOK\r\n", "OKOK"), "0014");
  EXPECT_EQ(TDevKorvant::ExtractValue("MFLAG>0014OKOK\r\n", "OKOK"), "0014");
}

TEST(DevKorvantValues, VersionCheck) {
  struct Case { const char* text; bool ok; };
  const Case cases[] = {
      {"REV 07.499.146", false}, {"REV 07.500.001", true}, {"REV 06.502.146", false},
      {"REV 07.502.146", true},  {"REV 07.5x2.146", false}, {"KORVANT REV 07.502.146", true},
      {"REV 07", false},         {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(TDevKorvant::IsVersionSupported(c.text), c.ok) << c.text;
}

TEST(FirmwareVersion, EachProgramReadsTheNumbersItsOwnWay) {
  // Kortuner converts the numbers as integers (a sign allowed) and raises on
  // anything else; Kortrans takes digits only and refuses anything else.
  struct Case {
    const char* text;
    const char* kortunerError;  // nullptr: read as major.minor
    bool kortransOk;
    int major, minor;
  };
  const Case cases[] = {
      {"REV 07.502.146", nullptr, true, 502, 146},
      {"07.503.070", nullptr, true, 503, 70},
      {"503146", nullptr, true, 503, 146},  // no ".": the first three characters
      {"12", nullptr, true, 12, 12},        // shorter than three: the whole text
      {"07.503.-46", nullptr, false, 503, -46},
      {"07.+02.146", nullptr, false, 2, 146},
      {"REV 07.5x2.146", "'5x2' is not a valid integer value", false, 0, 0},
      {"REV 07.502.14a", "'14a' is not a valid integer value", false, 0, 0},
      {"07.", "'' is not a valid integer value", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.kortunerError) {
      try {
        ParseFirmwareNumbers(c.text);
        ADD_FAILURE() << "no error";
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), c.kortunerError);
      }
    } else {
      const TFirmwareNumbers n = ParseFirmwareNumbers(c.text);
      EXPECT_EQ(n.major, c.major);
      EXPECT_EQ(n.minor, c.minor);
    }
    int major = -1, minor = -1;
    EXPECT_EQ(kortrans::ParseFirmwareVersion(c.text, major, minor), c.kortransOk);
    EXPECT_EQ(major, c.kortransOk ? c.major : -1);
    EXPECT_EQ(minor, c.kortransOk ? c.minor : -1);
  }
}

TEST(DevKorvantValues, FlagMaskAndPrefix) {
  const int expected[] = {0, 8, 4, 2, 1, 16, 32, 64, 0};
  for (int f = 0; f <= 8; ++f) EXPECT_EQ(TDevKorvant::FlagMask(f), expected[f]) << f;
  EXPECT_EQ(TDevKorvant::FlagMask(-1), 0);
  EXPECT_EQ(TDevKorvant::CommandPrefix("GAPN"), "+GAPN");
}

}  // namespace
