// The GPS page against the virtual panel: its fields from the panel to the
// controls, current.ini and back onto the line; the receiver packets; GPS
// access on and off, also when a session ends with access on; the controls
// the feature gates show and hide.
#include <QFile>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "config/window/feature_gates.h"
#include "config/window/form_gps.h"
#include "config/session/gps_packets.h"
#include "config/window/settings_files.h"
#include "kortuner_fixture.h"
#include "link/helpers.h"
#include "platform/ini_file.h"

namespace {

// Checks the GPS page of the configuration window against the virtual panel: the receiver packet
// codec, how the restart time is encoded, reading and writing the page's panel fields, saving and
// loading the page settings, the feature gates, GPS access switching and receiver packet
// exchanges. The fixture creates the window with short GPS timings, connects to the panel, then
// drives the window's read and write buttons or the page's own buttons. Each check compares what
// reached the panel (`Received`, `Writes`) with the page's controls, label colours, memo text and
// current.ini. The small helpers above the fixture count matches, build byte strings and build
// well-formed receiver replies.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts matches without overlap: after each hit the search resumes past its end, so "aa" occurs 2
// times in "aaaa", not 3.
int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Packs each int into one char, so values above 127 wrap into signed chars; this is how the
// expected binary packets are written out.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// A settings reply as the receiver sends it: fields least significant byte
// first, then the checksum.
std::vector<uint8_t> Reply(uint32_t gdopTimes10, uint32_t elevation, uint32_t time, uint32_t extrapolation,
                           uint32_t filter) {
  // Eight header bytes, then five 4-byte fields, gives 28 bytes before the checksum; with the 4
  // checksum bytes a reply is 32 bytes, so index 31 is its last checksum byte.
  std::vector<uint8_t> r = {'P', 'S', 'G', 'G', 0x83, 0x00, 0, 0};
  for (uint32_t v : {gdopTimes10, elevation, time, extrapolation, filter})
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(v >> (8 * i)));
  // The checksum covers only the first 28 bytes, never its own four.
  const uint32_t sum = XorWords(r.data(), 28);
  // The checksum is also stored least significant byte first, like the fields.
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(sum >> (8 * i)));
  return r;
}

}  // namespace

// ---------------------------------------------------------------- packets

TEST(GpsPackets, TheRequestIsAlwaysTheSameSixteenBytes) {
  // The request has no variable fields, so one exact byte string pins it down.
  EXPECT_EQ(GpsPacket::SettingsRequest(),
            Bytes({0x50, 0x53, 0x47, 0x47, 0x00, 0x83, 0x00, 0x01, 0x00, 0x00, 0x00, 0x53, 0x50, 0xD0, 0x47, 0x15}));
}

TEST(GpsPackets, TheWritePacketCarriesItsFieldsMostSignificantByteFirst) {
  struct Case {
    GpsPacket::TReceiverSettings settings;
    std::string packet;
  };
  // The first case uses the smallest values with both flags off; the second uses large values with
  // both flags on, so every field width and flag byte gets exercised.
  const Case cases[] = {
      {{5, 5, 5, false, false},
       Bytes({0x50, 0x53, 0x47, 0x47, 0x00, 0x43, 0x00, 0x05, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0x05,
              0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0x10, 0x47, 0x70})},
      {{1000, 300, 2, true, true},
       Bytes({0x50, 0x53, 0x47, 0x47, 0x00, 0x43, 0x00, 0x05, 0x00, 0x00, 0x27, 0x10, 0x00, 0x00, 0x01, 0x2C,
              0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x50, 0x10, 0x61, 0x7C})},
  };
  for (const Case& c : cases) {
    // Hex strings are compared so that a mismatch prints readable bytes rather than raw chars.
    const std::string p = GpsPacket::SettingsWrite(c.settings);
    EXPECT_EQ(StrToHex(p), StrToHex(c.packet));
    // The checksum holds for the packet as sent.
    const auto* bytes = reinterpret_cast<const uint8_t*>(p.data());
    // Checksum over the whole packet must equal the XOR over its first 28 bytes, so the function
    // must ignore the trailing checksum bytes.
    EXPECT_EQ(GpsPacket::Checksum(bytes, p.size()), XorWords(bytes, 28));
  }
}

TEST(GpsPackets, AReplyIsTakenOnlyWhenItsHeaderAndChecksumHold) {
  GpsPacket::TReceiverSettings s;
  // 50 in the GDOP field decodes to a mask of 5.
  ASSERT_TRUE(GpsPacket::DecodeSettingsReply(Reply(50, 12, 3, 1, 1), s));
  EXPECT_EQ(s.gdopMask, 5u);  // the reply carries the mask times 10
  EXPECT_EQ(s.elevationMask, 12u);
  EXPECT_EQ(s.extrapolationTime, 3u);
  EXPECT_TRUE(s.extrapolationOn);
  EXPECT_TRUE(s.dynamicFilter);
  // 1234 divided by 10 gives 123, so the mask division truncates; a 4-byte field such as
  // 0x01020304 comes through whole.
  ASSERT_TRUE(GpsPacket::DecodeSettingsReply(Reply(1234, 0x01020304, 0, 2, 0), s));
  EXPECT_EQ(s.gdopMask, 123u);
  EXPECT_EQ(s.elevationMask, 0x01020304u);
  EXPECT_FALSE(s.extrapolationOn);  // only 1 means on

  // Known values are set before each bad decode, so a decoder that wrote part of a reply before
  // rejecting it would be caught.
  const GpsPacket::TReceiverSettings before = {7, 8, 4, true, false};
  auto badSum = Reply(50, 5, 5, 0, 0);
  // Flipping bits in the last checksum byte breaks the checksum and leaves the header intact.
  badSum[31] ^= 0x5A;
  auto badId = Reply(50, 5, 5, 0, 0);
  // Byte 4 becomes a different packet id; the header check alone must reject it.
  badId[4] = 0x43;
  auto shortReply = Reply(50, 5, 5, 0, 0);
  // A reply of 31 bytes, one short of the 32 needed.
  shortReply.pop_back();
  // An empty vector is included as the shortest possible input.
  for (const auto& bad : {badSum, badId, shortReply, std::vector<uint8_t>()}) {
    s = before;
    EXPECT_FALSE(GpsPacket::DecodeSettingsReply(bad, s));
    EXPECT_EQ(s.gdopMask, 7u);  // left as it was
    EXPECT_EQ(s.elevationMask, 8u);
    EXPECT_TRUE(s.extrapolationOn);
  }
}

TEST(GpsInput, TheRestartTimeIsWrittenAsTheItemsMinutesTimesFour) {
  struct Case { bool on; int index; const char* text; };
  // Each expected text is the minutes times four in hex: item 8 is 10 minutes, 40 = 0x28; item 0
  // is 2 minutes, 8 = 0x08; item 46 is 48 minutes, 192 = 0xC0; item 57 is 60 minutes, 240 = 0xF0.
  // With the restart off the text is always "FF", whatever the item.
  const Case cases[] = {
      {false, 8, "FF"}, {true, 8, "28"}, {true, 0, "08"}, {true, 46, "C0"},  // "48 мин"
      {true, 47, "C8"},  // "50 мин": there is no item for 49 minutes
      {true, 57, "F0"},  // "60 мин"
  };
  // The index is streamed so that a failing case names its item.
  for (const Case& c : cases) EXPECT_EQ(GpsInput::TunFixText(c.on, c.index), c.text) << c.index;
  EXPECT_EQ(GpsInput::MinutesOfItem(46), 48);
  EXPECT_EQ(GpsInput::MinutesOfItem(47), 50);
}

// ---------------------------------------------------------------- page

class GpsPageTest : public KortunerTest {
 protected:
  // current.ini lives in the fixture's own folder, so every test starts from its own file.
  QString IniPath() const { return folder_.path() + "/current.ini"; }

  // Truncates, so the file holds only `text`; tests call this before creating the window, which
  // reads the file at creation.
  void WriteIni(const std::string& text) {
    QFile f(IniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
  }

  // A window with short pauses after a receiver reply and a short switch-off wait.
  void Window() {
    CreateWindow();
    window_->FControllerTimings.GpsRetryPauseMs = 20;
    window_->FControllerTimings.GpsAccessOffMs = 1500;
  }

  // The window is created only if none exists yet, so a test that called Window() first and then
  // changed timings keeps those timings.
  void ConnectPanel(const char* version = "REV 07.502.146", const char* typepan = "3A") {
    panel_->SetVersion(version);
    panel_->SetTypePan(typepan);
    if (!window_) Window();
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    // Lets the window settle after connecting, before the test touches it.
    Pump(100);
  }

  TformGPS* Page() { return window_->formGPS; }

  // Shows the page first, because the toolbar read acts on the page shown, then waits until the
  // loop is idle again.
  void ShowAndRead() {
    window_->ShowPage(Page());
    window_->tbtnRead->trigger();
    ASSERT_TRUE(WaitIdleLoop());
  }

  // Only the writes made after the trigger are returned; earlier traffic such as connecting is cut
  // off by the saved count.
  std::vector<std::string> WritesOfPage() {
    window_->ShowPage(Page());
    const size_t before = panel_->Writes().size();
    window_->tbtnWrite->trigger();
    EXPECT_TRUE(WaitIdleLoop());
    auto writes = panel_->Writes();
    return {writes.begin() + static_cast<long>(before), writes.end()};
  }

  // Clicking the same button toggles access; whether it switches on or off depends on the page's
  // current state.
  void SwitchAccess() {
    Page()->RzButton1->click();
    ASSERT_TRUE(WaitIdleLoop());
  }

  // Checks both sides, the page's flag and the panel's own access state, so a switch that only one
  // side saw fails here.
  void SwitchAccessOn() {
    SwitchAccess();
    ASSERT_TRUE(Page()->GpsAccessOn.load());
    ASSERT_TRUE(panel_->GpsAccess());
  }

  // Keeps only binary lines equal to the settings request, so counting them counts packet read
  // attempts, retries included.
  std::vector<VirtualPanel::ReceivedLine> Requests() const {
    std::vector<VirtualPanel::ReceivedLine> out;
    for (const auto& l : panel_->Received())
      if (l.binary && l.text == GpsPacket::SettingsRequest()) out.push_back(l);
    return out;
  }

  // The lines the panel took from `from` on, packets left out.
  std::vector<std::string> TextLines(size_t from) const {
    std::vector<std::string> out;
    for (const auto& l : LinesFrom(from))
      if (!l.binary) out.push_back(l.text);
    return out;
  }
  // `from` is clamped to the line count, so an index past the end yields an empty list instead of
  // an invalid iterator.
  std::vector<VirtualPanel::ReceivedLine> LinesFrom(size_t from) const {
    const auto got = panel_->Received();
    return {got.begin() + static_cast<long>(std::min(from, got.size())), got.end()};
  }
  // The first line `text` from `from` on.
  VirtualPanel::ReceivedLine FirstLine(const std::string& text, size_t from) const {
    for (const auto& l : LinesFrom(from))
      if (l.text == text) return l;
    // A missing line records a failure but returns an empty line, so the caller's later checks
    // still run.
    ADD_FAILURE() << "no line " << text;
    return {};
  }
};

// Each field from the panel to its control, into current.ini and back onto the line.
struct ReadCase {
  const char* version;
  const char* tunfix;
  const char* tsource;
  const char* doublgps;
  std::vector<std::string> lines;  // what the read sends
  bool restart;                    // CheckBox1
  bool fromServer;                 // cbTsource
  const char* modeButton;          // the receiver-mode button checked, or nullptr for none read
  std::vector<std::string> writes; // what writing the page back sends
};

// Googletest uses this to name each parameterised case in its output.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.version << " tunfix " << c.tunfix << " doublgps " << c.doublgps;
}

class GpsPageRead : public GpsPageTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(GpsPageRead, PanelToControlsToCurrentIniAndBack) {
  const ReadCase& c = GetParam();
  // The panel values are set before connecting, so the read sees them.
  panel_->SetValue("tunfix", c.tunfix);
  panel_->SetValue("tsource", c.tsource);
  panel_->SetValue("doublgps", c.doublgps);
  ConnectPanel(c.version);
  TformGPS* p = Page();
  // Item 0 is selected first so that a restart read as off visibly leaves "2 мин", while a restart
  // read as on must move the list to "10 мин".
  p->cbTunfix->setCurrentIndex(0);
  // The time-source box starts opposite to the expected result, so only the read can bring it into
  // line.
  p->cbTsource->setChecked(!c.fromServer);
  // Unchecking all three mode buttons means any checked button afterwards was set by the read.
  for (QRadioButton* b : {p->g11, p->g12, p->g13}) SetRadioChecked(b, false);
  const size_t before = LineCount();
  ShowAndRead();
  EXPECT_EQ(Lines(before), c.lines);

  EXPECT_EQ(p->CheckBox1->isChecked(), c.restart);
  EXPECT_EQ(p->cbTunfix->currentText(), c.restart ? "10 мин" : "2 мин");  // whatever the panel holds
  EXPECT_EQ(p->lbTunfix->isEnabled(), c.restart);
  EXPECT_EQ(LabelColor(p->lbTunfix), QColor(Qt::blue));
  // A single read line means the version reads only the restart time, so the time-source box is
  // checked only when it was read.
  if (c.lines.size() > 1) {
    EXPECT_EQ(p->cbTsource->isChecked(), c.fromServer);
    EXPECT_EQ(LabelColor(p->lbTsource), QColor(Qt::blue));
  }
  for (const char* name : {"g11", "g12", "g13"})
    EXPECT_EQ(p->findChild<QRadioButton*>(name)->isChecked(), c.modeButton && std::string(name) == c.modeButton)
        << name;
  for (QLabel* l : {p->Label2, p->Label3, p->Label4})  // this page's read colours no receiver-mode label
    EXPECT_EQ(LabelColor(l), LabelColor(p->lbGSt)) << l->objectName().toStdString();

  // Saving through the page, then reading back with the same file type, confirms the read values
  // reach current.ini.
  TIniFile ini(IniPath().toStdString());
  p->SaveSettings(ini);
  EXPECT_EQ(ini.ReadBool("formGPS", "CheckBox1", !c.restart), c.restart);
  // The restart item saved is 8, that is 10 minutes, when on and stays at 0 when off.
  EXPECT_EQ(ini.ReadInteger("formGPS", "cbTunfix", -1), c.restart ? 8 : 0);
  if (c.modeButton) {
    EXPECT_TRUE(ini.ReadBool("formGPS", c.modeButton, false));
  }

  // Writing back right after the read shows how the read values go out again on the line.
  EXPECT_EQ(WritesOfPage(), c.writes);
  EXPECT_EQ(LabelColor(p->lbTunfix), QColor(Qt::blue));
  EXPECT_EQ(LabelColor(p->lbGSt), QColor(Qt::blue));
}

INSTANTIATE_TEST_SUITE_P(
    Versions, GpsPageRead,
    ::testing::Values(
        // 2 minutes on the panel show as "10 мин", and are written back as 10.
        ReadCase{"REV 07.502.146", "08", "00", "55", {"+tunfix", "+tsource", "+doublgps"}, true, true, "g13",
                 {"tunfix28", "gltune00", "tsource00", "doublgpsFF"}},
        ReadCase{"REV 07.502.146", "FF", "FF", "00", {"+tunfix", "+tsource", "+doublgps"}, false, false, "g12",
                 {"tunfixFF", "gltune00", "tsourceFF", "doublgpsFF"}},
        ReadCase{"REV 07.502.133", "3C", "FF", "FF", {"+tunfix", "+tsource", "+doublgps"}, true, false, "g11",
                 {"tunfix28", "gltune00", "tsourceFF", "doublgpsFF"}},
        // An unknown receiver mode checks no button.
        ReadCase{"REV 07.502.133", "3C", "FF", "12", {"+tunfix", "+tsource", "+doublgps"}, true, false, nullptr,
                 {"tunfix28", "gltune00", "tsourceFF", "doublgpsFF"}},
        ReadCase{"REV 07.502.132", "FF", "00", "55", {"+tunfix", "+tsource"}, false, true, nullptr,
                 {"tunfixFF", "gltune00", "tsource00"}},
        ReadCase{"REV 07.502.099", "08", "00", "55", {"+tunfix"}, true, false, nullptr, {"tunfix28", "gltune00"}},
        ReadCase{"REV 07.500.205", "08", "00", "55", {"+tunfix"}, true, false, nullptr, {"tunfix28", "gltune00"}}));

TEST_F(GpsPageTest, AFailedReadColoursItsLabelRedAndLeavesTheControl) {
  // A bad value fails the restart read, a refusal fails the time-source read and a bad value fails
  // the mode read; only the refusal is a "no" from the panel.
  panel_->AddFault(VirtualPanel::Fault::BadValue("+tunfix", "ZZ"));
  panel_->AddFault(VirtualPanel::Fault::Nok("+tsource", 3));  // refused: the read fails, the session stays
  panel_->AddFault(VirtualPanel::Fault::BadValue("+doublgps", "ZZ"));
  ConnectPanel();
  // Mode button and restart box are set beforehand, so changes made by the failed reads can be
  // told apart from changes they did not make.
  Page()->g12->setChecked(true);
  Page()->CheckBox1->setChecked(true);
  ShowAndRead();
  EXPECT_FALSE(Page()->CheckBox1->isChecked());  // as the clearing left it
  EXPECT_EQ(LabelColor(Page()->lbTunfix), QColor(Qt::red));
  EXPECT_EQ(LabelColor(Page()->lbTsource), QColor(Qt::red));
  EXPECT_TRUE(Page()->g12->isChecked());  // a failed receiver-mode read changes nothing
  EXPECT_TRUE(Connected());
}

// The set-up buttons, the restart time and, for the GLONASS models from
// 502.122, the module's second "gltune" line.
struct WriteCase {
  const char* version;
  const char* typepan;  // "39": hardware type 51; "3A": 25
  bool restart;
  int minutesItem;
  bool standardSetup;   // rbGSt
  int moduleSetup;      // ComboBox1
  std::vector<std::string> writes;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.version << " typepan " << c.typepan; }

class GpsPageWrite : public GpsPageTest, public ::testing::WithParamInterface<WriteCase> {};

// Each case fixes the version and panel type at connection, then sets every page control the write
// uses and compares the lines sent, in order.
TEST_P(GpsPageWrite, SendsThePageInItsOrder) {
  const WriteCase& c = GetParam();
  ConnectPanel(c.version, c.typepan);
  TformGPS* p = Page();
  p->CheckBox1->setChecked(c.restart);
  p->cbTunfix->setCurrentIndex(c.minutesItem);
  (c.standardSetup ? p->rbGSt : p->rbGNst)->setChecked(true);
  // Left unchecked, the time-source box gives "tsourceFF" in every case.
  p->cbTsource->setChecked(false);
  p->ComboBox1->setCurrentIndex(c.moduleSetup);
  EXPECT_EQ(WritesOfPage(), c.writes);
  // Only the set-up label that was written turns blue; the other must not.
  EXPECT_EQ(LabelColor(c.standardSetup ? p->lbGSt : p->lbGNst), QColor(Qt::blue));
  EXPECT_NE(LabelColor(c.standardSetup ? p->lbGNst : p->lbGSt), QColor(Qt::blue));
}

// Going down the versions, 502.121 drops the second "gltune" and "doublgps", and 502.099 drops
// "tsource" too; item 0 gives "tunfix08" and item 8 gives "tunfix28".
INSTANTIATE_TEST_SUITE_P(
    Versions, GpsPageWrite,
    ::testing::Values(
        WriteCase{"REV 07.502.146", "3A", true, 8, true, 0, {"tunfix28", "gltune00", "tsourceFF", "doublgpsFF"}},
        WriteCase{"REV 07.502.146", "3A", false, 8, false, 0, {"tunfixFF", "gltuneFF", "tsourceFF", "doublgpsFF"}},
        // Hardware type 51 from 502.122: "gltune" twice, "FF" for the default module set-up.
        WriteCase{"REV 07.502.122", "39", true, 0, true, 0, {"tunfix08", "gltune00", "tsourceFF", "gltuneFF"}},
        WriteCase{"REV 07.502.122", "3b", true, 0, false, 1, {"tunfix08", "gltuneFF", "tsourceFF", "gltune00"}},
        WriteCase{"REV 07.502.146", "39", true, 8, true, 0,
                  {"tunfix28", "gltune00", "tsourceFF", "doublgpsFF", "gltuneFF"}},
        WriteCase{"REV 07.502.121", "39", true, 8, true, 0, {"tunfix28", "gltune00", "tsourceFF"}},
        WriteCase{"REV 07.502.099", "39", true, 8, true, 0, {"tunfix28", "gltune00"}}));

// A plain page write with default controls is enough to colour all three mode labels.
TEST_F(GpsPageTest, TheReceiverModeWriteColoursTheThreeModeLabels) {
  ConnectPanel();
  WritesOfPage();
  for (QLabel* l : {Page()->Label2, Page()->Label3, Page()->Label4})
    EXPECT_EQ(LabelColor(l), QColor(Qt::blue)) << l->objectName().toStdString();
}

// The Common page reads the receiver mode for this page, with a mapping of its own.
TEST_F(GpsPageTest, EachPageMapsTheReceiverModeItsOwnWay) {
  // Member pointers let one loop name a different button for each page and each value.
  struct Case { const char* value; QRadioButton* TformGPS::*onCommon; QRadioButton* TformGPS::*onGps; };
  const Case cases[] = {
      {"55", &TformGPS::g12, &TformGPS::g13},
      {"00", &TformGPS::g13, &TformGPS::g12},
      {"FF", &TformGPS::g11, &TformGPS::g11},
  };
  ConnectPanel();
  for (const Case& c : cases) {
    panel_->SetValue("doublgps", c.value);
    // The Common page reads the mode here, and the GPS page's buttons must follow the Common
    // page's own mapping.
    window_->ShowPage(window_->formCommon);
    window_->tbtnRead->trigger();
    ASSERT_TRUE(WaitIdleLoop());
    EXPECT_TRUE((Page()->*c.onCommon)->isChecked()) << c.value;
    for (QLabel* l : {Page()->Label2, Page()->Label3, Page()->Label4}) EXPECT_EQ(LabelColor(l), QColor(Qt::blue));
    // Reading on the GPS page itself must then switch to that page's mapping for the same value.
    ShowAndRead();
    EXPECT_TRUE((Page()->*c.onGps)->isChecked()) << c.value;
  }
}

// The refused mode read on the Common page must neither uncheck g12 nor colour its label blue.
TEST_F(GpsPageTest, ACommonPageReadThatFailsLeavesTheModeButtonsAlone) {
  panel_->AddFault(VirtualPanel::Fault::Nok("+doublgps", 3));  // refused: the read fails, the session stays
  ConnectPanel();
  Page()->g12->setChecked(true);
  window_->ShowPage(window_->formCommon);
  window_->tbtnRead->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_TRUE(Page()->g12->isChecked());
  EXPECT_NE(LabelColor(Page()->Label2), QColor(Qt::blue));
}

// ---------------------------------------------------------------- settings and window handlers

TEST_F(GpsPageTest, TheSectionHoldsThePageControlsAndLoadingEnablesTheTimeLabel) {
  Window();
  TformGPS* p = Page();
  // The list has 58 items; item 8 is "10 мин" and item 47 is "50 мин".
  EXPECT_EQ(p->cbTunfix->count(), 58);
  EXPECT_EQ(p->cbTunfix->itemText(8), "10 мин");
  EXPECT_EQ(p->cbTunfix->itemText(47), "50 мин");
  // On a fresh window the list and its label both start disabled.
  EXPECT_FALSE(p->cbTunfix->isEnabled());
  EXPECT_FALSE(p->lbTunfix->isEnabled());
  p->CheckBox1->setChecked(true);
  p->cbTunfix->setCurrentIndex(12);
  p->g13->setChecked(true);
  p->SpinEdit3->setValue(40);
  p->ComboBox1->setCurrentIndex(1);
  p->rbGNst->setChecked(true);
  TIniFile ini(IniPath().toStdString());
  p->SaveSettings(ini);
  // Every listed key must be written, including controls the test left untouched.
  for (const char* key : {"Edit1", "SpinEdit1", "SpinEdit2", "SpinEdit3", "CheckBox1", "cbTsource", "rbGSt", "rbGNst",
                          "g11", "g12", "g13", "CheckBox3", "CheckBox4", "cbTunfix", "cbTunfix2", "ComboBox1"})
    EXPECT_TRUE(ini.ValueExists("formGPS", key)) << key;
  EXPECT_FALSE(ini.ValueExists("formGPS", "SourceTimeVisible"));  // never written
  EXPECT_EQ(ini.ReadString("formGPS", "SpinEdit3", ""), "40");

  // Resetting to defaults before loading proves the loaded values come from the file and are not
  // left over.
  p->LoadDefaults();
  EXPECT_FALSE(p->CheckBox1->isChecked());
  EXPECT_TRUE(p->g11->isChecked());
  EXPECT_TRUE(p->rbGSt->isChecked());
  p->LoadSettings(ini);
  EXPECT_TRUE(p->CheckBox1->isChecked());
  EXPECT_EQ(p->cbTunfix->currentIndex(), 12);
  EXPECT_TRUE(p->g13->isChecked());
  EXPECT_TRUE(p->rbGNst->isChecked());
  EXPECT_EQ(p->SpinEdit3->value(), 40);
  EXPECT_EQ(p->ComboBox1->currentIndex(), 1);
  EXPECT_TRUE(p->lbTunfix->isEnabled());  // exactly when CheckBox1 is checked
  // Loading never enables the restart list itself, even when CheckBox1 is checked.
  EXPECT_FALSE(p->cbTunfix->isEnabled());
}

// Checks that g13 enables the switch-time list, its label and the restart label, and that g12
// disables all three.
TEST_F(GpsPageTest, TheReceiverModeButtonsEnableTheSwitchTime) {
  Window();
  TformGPS* p = Page();
  p->g13->setChecked(true);
  EXPECT_TRUE(p->cbTunfix2->isEnabled());
  EXPECT_TRUE(p->Label5->isEnabled());
  EXPECT_TRUE(p->lbTunfix->isEnabled());
  const int restart = p->cbTunfix->currentIndex();
  p->cbTunfix2->setCurrentIndex(20);  // set by the program: the restart time stays
  EXPECT_EQ(p->cbTunfix->currentIndex(), restart);
  emit p->cbTunfix2->activated(20);  // what the list sends on the user's pick
  // Only the activation signal copies the picked item into the restart list; 20 here.
  EXPECT_EQ(p->cbTunfix->currentIndex(), 20);
  p->g12->setChecked(true);
  // With g12 the switch time is off, and the restart label follows CheckBox1 alone.
  EXPECT_FALSE(p->cbTunfix2->isEnabled());
  EXPECT_FALSE(p->Label5->isEnabled());
  EXPECT_FALSE(p->lbTunfix->isEnabled());
  p->CheckBox1->setChecked(true);
  EXPECT_TRUE(p->lbTunfix->isEnabled());
  EXPECT_FALSE(p->cbTunfix->isEnabled());
}

// Checks that the setting is taken from current.ini when the window is built and then drives
// whether the time-source controls are hidden.
TEST_F(GpsPageTest, SourceTimeVisibleIsReadAtCreationAndNeverWritten) {
  WriteIni("[formGPS]\r\nSourceTimeVisible=1\r\n");
  Window();
  EXPECT_TRUE(Page()->FSourceTimeVisible);
  EXPECT_FALSE(Page()->cbTsource->isHidden());
  EXPECT_FALSE(Page()->lbTsource->isHidden());
  // Destroying the window is where it could save; the file must still hold 1 afterwards.
  window_.reset();
  TIniFile ini(IniPath().toStdString());
  EXPECT_TRUE(ini.ReadBool("formGPS", "SourceTimeVisible", false));

  WriteIni("[formGPS]\r\nSourceTimeVisible=0\r\n");
  Window();
  EXPECT_FALSE(Page()->FSourceTimeVisible);
  // With the setting 0 at creation, the box starts hidden.
  EXPECT_TRUE(Page()->cbTsource->isHidden());
}

// ---------------------------------------------------------------- feature gates

// The GPS page's gates, both ways.
TEST_F(GpsPageTest, GatesShowTheTimeSourceAndOnlyEverHideTheModuleGroups) {
  struct Case {
    bool setting;  // SourceTimeVisible
    int major, minor, hardwareType;
    bool timeSource, receiverMode, glonassReceiver;
  };
  // The cases cover the gates: the time source shows for minor 146 of any major, or with the
  // setting at minor 100 and above; the receiver-mode group shows for 502.133 to 502.146 and for
  // new-line minors; the GLONASS group shows only for hardware type 51 from minor 122.
  const Case cases[] = {
      {false, 502, 146, 25, true, true, false},    // the setting hides it, minor 146 shows it
      {true, 502, 146, 25, true, true, false},
      {true, 502, 100, 25, true, false, false},    // as the setting says
      {false, 502, 100, 25, false, false, false},
      {true, 502, 99, 25, false, false, false},
      {false, 502, 500, 25, false, true, false},   // new-line: only the setting decides
      {true, 502, 500, 25, true, true, false},
      {false, 500, 146, 25, true, false, false},   // minor 146 of any major shows it
      {true, 502, 133, 51, true, true, true},
      {true, 502, 132, 51, true, false, true},
      {true, 502, 122, 51, true, false, true},
      {true, 502, 121, 51, true, false, false},
      {true, 502, 122, 27, true, false, false},
  };
  Window();
  TformGPS* p = Page();
  for (const Case& c : cases) {
    TPanelIdentity id;
    id.major = c.major;
    id.minor = c.minor;
    // Family and the new-line flag are derived from the other fields, so the table lists only
    // major, minor and hardware type.
    id.family = c.major == 502 ? 502 : 205;
    id.newLine = c.minor >= 500;
    id.hardwareType = c.hardwareType;
    p->FSourceTimeVisible = c.setting;
    // Running each case from both starting visibilities shows the gate result does not depend on
    // what was shown before.
    for (bool before : {false, true}) {
      p->ShowTimeSource(before);
      p->RzGroupBox5->setVisible(true);  // the module groups are only ever hidden
      p->RzGroupBox6->setVisible(true);
      // The table is applied to the whole window, with the page's setting already set for this
      // case.
      ApplyFeatureGateTable(*window_, id);
      const std::string at = std::to_string(c.major) + "." + std::to_string(c.minor) + " hw " +
                             std::to_string(c.hardwareType) + " setting " + std::to_string(c.setting);
      EXPECT_EQ(!p->cbTsource->isHidden(), c.timeSource) << at;
      EXPECT_EQ(!p->lbTsource->isHidden(), c.timeSource) << at;
      EXPECT_EQ(!p->RzGroupBox5->isHidden(), c.receiverMode) << at;
      EXPECT_EQ(!p->RzGroupBox6->isHidden(), c.glonassReceiver) << at;
    }
  }
  // A group the form hides stays hidden whatever the panel.
  p->RzGroupBox5->setVisible(false);
  // The newest identity in the table, which would show both groups, still cannot unhide
  // RzGroupBox5 once the form hid it.
  TPanelIdentity newest;
  newest.major = 502;
  newest.minor = 146;
  newest.family = 502;
  newest.hardwareType = 51;
  ApplyFeatureGateTable(*window_, newest);
  EXPECT_TRUE(p->RzGroupBox5->isHidden());
}

// Checks that each connection reapplies the gate: with the setting 0, version 502.146 shows the
// box and 502.120 hides it again.
TEST_F(GpsPageTest, AConnectionGatesTheTimeSourceBox) {
  WriteIni("[formGPS]\r\nSourceTimeVisible=0\r\n");
  ConnectPanel("REV 07.502.146");
  EXPECT_FALSE(Page()->cbTsource->isHidden());
  window_->tbtnDisconnect->trigger();
  ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
  ConnectPanel("REV 07.502.120");
  EXPECT_TRUE(Page()->cbTsource->isHidden());
}

// ---------------------------------------------------------------- GPS access

TEST_F(GpsPageTest, AccessSwitchesOnAndOffAndPausesTheKeepAlive) {
  // Keep-alive is shortened to 150 ms, so the 600 ms pump below would send several keep-alives if
  // they were not paused.
  Window();
  window_->FControllerTimings.KeepAliveMs = 150;
  ConnectPanel();
  const size_t before = LineCount();
  SwitchAccessOn();
  // The switch-on line ends "\r\r\n", unlike the switch-off line below.
  EXPECT_EQ(FirstLine("GPSACCESS_ON", before).ending, "\r\r\n");
  EXPECT_TRUE(window_->FController->FGpsAccess.load());
  EXPECT_TRUE(Page()->RzButton1->isChecked());
  EXPECT_TRUE(Page()->RzGroupBox3->isEnabled());

  // No keep-alive reaches the receiver while access is on.
  const size_t on = LineCount();
  Pump(600);
  EXPECT_EQ(CountLines("+v", on), 0);

  // The second click switches off, because access is now on.
  SwitchAccess();
  const VirtualPanel::ReceivedLine off = FirstLine("GPSACCESS_OFF", on);
  EXPECT_EQ(off.ending, "\r");  // written as it stands, no LF
  EXPECT_EQ(off.mode, VirtualPanel::LineMode::kGpsAccess);
  EXPECT_FALSE(panel_->GpsAccess());
  EXPECT_FALSE(Page()->GpsAccessOn.load());
  EXPECT_FALSE(window_->FController->FGpsAccess.load());
  EXPECT_FALSE(Page()->RzButton1->isChecked());
  EXPECT_FALSE(Page()->RzGroupBox3->isEnabled());
  EXPECT_TRUE(window_->tbtnRead->isEnabled());  // unlocked again
  const size_t after = LineCount();
  // Once access is off, the keep-alive must start again without any further action.
  ASSERT_TRUE(WaitUntil([&] { return CountLines("+v", after) > 0; }));  // the keep-alive goes on
}

TEST_F(GpsPageTest, ARefusedSwitchLeavesAccessAsItWas) {
  // The panel refuses the switch-on three times; a single click makes three attempts and then
  // gives up with access still off.
  panel_->AddFault(VirtualPanel::Fault::Nok("GPSACCESS_ON", 3));
  ConnectPanel();
  const size_t before = LineCount();
  SwitchAccess();
  EXPECT_EQ(CountLines("GPSACCESS_ON", before), 3);
  EXPECT_FALSE(Page()->GpsAccessOn.load());
  EXPECT_FALSE(window_->FController->FGpsAccess.load());
  EXPECT_FALSE(Page()->RzButton1->isChecked());
  EXPECT_FALSE(Page()->RzGroupBox3->isEnabled());

  // The refusals are used up by now, so this switch-on succeeds.
  SwitchAccessOn();
  // The switch-off now gets no reply at all, not a refusal.
  panel_->AddFault(VirtualPanel::Fault::NoReply("GPSACCESS_OFF"));
  SwitchAccess();  // no "OK" within the wait: access stays on
  EXPECT_TRUE(Page()->GpsAccessOn.load());
  EXPECT_TRUE(window_->FController->FGpsAccess.load());
  EXPECT_TRUE(Page()->RzButton1->isChecked());
  EXPECT_TRUE(window_->tbtnRead->isEnabled());
}

// Checks that without a connection, the access button and both receiver buttons send nothing and
// show no progress.
TEST_F(GpsPageTest, WithoutASessionTheAccessButtonDoesNothing) {
  Window();
  Page()->RzButton1->click();
  Page()->ReadReceiverClick();
  Page()->WriteReceiverClick();
  Pump(100);
  EXPECT_FALSE(Page()->RzButton1->isChecked());
  EXPECT_TRUE(Page()->ProgressBar1->isHidden());
  EXPECT_TRUE(panel_->Received().empty());
}

// Leaving a session with access on first switches it off, while the line answers.
TEST_F(GpsPageTest, LeavingASessionSwitchesAccessOffFirst) {
  // Covers three ways to end a session: the disconnect button, closing the window, and a session
  // ended by a line failure.
  enum class Leave { Disconnect, CloseProgram, SessionEndsByItself };
  for (Leave leave : {Leave::Disconnect, Leave::CloseProgram, Leave::SessionEndsByItself}) {
    SCOPED_TRACE(static_cast<int>(leave));
    // A fresh window and a panel with no faults for each way, so one pass cannot affect the next.
    window_.reset();
    panel_->ClearFaults();
    ConnectPanel();
    SwitchAccessOn();
    const size_t before = LineCount();
    if (leave == Leave::Disconnect) {
      window_->tbtnDisconnect->trigger();
    } else if (leave == Leave::CloseProgram) {
      // Resetting the window right after closing it means the page checks at the end are skipped
      // for this way.
      window_->close();
      window_.reset();
    } else {
      // A modem failure in a page read ends the session.
      panel_->AddFault(VirtualPanel::Fault::FatalWord("+object", "NO CARRIER"));
      // Any page read works here; the Common page read is used because it sends "+object", the
      // line the fault is attached to.
      window_->ShowPage(window_->formCommon);
      window_->tbtnRead->trigger();
      ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
    }
    // The wait starts at the count taken after access was switched on, so only this session's end
    // is searched.
    ASSERT_TRUE(panel_->WaitForLine("CABLE DISCONNECT", std::chrono::milliseconds(5000), before));
    // Text lines only: packets are left out so the order check sees the access and disconnect
    // lines.
    const auto lines = TextLines(before);
    const auto off = std::find(lines.begin(), lines.end(), "GPSACCESS_OFF");
    ASSERT_NE(off, lines.end());
    // The switch-off must come before the cable disconnect line.
    EXPECT_LT(off, std::find(lines.begin(), lines.end(), "CABLE DISCONNECT"));
    EXPECT_FALSE(panel_->GpsAccess());
    if (window_) {
      EXPECT_FALSE(Page()->GpsAccessOn.load());
      EXPECT_FALSE(Page()->RzButton1->isChecked());
    }
  }
}

// When the line no longer answers the switch-off, the session still ends, and
// the next session's first switch turns access off.
TEST_F(GpsPageTest, AfterASessionLeftAccessOnTheNextSessionsFirstSwitchTurnsItOff) {
  ConnectPanel();
  SwitchAccessOn();
  panel_->AddFault(VirtualPanel::Fault::NoReply("GPSACCESS_OFF"));
  // The time is taken right before disconnecting to check that a switch-off with no reply does not
  // stall the disconnect.
  const auto start = std::chrono::steady_clock::now();
  window_->tbtnDisconnect->trigger();
  // The disconnect has already finished when the trigger returns.
  EXPECT_TRUE(Idle());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
  // The switch-off got no reply, so the page still shows access on after the session ended.
  EXPECT_TRUE(Page()->GpsAccessOn.load());
  EXPECT_TRUE(Page()->RzButton1->isChecked());

  ConnectPanel();
  // The controller's flag starts false in the new session, while the page's own flag is still true
  // from the old one.
  EXPECT_FALSE(window_->FController->FGpsAccess.load());  // a new session starts without access
  const size_t before = LineCount();
  // The first click follows the page's flag, so it sends only the switch-off.
  SwitchAccess();
  EXPECT_EQ(TextLines(before), (std::vector<std::string>{"GPSACCESS_OFF"}));
  EXPECT_FALSE(Page()->GpsAccessOn.load());
  EXPECT_FALSE(Page()->RzButton1->isChecked());
  const size_t again = LineCount();
  SwitchAccess();
  // The next click switches on again, sending only "GPSACCESS_ON".
  EXPECT_EQ(TextLines(again), (std::vector<std::string>{"GPSACCESS_ON"}));
}

TEST_F(GpsPageTest, ALineThatIsGoneDoesNotHoldUpTheDisconnect) {
  ConnectPanel();
  SwitchAccessOn();
  // The panel drops the line while access is on, so the switch-off cannot be sent or answered.
  panel_->CloseLine();
  const auto start = std::chrono::steady_clock::now();
  window_->tbtnDisconnect->trigger();
  EXPECT_TRUE(Idle());
  // The disconnect must still finish in under 3 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
  EXPECT_TRUE(Page()->GpsAccessOn.load());  // it could not be switched off
}

// ---------------------------------------------------------------- receiver packets

TEST_F(GpsPageTest, APacketReadFillsTheReceiverParameters) {
  ConnectPanel();
  // Values are given in the reply's units: 50 is the mask times 10.
  panel_->SetReceiverSettings({50, 12, 3, 1, 1});
  SwitchAccessOn();
  // ReadReceiverClick returns while the read still runs, so the progress bar and disabled button
  // can be seen before the wait.
  Page()->ReadReceiverClick();
  EXPECT_FALSE(Page()->ProgressBar1->isHidden());
  EXPECT_FALSE(Page()->RzButton2->isEnabled());
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_EQ(Page()->SpinEdit3->value(), 5);  // 50 at offset 8 is a mask of 5
  EXPECT_EQ(Page()->SpinEdit1->value(), 12);
  EXPECT_EQ(Page()->SpinEdit2->value(), 3);
  EXPECT_TRUE(Page()->CheckBox4->isChecked());
  EXPECT_TRUE(Page()->CheckBox3->isChecked());
  // A good first reply means exactly one request and no retry lines.
  EXPECT_EQ(Requests().size(), 1u);
  EXPECT_TRUE(Page()->RzButton2->isEnabled());
  EXPECT_TRUE(Page()->ProgressBar1->isHidden());
  for (QLabel* l : {Page()->Label6, Page()->Label7, Page()->Label8}) EXPECT_EQ(LabelColor(l), QColor(Qt::blue));
  const std::string memo = MemoText();
  EXPECT_TRUE(Contains(memo, "\nwrite = 50534747008300010000005350D04715\n"));  // no time stamp
  const std::string reply = BytesToString(Reply(50, 12, 3, 1, 1));
  // The reply is logged in hex after " res = ", built here from the same bytes the panel sends.
  EXPECT_TRUE(Contains(memo, " res = " + StrToHex(reply)));
  EXPECT_EQ(Occurrences(memo, "повтор чтения пакета"), 0);
  EXPECT_TRUE(Connected());
}

struct BadReplyCase {
  const char* name;
  VirtualPanel::Fault fault;
  int reads;  // single-byte reads of one reply wait
};

class GpsPacketFailure : public GpsPageTest, public ::testing::WithParamInterface<BadReplyCase> {};

// Eight replies that do not check: eight retries, one error line, nine
// requests in all, and nothing of the replies on the page.
TEST_P(GpsPacketFailure, EightRetriesThenTheErrorLineAndThePageUnchanged) {
  Window();
  // Sets how many single-byte reads one reply wait may use: 500 lets a whole bad reply arrive,
  // while 30 makes the wait for a missing reply end sooner.
  window_->FControllerTimings.GpsPacketReads = GetParam().reads;
  ConnectPanel();
  SwitchAccessOn();
  // The fault covers nine replies, one more than the first request plus eight retries need, so
  // every attempt fails.
  panel_->AddFault(GetParam().fault);
  Page()->SpinEdit3->setValue(9);
  Page()->SpinEdit1->setValue(33);
  Page()->CheckBox4->setChecked(true);
  Page()->ReadReceiverClick();
  ASSERT_TRUE(WaitIdleLoop());
  // Up to 5 s for all nine requests; then 200 ms more, to show that no tenth request follows.
  ASSERT_TRUE(WaitUntil([this] { return Requests().size() >= 9; }, 5000));
  Pump(200);
  EXPECT_EQ(Requests().size(), 9u);
  const std::string memo = MemoText();
  // Exactly eight retry lines and one error line are logged.
  EXPECT_EQ(Occurrences(memo, " повтор чтения пакета 0x83 \n"), 8);
  EXPECT_EQ(Occurrences(memo, " ошибка чтения пакета 0x83 "), 1);
  EXPECT_FALSE(Contains(memo, "res = "));
  // The values set before the read stay, so no failed reply reached the page.
  EXPECT_EQ(Page()->SpinEdit3->value(), 9);
  EXPECT_EQ(Page()->SpinEdit1->value(), 33);
  EXPECT_TRUE(Page()->CheckBox4->isChecked());
  for (QLabel* l : {Page()->Label6, Page()->Label7, Page()->Label8}) EXPECT_EQ(LabelColor(l), QColor(Qt::red));
  EXPECT_TRUE(Page()->RzButton2->isEnabled());
  EXPECT_TRUE(Page()->ProgressBar1->isHidden());
  EXPECT_TRUE(Connected());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, GpsPacketFailure,
    ::testing::Values(BadReplyCase{"BadChecksum", VirtualPanel::Fault::BadChecksum("PSGG83", 0, 9), 500},
                      BadReplyCase{"NoReply", VirtualPanel::Fault::NoReply("PSGG83", 9), 30}),
    [](const ::testing::TestParamInfo<BadReplyCase>& info) { return std::string(info.param.name); });

TEST_F(GpsPageTest, AGoodReplyAfterBadOnesIsTaken) {
  ConnectPanel();
  panel_->SetReceiverSettings({70, 5, 5, 0, 0});
  SwitchAccessOn();
  // Two bad replies, then the panel's good one: three requests, two retries, and a mask of 7 from
  // the 70 set above.
  panel_->AddFault(VirtualPanel::Fault::BadChecksum("PSGG83", 0, 2));
  Page()->ReadReceiverClick();
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_EQ(Requests().size(), 3u);
  EXPECT_EQ(Occurrences(MemoText(), "повтор чтения пакета 0x83 "), 2);
  EXPECT_EQ(Page()->SpinEdit3->value(), 7);
}

TEST_F(GpsPageTest, TheWritePacketGoesToTheReceiver) {
  ConnectPanel();
  SwitchAccessOn();
  TformGPS* p = Page();
  // 1000 reaches the receiver as 10000, the mask times 10, as `gdopTimes10` shows below.
  p->SpinEdit3->setValue(1000);
  p->SpinEdit1->setValue(300);
  p->SpinEdit2->setValue(2);
  p->CheckBox4->setChecked(true);
  p->CheckBox3->setChecked(true);
  p->WriteReceiverClick();
  // WriteReceiverClick may return before the panel has counted the packet, so the test waits for
  // it.
  ASSERT_TRUE(WaitUntil([this] { return panel_->ReceiverWrites() == 1; }));
  const VirtualPanel::GpsReceiverSettings s = panel_->ReceiverSettings();
  EXPECT_EQ(s.gdopTimes10, 10000u);
  EXPECT_EQ(s.elevation, 300u);
  EXPECT_EQ(s.extrapolationTime, 2u);
  EXPECT_EQ(s.extrapolationOn, 1u);
  EXPECT_EQ(s.dynamicFilter, 1u);
  // The logged write packet is rebuilt from the page's current settings, so it matches what the
  // page sent.
  EXPECT_TRUE(Contains(MemoText(), "\nwrite = " + StrToHex(GpsPacket::SettingsWrite(p->ReceiverSettings()))));
  EXPECT_TRUE(Connected());
}

// The window's write packet waits for the loop's packet exchange: two threads
// never use the line at once.
TEST_F(GpsPageTest, TheWritePacketNeverOverlapsAPacketRead) {
  Window();
  window_->FControllerTimings.GpsPacketReads = 60;  // a reply of 32 bytes needs 32 of them
  ConnectPanel();
  SwitchAccessOn();
  // The first three requests go unanswered, so the read is still retrying when the write is
  // clicked.
  panel_->AddFault(VirtualPanel::Fault::NoReply("PSGG83", 3));
  Page()->ReadReceiverClick();
  ASSERT_TRUE(WaitUntil([this] { return Requests().size() >= 2; }));
  Page()->WriteReceiverClick();  // returns once the read has ended and the packet is out
  ASSERT_TRUE(WaitUntil([this] { return panel_->ReceiverWrites() == 1; }));
  const auto got = panel_->Received();
  // The last positions of the request and the write are found by scanning all received lines in
  // order.
  size_t lastRequest = 0, write = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i].binary && got[i].text == GpsPacket::SettingsRequest()) lastRequest = i;
    if (got[i].binary && got[i].text == GpsPacket::SettingsWrite(Page()->ReceiverSettings())) write = i;
  }
  // Four requests show the write did not cut the read short.
  EXPECT_EQ(Requests().size(), 4u);  // three without a reply, then the one answered
  EXPECT_GT(write, lastRequest);
  // The answered fourth request still filled the page's mask.
  EXPECT_EQ(Page()->SpinEdit3->value(), 5);
}
