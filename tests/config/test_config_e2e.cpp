// Kortuner end to end over the service cable: the main window, its dialogs,
// the command loop and the virtual panel on a pseudo-terminal.
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>

#include "kortuner_fixture.h"
#include "config/window/terminal_form.h"
#include "config/session/ui_sync.h"
#include "link/device_error.h"
#include "link/shared_texts.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TConnectChoice WaitReady() {
  TConnectChoice c;
  c.waitReady = true;
  return c;
}

}  // namespace

// ---------------------------------------------------------------- connect

struct IdentCase {
  const char* version;
  const char* typepan;
  std::vector<std::string> lines;  // what the connect sends, in order
  const char* panel3;
  const char* panel5;
  // What identification learns, as the one identity holds it.
  uint16_t family;
  int model;
  int type;
  bool at45;
  int rtv;
  int workMode;
};

class CableIdentification : public KortunerTest, public ::testing::WithParamInterface<IdentCase> {};

TEST_P(CableIdentification, ShowsThePanelInTheStatusBar) {
  const IdentCase& c = GetParam();
  panel_->SetVersion(c.version);
  panel_->SetTypePan(c.typepan);
  panel_->SetValue("flagren", "1801");
  CreateWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  WaitUntil([&] { return Panel(2) == c.version; });  // the status bar comes by the window's queue
  Pump(150);
  EXPECT_EQ(Lines(), c.lines);
  EXPECT_EQ(Panel(0), panel_->DevicePath());
  EXPECT_EQ(Panel(1), "");
  EXPECT_EQ(Panel(2), c.version);
  EXPECT_EQ(Panel(3), c.panel3);
  EXPECT_EQ(Panel(5), c.panel5);
  // One value holds what identification learnt, and the command set speaks by it.
  const TPanelIdentity id = window_->FController->Identity();
  EXPECT_EQ(id.versionText, c.version);
  EXPECT_EQ(id.family, c.family);
  EXPECT_EQ(id.modelIndex, c.model);
  EXPECT_EQ(id.hardwareType, c.type);
  EXPECT_EQ(id.at45Chip, c.at45);
  EXPECT_EQ(id.rtvFlag, c.rtv);
  EXPECT_EQ(id.workMode, c.workMode);
  EXPECT_FALSE(id.newLine);
  EXPECT_EQ(window_->FController->Device()->FFamilyCode, id.family);
  EXPECT_EQ(window_->FController->Device()->FNewFlag, 0);
  EXPECT_EQ(window_->LastIdentified().at45Chip, c.at45);
  for (QLabel* panel : window_->StatusBar1Panels)  // nothing cut off at the window's size
    EXPECT_GE(panel->width(), panel->sizeHint().width()) << panel->objectName().toStdString();
  EXPECT_FALSE(window_->mnuConnect->isEnabled());
  EXPECT_TRUE(window_->mnuDisconnect->isEnabled());

  const size_t before = LineCount();
  window_->tbtnDisconnect->trigger();
  EXPECT_TRUE(Idle());
  EXPECT_EQ(Lines(before), std::vector<std::string>{"CABLE DISCONNECT"});
  EXPECT_EQ(Panel(2), "");
}

INSTANTIATE_TEST_SUITE_P(
    Versions, CableIdentification,
    ::testing::Values(
        IdentCase{"REV 07.502.146", "3A",
                  {"+v", "CABLE CONNECT", "+v", "+imei", "+flagren", "+typepan", "+rtvfunc"},
                  "Корвант 2-5 PIC18F67K22AT45DB161D", "IMEI:356938035643809", 502, 6, 25, true, 1, 2},
        IdentCase{"REV 07.502.120", "E2", {"+v", "CABLE CONNECT", "+v", "+typepan", "+rtvfunc"},
                  "Корвант 2-5 PIC18F67K22M45PE16", "", 502, 6, 25, false, 1, kWorkModeUnread},
        IdentCase{"REV 07.502.130", "38", {"+v", "CABLE CONNECT", "+v", "+typepan"}, "Корвант 2-4 AT45DB161D",
                  "", 502, 1, 24, true, 0, kWorkModeUnread},
        IdentCase{"REV 07.502.200", "3D", {"+v", "CABLE CONNECT", "+v", "+imei", "+flagren", "+typepan"},
                  "AT45DB161D", "IMEI:356938035643809", 502, 0, 0, true, 0, 2},
        IdentCase{"REV 07.502.115", "3A", {"+v", "CABLE CONNECT", "+v"}, "", "", 502, 0, 0, true, 0,
                  kWorkModeUnread},
        IdentCase{"REV 07.500.046", "3A", {"+v", "CABLE CONNECT", "+v"}, "", "", 0, 0, 0, true, 0,
                  kWorkModeUnread}),
    [](const ::testing::TestParamInfo<IdentCase>& info) {  // stable names for ctest
      std::string name = std::string(info.param.version).substr(4) + "_" + info.param.typepan;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A technician who goes from one vehicle to the next must never read the last
// panel's model or IMEI on the status bar.
TEST_F(KortunerTest, AReconnectToAnOlderPanelShowsNothingOfTheLastOne) {
  CreateWindow();
  Connect();  // 502.146: model, chip and IMEI
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  ASSERT_TRUE(WaitUntil([this] { return Panel(5) == "IMEI:356938035643809"; }));
  EXPECT_NE(Panel(3), "");
  window_->tbtnDisconnect->trigger();
  ASSERT_TRUE(Idle());
  for (int i : {0, 1, 2, 3, 5}) EXPECT_EQ(Panel(i), "") << "panel " << i;

  // Whatever the status bar holds when a session starts goes as well.
  window_->StatusBar1Panels[3]->setText("Корвант 2-5 AT45DB161D");
  window_->StatusBar1Panels[5]->setText("IMEI:356938035643809");
  panel_->SetVersion("REV 07.500.046");  // reads neither model nor IMEI
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  ASSERT_TRUE(WaitUntil([this] { return Panel(2) == "REV 07.500.046"; }));
  Pump(150);
  EXPECT_EQ(Panel(3), "");
  EXPECT_EQ(Panel(5), "");
}

TEST_F(KortunerTest, GatesTheCommonPageByFamilyAndVersion) {
  struct Case {
    const char* version;
    bool pi, smoothing, modemOff, glonass, supply;
  };
  const Case cases[] = {
      {"REV 07.500.046", false, false, false, false, true},  // family 0
      {"REV 07.500.118", true, false, false, false, true},   // family 118
      {"REV 07.502.021", true, true, false, false, true},    // family 502, before 502.22
      {"REV 07.502.031", true, true, true, true, true},      // GLONASS module only here
      {"REV 07.502.032", true, true, true, false, true},
      {"REV 07.502.501", true, true, true, false, false},    // new line: no supply voltage
  };
  CreateWindow();
  panel_->Start();
  panelStarted_ = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    panel_->SetVersion(c.version);
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    TformCommon* p = window_->formCommon;
    EXPECT_EQ(!p->etPI->isHidden(), c.pi);
    EXPECT_EQ(!p->lbPI->isHidden(), c.pi);
    EXPECT_EQ(!p->csgl->isHidden(), c.smoothing);
    EXPECT_EQ(!p->cbmodff->isHidden(), c.modemOff);
    EXPECT_EQ(!p->meSafemodon->isHidden(), c.modemOff);
    EXPECT_EQ(!p->RzGroupBox4->isHidden(), c.glonass);
    EXPECT_EQ(!p->RzGroupBox3->isHidden(), c.supply);
    window_->tbtnDisconnect->trigger();
    ASSERT_TRUE(Idle());
  }
}

TEST_F(KortunerTest, WaitsForTheReadinessTextBeforeTheCableSession) {
  CreateWindow();
  // The panel says it is ready 400 ms after the first version read.
  std::thread ready([this] {
    if (panel_->WaitForLine("+v", std::chrono::seconds(5))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      panel_->SendReadinessText();
    }
  });
  Connect(WaitReady());
  ready.join();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  const auto got = panel_->Received();
  auto cable = std::find_if(got.begin(), got.end(), [](const auto& l) { return l.text == "CABLE CONNECT"; });
  ASSERT_NE(cable, got.end());
  EXPECT_GE(cable->ms, 400);  // not before the panel said it was ready
  EXPECT_LT(cable->ms, 2500);  // and not only at the end of the wait
}

TEST_F(KortunerTest, WithoutTheReadinessTextTheSessionStartsAtTheEndOfTheWait) {
  CreateWindow();
  window_->FControllerTimings.ReadyWaitMs = 600;
  Connect(WaitReady());
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  const auto got = panel_->Received();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[1].text, "CABLE CONNECT");
  EXPECT_GE(got[1].ms - got[0].ms, 550);
}

TEST_F(KortunerTest, CancelDuringTheConnectLeavesTheWindowIdle) {
  CreateWindow();
  window_->FControllerTimings.ReadyWaitMs = 20000;
  const auto start = std::chrono::steady_clock::now();
  Connect(WaitReady(), 300);
  EXPECT_TRUE(Idle());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(CountLines("CABLE CONNECT"), 0);
  EXPECT_EQ(Lines().back(), "CABLE DISCONNECT");  // the cable session is closed anyway
}

TEST_F(KortunerTest, AFailedConnectKeepsTheProgressDialogUntilCancel) {
  panel_->AddFault(VirtualPanel::Fault::NoReply("CABLE CONNECT", -1));
  CreateWindow();
  settingMs_ = 150;
  Connect({}, 8000, SplashShows(SharedTexts().strstr23));
  EXPECT_TRUE(Idle());
  EXPECT_EQ(CountLines("CABLE CONNECT"), 3);
  EXPECT_EQ(window_->dlgSplash->Panel2->text().toStdString(), SharedTexts().strstr23);
}

TEST_F(KortunerTest, NoVersionReplyIsAConnectionError) {
  panel_->AddFault(VirtualPanel::Fault::NoReply("+v", -1));
  CreateWindow();
  settingMs_ = 150;
  Connect({}, 8000, SplashShows(SharedTexts().strstr27));
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(WaitUntil([this] { return Contains(MemoText(), SharedTexts().strstr26 + " " + SharedTexts().strstr18); }));
  EXPECT_EQ(window_->dlgSplash->Panel2->text().toStdString(), SharedTexts().strstr27);
}

// A version the program does not work with must not leave the window with
// Connect disabled and no session.
TEST_F(KortunerTest, AnIncompatibleShellEndsTheConnectionAndTheWindowCanConnectAgain) {
  for (const char* version : {"REV 06.502.146", "REV 07.503.010", "REV 07.499.146"}) {
    SCOPED_TRACE(version);
    panel_ = std::make_unique<VirtualPanel>();
    panelStarted_ = false;
    panel_->SetVersion(version);
    CreateWindow();
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
    Pump(200);
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(WaitUntil([this] { return Contains(MemoText(), "Несовместимая оболочка"); }));
    EXPECT_EQ(Lines().back(), "CABLE DISCONNECT");
    window_.reset();
  }
}

// The shell check's disconnect click may be applied before the connected
// state has enabled the button (the window drains its queue every 50 ms, the
// connected state comes by a separate call); the session must end all the same.
// The test makes that order happen: the connected state begins by disabling
// Connect, and at that moment the click is already queued and Disconnect still
// disabled; the queue is applied right then.
TEST_F(KortunerTest, AnIncompatibleShellEndsTheSessionWhenItsClickComesEarly) {
  panel_->SetVersion("REV 07.503.010");
  CreateWindow();
  window_->Timer1->stop();  // the queue is applied by the test alone
  bool drained = false;
  bool clickWhileDisabled = false;
  QObject::connect(window_->tbtnConnect, &QAction::enabledChanged, [&](bool enabled) {
    if (enabled || drained) return;
    drained = true;
    TOutElement* e = nullptr;
    for (uint8_t kind; (kind = window_->FOutArray->Pop(e)) != okNone;) {
      if (kind == okControl && static_cast<TControlOut*>(e)->FControl == window_->tbtnDisconnect)
        clickWhileDisabled = !window_->tbtnDisconnect->isEnabled();
      ApplyOutElement(kind, *e);
    }
  });
  Connect({}, 8000);  // the drain closes the progress dialog (else Cancel after 8 s)
  window_->Timer1->start();
  EXPECT_TRUE(clickWhileDisabled);
  ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
  Pump(300);
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(WaitUntil([this] { return Contains(MemoText(), "Несовместимая оболочка"); }));
  EXPECT_EQ(Lines().back(), "CABLE DISCONNECT");
}

// ---------------------------------------------------------------- Common page

class CommonPageTest : public KortunerTest {
 protected:
  void ConnectPanel(const char* version = "REV 07.502.146") {
    panel_->SetVersion(version);
    panel_->SetValue("object", "123");
    panel_->SetValue("latit", "00E6");
    panel_->SetValue("longit", "012C");
    panel_->SetValue("timefix", "0A");
    panel_->SetValue("turn", "00");
    panel_->SetValue("qsafe", "FF");
    panel_->SetValue("safemodoff", "00");
    panel_->SetValue("timegps", "3C");
    panel_->SetValue("safemodon", "0A");
    panel_->SetValue("usupp", "00");
    panel_->SetValue("doublgps", "55");
    CreateWindow();
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    Pump(100);
  }
  TformCommon* Page() { return window_->formCommon; }
};

TEST_F(CommonPageTest, ReadSendsEachWordAndColoursTheLabels) {
  panel_->AddFault(VirtualPanel::Fault::BadValue("+qsafe", "ZZ"));
  ConnectPanel();
  const size_t before = LineCount();
  window_->tbtnRead->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_EQ(Lines(before), (std::vector<std::string>{"+object", "+latit", "+longit", "+timefix", "+turn", "+qsafe",
                                                     "+safemodoff", "+timegps", "+safemodon", "+usupp",
                                                     "+doublgps"}));
  TformCommon* p = Page();
  EXPECT_EQ(p->etObjNum->text(), "123");
  EXPECT_EQ(p->etLat->text(), "230");
  EXPECT_EQ(p->etLon->text(), "300");
  EXPECT_EQ(p->etPI->text(), "10");
  EXPECT_TRUE(p->csgl->isChecked());
  EXPECT_FALSE(p->cb->isChecked());  // the failed read leaves it cleared
  EXPECT_TRUE(p->cbmodff->isChecked());
  EXPECT_EQ(p->etGPST->text(), "60");
  EXPECT_EQ(p->meSafemodon->text(), "010");
  EXPECT_FALSE(p->rb12->isChecked());
  EXPECT_TRUE(p->rb24->isChecked());
  for (QLabel* l : {p->lbetObjNum, p->lbetLat, p->lbetLon, p->lbPI, p->lsgl, p->lbmodff, p->lbGPST, p->lbSafemodon,
                    p->lb12, p->lb24})
    EXPECT_EQ(LabelColor(l), QColor(Qt::blue)) << l->objectName().toStdString();
  EXPECT_EQ(LabelColor(p->lbcb), QColor(Qt::red));
  EXPECT_TRUE(window_->tbtnRead->isEnabled());  // unlocked again
}

TEST_F(CommonPageTest, AnOlderFamilyReadsFewerWords) {
  ConnectPanel("REV 07.500.103");
  const size_t before = LineCount();
  window_->tbtnRead->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_EQ(Lines(before),
            (std::vector<std::string>{"+object", "+latit", "+longit", "+qsafe", "+timegps", "+usupp"}));
}

TEST_F(CommonPageTest, GlonassModuleIsReadOnlyFor502_31) {
  panel_->SetValue("glonena", "00");
  ConnectPanel("REV 07.502.031");
  const size_t before = LineCount();
  window_->tbtnRead->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_EQ(CountLines("+glonena", before), 1);
  EXPECT_TRUE(Page()->rbGlo2->isChecked());
  EXPECT_EQ(LabelColor(Page()->lbGlo1), QColor(Qt::blue));
}

TEST_F(CommonPageTest, WriteSendsThePageValues) {
  ConnectPanel();
  TformCommon* p = Page();
  p->etObjNum->setText("50");
  p->etLat->setText("230");
  p->etLon->setText("300");
  p->etPI->setText("5");
  p->csgl->setChecked(true);
  p->cb->setChecked(false);
  p->cbmodff->setChecked(true);
  p->etGPST->setText("200");
  p->meSafemodon->setText("120");
  p->rb12->setChecked(true);
  const size_t writesBefore = panel_->Writes().size();
  window_->tbtnWrite->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  auto writes = panel_->Writes();
  writes.erase(writes.begin(), writes.begin() + static_cast<long>(writesBefore));
  EXPECT_EQ(writes, (std::vector<std::string>{"object0050", "latit00E6", "longit012C", "timefix05", "turn00",
                                              "qsafeFF", "safemodoff00", "timegpsC8", "safemodon78", "usuppFF"}));
  for (QLabel* l : {p->lbetObjNum, p->lbetLat, p->lbetLon, p->lbPI, p->lsgl, p->lbcb, p->lbmodff, p->lbGPST,
                    p->lbSafemodon, p->lb12, p->lb24})
    EXPECT_EQ(LabelColor(l), QColor(Qt::blue)) << l->objectName().toStdString();
}

// A value that cannot be sent fails its own field only: the label turns red, a
// memo line names the field, the rest of the page is written and the session
// stays.
TEST_F(CommonPageTest, AFieldThatIsNoNumberFailsAloneAndTheWriteGoesOn) {
  ConnectPanel();
  Page()->etLat->setText("");
  Page()->etLon->setText("70000");  // more than the word holds
  const size_t writesBefore = panel_->Writes().size();
  window_->tbtnWrite->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  auto writes = panel_->Writes();
  writes.erase(writes.begin(), writes.begin() + static_cast<long>(writesBefore));
  EXPECT_EQ(writes, (std::vector<std::string>{"object0050", "timefix05", "turnFF", "qsafeFF", "safemodoffFF",
                                              "timegpsFF", "safemodon0A", "usuppFF"}));
  EXPECT_EQ(LabelColor(Page()->lbetLat), QColor(Qt::red));
  EXPECT_EQ(LabelColor(Page()->lbetLon), QColor(Qt::red));
  EXPECT_EQ(LabelColor(Page()->lbGPST), QColor(Qt::blue));
  EXPECT_TRUE(Contains(MemoText(), "Смещение по широте"));
  EXPECT_TRUE(Contains(MemoText(), "\"70000\""));
  EXPECT_TRUE(Connected());
}

// A value the panel holds comes back unchanged, however long the field's typing
// limit: the program never cuts what it sets.
TEST_F(CommonPageTest, AValueLongerThanTheTypingLimitSurvivesReadAndWrite) {
  ConnectPanel();
  panel_->SetValue("latit", "2710");  // 10000
  window_->tbtnRead->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_EQ(Page()->etLat->text(), "10000");
  const size_t writesBefore = panel_->Writes().size();
  window_->tbtnWrite->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  auto writes = panel_->Writes();
  EXPECT_EQ(writes.at(writesBefore + 1), "latit2710");
}

TEST_F(CommonPageTest, AFatalModemWordMidReadEndsTheSession) {
  panel_->AddFault(VirtualPanel::Fault::FatalWord("+longit", "NO CARRIER"));
  ConnectPanel();
  const size_t before = LineCount();
  window_->tbtnRead->trigger();
  ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
  EXPECT_EQ(Lines(before), (std::vector<std::string>{"+object", "+latit", "+longit", "CABLE DISCONNECT"}));
  EXPECT_TRUE(WaitUntil([this] { return Contains(MemoText(), SharedTexts().strstr14); }));
  EXPECT_EQ(Panel(2), "");
}

TEST_F(CommonPageTest, DisconnectDuringAReadStopsItAtOnce) {
  // A read that the disconnect did not stop would wait out this whole
  // time-out, far longer than the disconnect's own work on any machine.
  settingMs_ = 10000;
  panel_->AddFault(VirtualPanel::Fault::NoReply("+latit", -1));
  ConnectPanel();
  const size_t before = LineCount();
  window_->tbtnRead->trigger();
  ASSERT_TRUE(WaitUntil([&] { return CountLines("+latit", before) == 1; }));
  // The toolbar is locked during the read; the menu still reaches the handler.
  const auto start = std::chrono::steady_clock::now();
  window_->tbtnDisconnectClick();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(settingMs_));
  EXPECT_TRUE(Idle());
  EXPECT_EQ(Lines(before), (std::vector<std::string>{"+object", "+latit", "CABLE DISCONNECT"}));
}

TEST_F(CommonPageTest, ReadAllEndsOnTheCommonPageWithItsMessage) {
  ConnectPanel();
  const size_t before = LineCount();
  window_->tbtnReadAll->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  ASSERT_TRUE(WaitUntil([this] { return !messages_.empty(); }));
  EXPECT_EQ(messages_.back(), SharedTexts().strstr29);
  // The pages are read from the last to the first: Common ends the read.
  EXPECT_EQ(Lines(before).back(), "+doublgps");
  EXPECT_EQ(window_->FCurrentPage, Page());
  EXPECT_TRUE(Page()->isVisible());
  EXPECT_TRUE(Page()->isEnabled());
  EXPECT_EQ(window_->FController->CurrentPage(), Page());
  EXPECT_TRUE(window_->tbtnRead->isEnabled());
  EXPECT_TRUE(window_->tv1->isEnabled());
}

TEST_F(CommonPageTest, WriteAllWritesTheCommonPageAndSaysSo) {
  ConnectPanel();
  const size_t writesBefore = panel_->Writes().size();
  window_->tbtnWriteAll->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  ASSERT_TRUE(WaitUntil([this] { return !messages_.empty(); }));
  EXPECT_EQ(messages_.back(), SharedTexts().strstr43);
  EXPECT_GT(panel_->Writes().size(), writesBefore);
  // The last page written stays shown.
  const TformMain::TPage* last = nullptr;
  for (const TformMain::TPage& p : window_->Pages())
    if (p.info->writable) last = &p;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(window_->FCurrentPage, last->page);
}

// ---------------------------------------------------------------- keep-alive

TEST_F(KortunerTest, IdleSessionSendsOnlyTheKeepAlive) {
  CreateWindow();
  window_->FControllerTimings.KeepAliveMs = 400;
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  const size_t before = LineCount();
  Pump(2100);
  const auto lines = Lines(before);
  EXPECT_GE(lines.size(), 2u);
  EXPECT_LE(lines.size(), 6u);
  for (const std::string& l : lines) EXPECT_EQ(l, "+v");
  // And the spacing between them is the period, not less.
  const auto got = panel_->Received();
  for (size_t i = before + 1; i < got.size(); ++i) EXPECT_GE(got[i].ms - got[i - 1].ms, 380);
}

TEST_F(KortunerTest, NoKeepAliveWhileGpsAccessIsOnOrTheKeepAliveIsOff) {
  CreateWindow();
  window_->FControllerTimings.KeepAliveMs = 200;
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  window_->FController->FGpsAccess.store(true);
  Pump(100);
  size_t before = LineCount();
  Pump(800);
  EXPECT_EQ(LineCount(), before);
  window_->FController->FGpsAccess.store(false);
  window_->FController->FKeepAliveOff.store(true);
  Pump(100);
  before = LineCount();
  Pump(800);
  EXPECT_EQ(LineCount(), before);
  window_->FController->FKeepAliveOff.store(false);
  EXPECT_TRUE(WaitUntil([&] { return LineCount() > before; }, 2000));
}

TEST_F(KortunerTest, AFailedKeepAliveTearsTheSessionDown) {
  CreateWindow();
  settingMs_ = 150;
  window_->FControllerTimings.KeepAliveMs = 300;
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  panel_->AddFault(VirtualPanel::Fault::NoReply("+v", -1));
  ASSERT_TRUE(WaitUntil([this] { return Idle(); }, 5000));
  EXPECT_EQ(Lines().back(), "CABLE DISCONNECT");
  EXPECT_EQ(Panel(0), "");
}

// ---------------------------------------------------------------- exchanges from the window

TEST_F(KortunerTest, TerminalAndMasterKeyGoThroughTheCommandLoop) {
  CreateWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  EXPECT_TRUE(window_->FController->SendTerminalLine("+object"));
  std::string reply;
  EXPECT_TRUE(window_->FController->SendMasterKey("0000", "4711", reply));
  EXPECT_EQ(panel_->MasterKey(), "4711");
  EXPECT_TRUE(window_->FController->SendTerminalLine("+masterkey47119876"));  // typed by hand
  EXPECT_EQ(panel_->MasterKey(), "9876");
  // The log lines come by the window's queue.
  WaitUntil([this] {
    const std::string m = MemoText();
    const size_t first = m.find("+masterkey");
    return Contains(m, "+object") && first != std::string::npos && m.find("+masterkey", first + 1) != std::string::npos;
  });
  Pump(200);
  const std::string memo = MemoText();
  EXPECT_TRUE(Contains(memo, "+object"));
  EXPECT_TRUE(Contains(memo, "+masterkey"));
  EXPECT_FALSE(Contains(memo, "4711"));  // the keys never reach the log in clear
  EXPECT_FALSE(Contains(memo, "00004711"));
  EXPECT_FALSE(Contains(memo, "9876"));
  EXPECT_TRUE(Connected());
}

// A terminal line typed while the loop reads the Common page, two of whose
// fields never answer (the line waits about 2 s for its turn).
class TerminalWaitTest : public CommonPageTest {
 protected:
  void StartASlowRead() {
    settingMs_ = 300;
    panel_->AddFault(VirtualPanel::Fault::NoReply("+latit", -1));
    panel_->AddFault(VirtualPanel::Fault::NoReply("+longit", -1));
    ConnectPanel();
    window_->tbtnRead->trigger();
    ASSERT_TRUE(WaitUntil([this] { return CountLines("+latit") > 0; }));  // the read is under way
  }
};

// The window stays live all the while the line waits: its timers tick and the
// read's results reach the screen before the line is even sent.
TEST_F(TerminalWaitTest, TheWindowStaysLiveWhileATerminalLineWaits) {
  ASSERT_NO_FATAL_FAILURE(StartASlowRead());

  bool sending = false;
  int ticks = 0;
  bool redBeforeTheLine = false;  // the read's failure shown while the line waits
  QTimer tick;
  tick.setInterval(20);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!sending) return;
    ++ticks;
    if (LabelColor(Page()->lbetLat) == QColor(Qt::red) && CountLines("+object") == 1) redBeforeTheLine = true;
  });
  tick.start();
  window_->TerminalForm->Command->setText("+object");
  sending = true;
  window_->TerminalForm->SendButtonClick();
  sending = false;
  tick.stop();

  EXPECT_GE(ticks, 10);
  EXPECT_TRUE(redBeforeTheLine);
  // The line went out after the read's last word, never in the middle of it.
  const auto lines = Lines();
  ASSERT_EQ(CountLines("+object"), 2);
  EXPECT_EQ(lines.back(), "+object");
  EXPECT_TRUE(Connected());
}

// The window is closed while a terminal line waits (the page buttons are
// locked during the read, closing is not): the session ends at once, the line
// is dropped with a word to the user, and nothing of the session stays.
TEST_F(TerminalWaitTest, ClosingTheWindowWhileATerminalLineWaits) {
  ASSERT_NO_FATAL_FAILURE(StartASlowRead());

  bool sending = false;
  bool closed = false;
  QString box;
  QTimer driver;
  driver.setInterval(10);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box = b->text();
      b->accept();
    } else if (sending && !closed) {
      closed = true;
      window_->close();
    }
  });
  driver.start();
  window_->TerminalForm->Command->setText("+object");
  sending = true;
  window_->TerminalForm->SendButtonClick();
  sending = false;
  Pump(100);
  driver.stop();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(box.toStdString(), SDeviceNotOpened);
  EXPECT_EQ(CountLines("+object"), 1);  // the read's own only
  EXPECT_EQ(Lines().back(), "CABLE DISCONNECT");
  EXPECT_TRUE(window_->TerminalForm->SendButton->isEnabled());
}

// Once the loop has ended, its thread sends the session's last words; a
// terminal line typed then must not go out beside them.
TEST_F(KortunerTest, NoTerminalLineOnceTheLoopHasEnded) {
  CreateWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  window_->FMainThread->Stop();  // the window has not torn the session down yet
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!window_->FMainThread->Finished() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(window_->FMainThread->Finished());
  EXPECT_THROW(window_->FController->SendTerminalLine("+object"), EDeviceError);
  EXPECT_EQ(CountLines("+object"), 0);
  EXPECT_EQ(Lines().back(), "CABLE DISCONNECT");
  EXPECT_TRUE(WaitUntil([this] { return Idle(); }));  // then the window tears it down
}

TEST_F(KortunerTest, WindowLocksNestAndOnlyTheOutermostUnlockFrees) {
  CreateWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  TController* c = window_->FController;
  c->DisableUI();
  c->DisableUI();  // an inner command (a page read inside Read all)
  c->EnableUI();
  Pump(150);
  EXPECT_FALSE(window_->tbtnRead->isEnabled());
  EXPECT_FALSE(window_->tv1->isEnabled());
  EXPECT_FALSE(window_->mnuFile->menuAction()->isEnabled());
  c->EnableUI();
  WaitUntil([this] { return window_->tbtnRead->isEnabled(); });
  Pump(150);
  EXPECT_TRUE(window_->tbtnRead->isEnabled());
  EXPECT_TRUE(window_->tv1->isEnabled());
  EXPECT_TRUE(window_->mnuFile->menuAction()->isEnabled());
}

TEST_F(KortunerTest, APortThatCannotBeOpenedIsReportedAndNothingStays) {
  CreateWindow();
  window_->FPortLister = [] { return std::vector<TPortEntry>{}; };
  QTimer driver;
  driver.setInterval(10);
  QObject::connect(&driver, &QTimer::timeout, [] {
    if (auto* dlg = dynamic_cast<TdlgConnect*>(QApplication::activeModalWidget())) {
      dlg->ComPorts->setEditable(true);
      dlg->ComPorts->setEditText("/nonexistent/ttyS99");
      dlg->OKBtn->click();
    }
  });
  driver.start();
  window_->tbtnConnectClick();
  driver.stop();
  EXPECT_TRUE(Idle());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind(SharedTexts().strer1 + " ", 0), 0u);
}

TEST_F(KortunerTest, WhileTheFirmwareUpdateDialogIsShownNothingEndsTheSession) {
  CreateWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  window_->FUpdateDialogVisible.store(true);
  window_->close();
  EXPECT_TRUE(window_->isVisible());  // closing is refused
  EXPECT_TRUE(Connected());
  const size_t before = LineCount();
  window_->tbtnDisconnect->trigger();  // the update takes the line over: no words are sent
  EXPECT_TRUE(Idle());
  Pump(100);
  EXPECT_EQ(CountLines("CABLE DISCONNECT", before), 0);
  window_->FUpdateDialogVisible.store(false);
}

TEST_F(KortunerTest, ClosingWhileConnectedDisconnectsFirst) {
  CreateWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  window_->close();
  EXPECT_TRUE(Idle());
  EXPECT_EQ(Lines().back(), "CABLE DISCONNECT");
}

// A panel that stopped answering: its cable session end takes every try of
// "CABLE DISCONNECT", and the window stays live meanwhile, locked, saying why.
TEST_F(KortunerTest, DisconnectFromASilentPanelKeepsTheWindowLive) {
  CreateWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  panel_->AddFault(VirtualPanel::Fault::NoReply("", -1));
  const size_t before = LineCount();
  bool lockedAndSaying = true;
  TTickWatch watch([this] { return window_->FMainThread != nullptr; }, [&] {
    lockedAndSaying = lockedAndSaying && !window_->menuBar()->isEnabled() && !window_->ToolBar1->isEnabled() &&
                      !window_->tv1->isEnabled() && !window_->RzPanel3->isEnabled() &&
                      window_->statusBar()->currentMessage() ==
                          QString::fromUtf8("Отключение: завершение сеанса с панелью...");
    window_->tbtnConnect->trigger();  // reachable only from code now; starts nothing
  });
  window_->tbtnDisconnect->trigger();
  EXPECT_GE(watch.Ticks(), 10);
  EXPECT_TRUE(lockedAndSaying);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(dialogsSeen_, 1);
  EXPECT_EQ(Lines(before), (std::vector<std::string>(3, "CABLE DISCONNECT")));
  EXPECT_TRUE(window_->menuBar()->isEnabled());
  EXPECT_TRUE(window_->tv1->isEnabled());
  EXPECT_TRUE(window_->statusBar()->currentMessage().isEmpty());
}

// What a worker queues reaches the screen as soon as the window's thread
// comes to it, not at the drain timer's next tick.
TEST_F(KortunerTest, AQueuedChangeIsShownWithoutWaitingForTheDrainTimer) {
  CreateWindow();
  window_->Timer1->start(3600 * 1000);  // running, but it never ticks here
  std::thread worker([this] { window_->FOutArray->AddStatus("queued", window_->StatusBar1Panels[3]); });
  worker.join();
  EXPECT_TRUE(WaitUntil([this] { return Panel(3) == "queued"; }, 2000));
}

// A session's last queued changes (the unlock after its last command, its own
// disconnect click) never reach the next session, however late the window
// would have applied them.
TEST_F(KortunerTest, TheLastSessionsQueueNeverReachesTheNext) {
  CreateWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  window_->Timer1->stop();  // the window drains nothing for now
  window_->tbtnRead->trigger();
  ASSERT_TRUE(WaitUntil([this] { return window_->FMainThread->Command() == kCmdIdle; }));
  ASSERT_GT(window_->FOutArray->PendingCount(), 0);  // the unlock is still queued
  window_->tbtnDisconnect->trigger();
  EXPECT_TRUE(Idle());
  EXPECT_FALSE(window_->tbtnRead->isEnabled());
  window_->Timer1->start();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  Pump(300);
  EXPECT_TRUE(Connected());
}
