// Identification tables and the Common page's input rules.
#include <gtest/gtest.h>

#include <stdexcept>

#include "config/session/firmware_condition.h"
#include "config/window/form_common.h"
#include "config/session/history_rows.h"
#include "config/session/panel_identity.h"

TEST(FamilyCode, FollowsTheFirmwareNumbers) {
  struct Case { int major, minor; uint16_t family; };
  const Case cases[] = {
      {500, 0, 0},     {500, 46, 0},    {500, 47, 46},   {500, 102, 46},  {500, 103, 103},
      {500, 117, 103}, {500, 118, 118}, {500, 127, 118}, {500, 128, 128}, {500, 129, 128},
      {500, 130, 130}, {500, 204, 130}, {500, 205, 205}, {500, 999, 205}, {501, 0, 501},
      {501, 999, 501}, {502, 5, 501},   {502, 6, 502},   {502, 500, 502}, {503, 0, 502},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FamilyCodeFor(c.major, c.minor), c.family) << c.major << "." << c.minor;
}

// The major number is the one after the first dot and the minor is the last three digits, so "046"
// gives 46; a letter inside either part makes the parse throw std::invalid_argument.
TEST(FirmwareNumbers, AreTakenAfterTheFirstDotAndAtTheEnd) {
  TFirmwareNumbers n = ParseFirmwareNumbers("REV 07.502.146");
  EXPECT_EQ(n.major, 502);
  EXPECT_EQ(n.minor, 146);
  n = ParseFirmwareNumbers("REV 07.500.046");
  EXPECT_EQ(n.major, 500);
  EXPECT_EQ(n.minor, 46);
  EXPECT_THROW(ParseFirmwareNumbers("REV 07.5x2.146"), std::invalid_argument);
  EXPECT_THROW(ParseFirmwareNumbers("REV 07.502.14a"), std::invalid_argument);
}

// Each case sits on the edge of one part of a condition, so the part that fails shows which limit
// broke.
TEST(FirmwareCondition, EveryPartMustHold) {
  auto panel = [](uint16_t family, int major, int minor) {
    TPanelIdentity p;
    p.family = family;
    p.major = major;
    p.minor = minor;
    // A minor of 500 or more marks the new line, so panel(502, 502, 500) fails the condition that
    // asks for newLine 0.
    p.newLine = minor >= 500;
    return p;
  };
  struct Case { TFirmwareCondition when; TPanelIdentity panel; bool holds; };
  // hw51 needs version 122 and hardware type 51; p122 first has only the version, so the table
  // expects false.
  TFirmwareCondition hw51 = VersionFrom(122);
  hw51.hardwareType = 51;
  TPanelIdentity p122 = panel(502, 502, 122);
  const Case cases[] = {
      {Always(), panel(0, 500, 0), true},
      {FamilyFrom(118), panel(103, 500, 117), false},
      {FamilyFrom(118), panel(118, 500, 118), true},
      {FamilyBelow(103), panel(46, 500, 50), true},
      {FamilyBelow(103), panel(103, 500, 103), false},
      {VersionFrom(22), panel(502, 502, 21), false},
      {VersionFrom(22), panel(502, 502, 22), true},
      {VersionFrom(22), panel(502, 503, 0), true},       // a later major
      {VersionFrom(22), panel(501, 501, 999), false},
      {ExactVersion(31), panel(502, 502, 30), false},
      {ExactVersion(31), panel(502, 502, 31), true},
      {ExactVersion(31), panel(502, 503, 31), false},
      {{.minMinor = 146}, panel(205, 500, 146), true},
      {{.minMinor = 146}, panel(502, 503, 10), false},
      {{.newLine = 0}, panel(502, 502, 500), false},
      {hw51, p122, false},
      // the session's own conditions, at their edges
      {fw::kCompatibleShell, panel(0, 0, 0), false},  // a rejected version
      {fw::kCompatibleShell, panel(0, 500, 0), true},
      {fw::kCompatibleShell, panel(502, 502, 999), true},
      {fw::kCompatibleShell, panel(502, 503, 0), false},
      {fw::kImeiAndKeyOptions, panel(502, 502, 145), false},
      {fw::kImeiAndKeyOptions, panel(502, 502, 146), true},
      {fw::kImeiAndKeyOptions, panel(502, 502, 499), true},
      {fw::kImeiAndKeyOptions, panel(502, 502, 500), false},
      {fw::kImeiAndKeyOptions, panel(502, 503, 146), false},
      {fw::kModelAndChip, panel(502, 502, 115), false},
      {fw::kModelAndChip, panel(502, 502, 116), true},
      {fw::kModelAndChip, panel(502, 503, 200), false},
      {fw::kUpdateResume, panel(502, 502, 78), false},
      {fw::kUpdateResume, panel(502, 502, 79), true},
      {fw::kUpdateResume, panel(502, 503, 79), false},
      {fw::kBuiltInUpdateOffer, panel(502, 502, 29), false},
      {fw::kBuiltInUpdateOffer, panel(502, 502, 30), true},
      {fw::kBuiltInUpdateOffer, panel(502, 502, 141), false},
      {fw::kBuiltInUpdateOffer, panel(502, 503, 141), true},
      {fw::kBuiltInUpdateOffer, panel(501, 501, 200), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.when.Holds(c.panel), c.holds) << c.panel.family << " " << c.panel.major << "." << c.panel.minor;
  // With the hardware type set as well, both parts hold and the same condition passes.
  p122.hardwareType = 51;
  EXPECT_TRUE(hw51.Holds(p122));
}

// Lowercase hex such as "3b" decodes like uppercase; a model the code does not know gives model 0
// and type 0, and its status text names only the chip.
TEST(TypePan, DecodesChipAndModel) {
  struct Case {
    const char* code;
    bool at45;
    int model, type;
    const char* status;
  };
  const Case cases[] = {
      {"3A", true, 6, 25, "Корвант 2-5 PIC18F67K22AT45DB161D"},   // 00111010
      {"E2", false, 6, 25, "Корвант 2-5 PIC18F67K22M45PE16"},     // 11100010
      {"38", true, 1, 24, "Корвант 2-4 AT45DB161D"},              // 00111000
      {"3F", true, 2, 25, "Корвант 2-5 AT45DB161D"},              // 00111111
      {"39", true, 3, 51, "Корвант 5-1 AT45DB161D"},              // 00111001
      {"3b", true, 7, 51, "Корвант 5-1 PIC18F67K22AT45DB161D"},   // 00111011
      {"3C", true, 10, 27, "Корвант 2-7 AT45DB161D"},             // 00111100
      {"3D", true, 0, 0, "AT45DB161D"},                           // 101: unknown model
      {"06", false, 0, 0, "M45PE16"},                             // 110: unknown model
  };
  for (const Case& c : cases) {
    const TTypePanInfo info = DecodeTypePan(c.code);
    EXPECT_EQ(info.at45Chip, c.at45) << c.code;
    EXPECT_EQ(info.modelIndex, c.model) << c.code;
    EXPECT_EQ(info.hardwareType, c.type) << c.code;
    EXPECT_EQ(info.StatusText(), c.status) << c.code;
  }
  // A code that is not hex, or is empty, throws instead of decoding to zeros.
  EXPECT_THROW(DecodeTypePan("ZZ"), std::invalid_argument);
  EXPECT_THROW(DecodeTypePan(""), std::invalid_argument);
}

// The change rule limits 300 to 255 and fills an empty field with 1 but leaves 0 as typed; only
// the key-up rule lifts 0 to 1.
TEST(CommonInput, RecordIntervalStaysWithin1To255) {
  EXPECT_EQ(CommonInput::PIChange("300"), "255");
  EXPECT_EQ(CommonInput::PIChange(""), "1");
  EXPECT_EQ(CommonInput::PIChange("12"), "12");
  EXPECT_EQ(CommonInput::PIChange("0"), "0");  // the key-up rule makes it 1
  EXPECT_EQ(CommonInput::PIKeyUp("0"), "1");
  EXPECT_EQ(CommonInput::PIKeyUp("10"), "10");
}

// Here an empty field means 0, and any value above 255, such as 999, becomes 255.
TEST(CommonInput, GpsOffTimeStaysWithin0To255) {
  EXPECT_EQ(CommonInput::GPSTChange(""), "0");
  EXPECT_EQ(CommonInput::GPSTChange("999"), "255");
  EXPECT_EQ(CommonInput::GPSTChange("300"), "255");
  EXPECT_EQ(CommonInput::GPSTChange("120"), "120");
}

// The field is three characters wide and padded with spaces; blank or below 10 gives "010", 42 is
// zero-filled to "042", and 256 is cut to "255".
TEST(CommonInput, ModemPeriodIsThreeDigitsFrom010To255) {
  EXPECT_EQ(CommonInput::SafemodonChange("  7"), "010");
  EXPECT_EQ(CommonInput::SafemodonChange("256"), "255");
  EXPECT_EQ(CommonInput::SafemodonChange("120"), "120");
  EXPECT_EQ(CommonInput::SafemodonChange(" 10"), "010");
  EXPECT_EQ(CommonInput::SafemodonChange(" 42"), "042");
  EXPECT_EQ(CommonInput::SafemodonChange("   "), "010");
}

// The value is ddmm.mmmm: 5957.1234 is 59° and 57.1234', and 0.1234' × 60 = 7.404" gives 07.40. A
// first argument of true gives N or S and false gives E or W, with sign -1 choosing S or W. For
// 17959.99999 the seconds round to 60.00, which carries up to 180°00'00.00".
TEST(HistoryRows, CoordinatesAsDegreesMinutesSeconds) {
  EXPECT_EQ(FormatCoordinate(true, 1, 5957.1234), "59°57'07.40\"N");
  EXPECT_EQ(FormatCoordinate(false, -1, 3000.0), "30°00'00.00\"W");
  EXPECT_EQ(FormatCoordinate(true, -1, 0.0), "0°00'00.00\"S");
  EXPECT_EQ(FormatCoordinate(false, 1, 17959.99999), "180°00'00.00\"E");
}
