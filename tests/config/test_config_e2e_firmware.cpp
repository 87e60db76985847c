// Kortuner's firmware updates end to end: the main window, the update dialog
// with the test folder's built-in images (tests/config/firmware_images, made
// resources of this program at build time), the HEX file dialog, the update
// threads and the virtual panel's boot loader on a pseudo-terminal.
//
// Test images: slot 1 (model 1, AT45DB161D) 40 data lines; slot 3 (model 2)
// and slot 7 (model 6, the virtual panel's default) 17 lines; slot 5 the
// reference; slot 9 (model 7) damaged in its file line 6; slot 11 a new-line
// reference; the other slots empty. All but slot 11 carry REV 07.502.150.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

#include "config/window/form_update_builtin.h"
#include "config/window/form_update_hex_file.h"
#include "config/window/translation.h"
#include "intel_hex_text.h"
#include "kortuner_fixture.h"
#include "link/shared_texts.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }


std::vector<uint8_t> FileRow(unsigned n) {
  std::vector<uint8_t> row(16);
  for (unsigned i = 0; i < 16; ++i) row[i] = static_cast<uint8_t>(0xA0 ^ (n * 11 + i));
  return row;
}

}  // namespace

class FirmwareTest : public KortunerTest {
 protected:
  void TearDown() override {
    helper_.reset();
    KortunerTest::TearDown();
  }

  void CreateFirmwareWindow(bool fileMenu = true) {
    // The firmware menu is switched on, as for a service engineer (unless asked otherwise).
    WriteHexFile("current.ini", fileMenu ? "[Update]\r\nUpdatePanelVersion=wepuno\r\n" : "");
    CreateWindow();
    EXPECT_EQ(window_->N4->isVisible(), fileMenu);
    window_->FUpdateTimings.RestartWaitMs = 300;
    window_->FUpdateTimings.RestartStepMs = 3;
    window_->FUpdateTimings.HexEndPauseMs = 10;
    auto base = window_->FTuneController;
    window_->FTuneController = [this, base](TController& c) {
      base(c);
      TDevKorvantTimeouts t = c.Device()->Timeouts();
      t.ShortMs = 400;
      t.MediumMs = blockMs_;
      t.LongMs = 1500;
      c.Device()->SetTimeouts(t);
    };
    Dialog()->FAdviceBox = [this](const QString&) { ++advices_; };
    window_->formUpdateInsertion->FMessageBox = [this](const QString& t) { refusals_.push_back(t.toStdString()); };
    // Answers the boxes and the HEX file dialog whenever they come.
    helper_ = std::make_unique<QTimer>();
    helper_->setInterval(10);
    QObject::connect(helper_.get(), &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        boxes_.push_back(box->text().toStdString());
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        (yes ? yes : box->button(QMessageBox::Ok))->click();
      } else if (auto* connect = dynamic_cast<TdlgConnect*>(modal); connect && cancelConnect_) {
        connect->reject();
      } else if (auto* hex = dynamic_cast<TformUpdateInsertion*>(modal)) {
        if (!hexFile_.isEmpty()) {
          const QString file = hexFile_;
          hex->FChooseFile = [file] { return file; };
          hex->ChooseFileClick();
        }
        hex->accept();
      }
    });
    helper_->start();
  }

  TformUpdateIns* Dialog() const { return window_->formUpdateIns; }
  int State() const { return Dialog()->FState; }
  bool UpdateThreadEnded() const { return window_->FUpdateThread && window_->FUpdateThread->Finished(); }

  // Connects to the panel (identified) and asks for the firmware check.
  void ConnectAndOffer() {
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    window_->FMainThread->SetCommand(kCmdFirmwareCheck);
    ASSERT_TRUE(WaitUntil([this] { return Dialog()->isVisible(); }, 5000));
  }

  // The image of a slot as the panel's flash holds it afterwards.
  std::vector<uint8_t> SlotBytes(int slot) const {
    std::vector<std::vector<uint8_t>> rows;
    int bad = 0;
    EXPECT_TRUE(ImageRows(Dialog()->FImages.Slot(slot), rows, bad));
    std::vector<uint8_t> out;
    for (const auto& r : rows) out.insert(out.end(), r.begin(), r.end());
    return out;
  }

  // The boot-loader lines the panel took from index `from`, cut to 7 characters.
  std::vector<std::string> BootLines(size_t from = 0) const {
    std::vector<std::string> out;
    for (const std::string& l : Lines(from))
      if (StartsWith(l, "+BL") || StartsWith(l, "+BE") || StartsWith(l, "+W") || StartsWith(l, "+EE"))
        out.push_back(l.substr(0, StartsWith(l, "+W") ? 7 : 3));
    return out;
  }
  // True once a line beginning with `head` has reached the panel (one look at
  // the recorder: a line arriving meanwhile cannot make it true early).
  bool Received(const std::string& head) const {
    const auto lines = Lines();
    return IndexOf(head, lines) < lines.size();
  }
  static size_t IndexOf(const std::string& head, const std::vector<std::string>& lines, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
      if (StartsWith(lines[i], head)) return i;
    return lines.size();
  }
  size_t IndexOf(const std::string& head, size_t from = 0) const { return IndexOf(head, Lines(), from); }

  // Every block sent was answered and stored (the block in progress ran to
  // its reply), and the session's last words came right after the last one.
  // Returns the number of blocks.
  size_t ExpectStoppedAtABlockBoundary() const {
    const auto lines = Lines();
    size_t blocks = 0, lastBlock = 0;
    for (size_t i = 0; i < lines.size(); ++i)
      if (StartsWith(lines[i], "+W")) {
        ++blocks;
        lastBlock = i;
      }
    EXPECT_GT(blocks, 1u);
    EXPECT_EQ(panel_->BlocksStored(), static_cast<int>(blocks));
    EXPECT_EQ(CountLines("+EE"), 0);
    if (lastBlock + 1 < lines.size()) {
      EXPECT_EQ(lines[lastBlock + 1], "CABLE DISCONNECT");
    } else {
      ADD_FAILURE() << "no line after the last block";
    }
    return blocks;
  }

  QString WriteHexFile(const std::string& name, const std::string& text) {
    const QString path = folder_.path() + "/" + QString::fromStdString(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
  }
  QString HexFileOfRows(unsigned rows) {
    std::string text;
    for (unsigned n = 0; n < rows; ++n) text += IntelHexRecord(n * 16, FileRow(n)) + "\r\n";
    return WriteHexFile("rows" + std::to_string(rows) + ".hex", text + kIntelHexEnd + "\r\n");
  }

  std::unique_ptr<QTimer> helper_;
  QString hexFile_;
  int advices_ = 0;
  int blockMs_ = 1500;
  bool cancelConnect_ = false;  // the connection dialog is cancelled
  std::vector<std::string> boxes_;
  std::vector<std::string> refusals_;
};

// ---------------------------------------------------------------- built-in images

TEST_F(FirmwareTest, TheFirmwareCheckOffersTheBuiltInImageThatUpdatesThePanel) {
  panel_->SetVersionAfterUpdate("REV 07.502.150");
  CreateFirmwareWindow();
  EXPECT_TRUE(window_->windowTitle().contains("(Update REV 07.502.150)"));
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  window_->N7->trigger();  // confirmed by the helper: command 38
  ASSERT_TRUE(WaitUntil([this] { return Dialog()->isVisible(); }, 5000));
  EXPECT_TRUE(Contains(boxes_.at(0), "Продолжить?"));
  EXPECT_EQ(Dialog()->lbOldName->text(), "REV 07.502.146");
  EXPECT_EQ(Dialog()->lbNewName->text(), "REV 07.502.150");
  EXPECT_TRUE(Dialog()->rb_2_6->isHidden()) << "identification gave the model";
  EXPECT_EQ(Dialog()->ChosenSlot(), 7);
  EXPECT_FALSE(window_->tbtnRead->isEnabled());
  EXPECT_FALSE(window_->tv1->isEnabled());
  EXPECT_TRUE(Dialog()->btnUpdateVer->isEnabled());
  EXPECT_EQ(Dialog()->btnExit->text(), Dialog()->strmes1);

  const size_t before = LineCount();
  Dialog()->btnUpdateVer->click();
  EXPECT_EQ(advices_, 1);
  ASSERT_TRUE(WaitUntil([this] { return State() == TformUpdateIns::kDone; }));
  EXPECT_EQ(BootLines(before),
            (std::vector<std::string>{"+BL", "+BE", "+W0000:", "+W0008:", "+W0010:", "+EE"}));
  EXPECT_EQ(CountLines("+v", before), 1);
  EXPECT_EQ(Lines(before)[IndexOf("+W0010", before) - before].size(), 7u + 32 + 3) << "one line in the last block";
  EXPECT_EQ(panel_->Flash(), SlotBytes(7));
  EXPECT_TRUE(panel_->UpdateCompleted());
  EXPECT_EQ(Dialog()->RzProgressBar1->maximum(), 106);
  EXPECT_EQ(Dialog()->RzProgressBar1->value(), 106);
  EXPECT_EQ(Dialog()->lbError->text().toStdString(), SharedTexts().strstr11);
  EXPECT_EQ(Dialog()->lbError->palette().color(QPalette::WindowText), QColor(0, 128, 0));
  EXPECT_EQ(Dialog()->btnExit->text().toStdString(), SharedTexts().strstr10);
  EXPECT_FALSE(Dialog()->btnUpdateVer->isEnabled());
  EXPECT_EQ(Panel(2), "REV 07.502.150");
  EXPECT_FALSE(Dialog()->lbTimeAfter->text().isEmpty());
  EXPECT_TRUE(window_->FirmwareResume().image.empty());

  // Leaving disconnects and connects again without the connection dialog.
  window_->close();
  EXPECT_TRUE(window_->isVisible()) << "the window does not close while the dialog is shown";
  const int dialogs = dialogsSeen_;
  const size_t leave = LineCount();
  StartModalDriver({}, -1, {});
  Dialog()->btnExit->click();
  EXPECT_FALSE(Dialog()->isVisible());
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  EXPECT_EQ(dialogsSeen_, dialogs);
  const auto after = Lines(leave);
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after[0], "CABLE DISCONNECT");
  EXPECT_EQ(after[1], "+v");
  EXPECT_EQ(after[2], "CABLE CONNECT");
  WaitUntil([this] { return Panel(2) == "REV 07.502.150"; });
  EXPECT_EQ(Panel(2), "REV 07.502.150");

  // That was once: the next connect asks again.
  window_->tbtnDisconnect->trigger();
  ASSERT_TRUE(Idle());
  Connect();
  EXPECT_EQ(dialogsSeen_, dialogs + 1);
}

TEST_F(FirmwareTest, AnInterruptedUpdateResumesWhenTheConnectFindsTheBootLoader) {
  panel_->SetTypePan("38");  // model 1, AT45DB161D: slot 1, 40 lines
  panel_->SetBootStopAfterBlocks(3);
  CreateFirmwareWindow();
  ConnectAndOffer();
  EXPECT_EQ(Dialog()->ChosenSlot(), 1);
  Dialog()->btnUpdateVer->click();
  // The silent block's ten tries wait out the block time-out each.
  ASSERT_TRUE(WaitUntil([this] { return UpdateThreadEnded(); }, 90000));
  Pump(50);
  EXPECT_EQ(State(), TformUpdateIns::kRunning);
  EXPECT_EQ(Dialog()->lbError->text().toStdString(), SharedTexts().strstr5);
  EXPECT_EQ(Dialog()->lbError->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_TRUE(Dialog()->btnExit->isEnabled());
  EXPECT_EQ(CountLines(Lines()[IndexOf("+W0018")]), 10);
  const TFirmwareResume r = window_->FirmwareResume();
  EXPECT_EQ(r.row, 25);
  EXPECT_EQ(r.xorIndex, 4);
  EXPECT_TRUE(StartsWith(r.image, "slot 1 "));

  // The panel stays in its boot loader; the program leaves, connects again
  // (with the connection dialog after a failure) and goes on.
  panel_->SetBootStopAfterBlocks(-1);
  const int dialogs = dialogsSeen_;
  const size_t leave = LineCount();
  StartModalDriver({}, -1, {});
  Dialog()->btnExit->click();
  EXPECT_EQ(dialogsSeen_, dialogs + 1);
  ASSERT_TRUE(WaitUntil([this] { return State() == TformUpdateIns::kDone; }));
  EXPECT_TRUE(Dialog()->isVisible());
  EXPECT_EQ(BootLines(leave), (std::vector<std::string>{"+BL", "+W0018:", "+W0020:", "+EE"}));
  EXPECT_EQ(CountLines("CABLE CONNECT", leave), 0) << "a boot loader gets no cable session";
  EXPECT_EQ(panel_->Erases(), 1);
  EXPECT_EQ(panel_->Flash(), SlotBytes(1));
  EXPECT_TRUE(panel_->UpdateCompleted());
  EXPECT_EQ(Dialog()->RzProgressBar1->value(), Dialog()->RzProgressBar1->maximum());
}

TEST_F(FirmwareTest, ABootLoaderConnectWithoutARecordedImageExplainsAndWaits) {
  panel_->SetBootLoaderMode(true);
  CreateFirmwareWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Dialog()->isVisible(); }));
  Pump(400);
  EXPECT_EQ(BootLines(), std::vector<std::string>{}) << "nothing starts by itself";
  EXPECT_EQ(Lines(), std::vector<std::string>{"+v"});
  EXPECT_TRUE(Dialog()->lbError->text().contains("загрузчика"));
  EXPECT_FALSE(Dialog()->rb_2_6->isHidden());
  EXPECT_TRUE(Dialog()->rb_2_6->isChecked());
  EXPECT_EQ(Dialog()->Model(), 2);
  ASSERT_NE(window_->FController, nullptr) << "the session waits for the user";
  EXPECT_FALSE(window_->tbtnConnect->isEnabled());

  // The user picks the edition (5-1: slot 5) and starts.
  Dialog()->rb_5_1->click();
  EXPECT_EQ(Dialog()->ChosenSlot(), 5);
  Dialog()->btnUpdateVer->click();
  ASSERT_TRUE(WaitUntil([this] { return State() == TformUpdateIns::kDone; }));
  EXPECT_EQ(panel_->Flash(), SlotBytes(5));
  EXPECT_EQ(BootLines(), (std::vector<std::string>{"+BL", "+BE", "+W0000:", "+EE"}));
}

TEST_F(FirmwareTest, ABootLoaderConnectAfterAFileUpdateDoesNotStartABuiltInImage) {
  blockMs_ = 200;
  CreateFirmwareWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  // The file update is interrupted after one block on a connection that keeps
  // the resume state.
  window_->FResumeCapable = true;
  panel_->SetBootStopAfterBlocks(1);
  hexFile_ = HexFileOfRows(20);
  window_->N4->trigger();
  // The silent block's tries and the unanswered cable end wait out their time-outs.
  ASSERT_TRUE(WaitUntil([this] { return Idle(); }, 60000));
  EXPECT_TRUE(Contains(MemoText(), SharedTexts().strer2));
  EXPECT_EQ(window_->FirmwareResume().row, 9);
  EXPECT_TRUE(StartsWith(window_->FirmwareResume().image, "file "));

  panel_->SetBootStopAfterBlocks(-1);
  const size_t before = LineCount();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Dialog()->isVisible(); }));
  Pump(300);
  EXPECT_EQ(BootLines(before), std::vector<std::string>{});
  EXPECT_TRUE(Dialog()->lbError->text().contains("HEX"));
}

// The check the user asked for always answers: a panel whose firmware is not
// updated from the program, or one already at the built-in image's version.
TEST_F(FirmwareTest, ACheckThatOffersNothingSaysWhy) {
  struct Case {
    const char* version;
    const char* message;
  };
  const Case cases[] = {
      {"REV 07.502.020", "Прошивку этой панели нельзя обновить из программы."},
      {"REV 07.502.141", "Прошивку этой панели нельзя обновить из программы."},
      {"REV 07.502.150", "Встроенная прошивка не новее прошивки панели: обновлять нечего."},
  };
  CreateFirmwareWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    panel_->SetVersion(c.version);
    messages_.clear();
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    window_->FMainThread->SetCommand(kCmdFirmwareCheck);
    ASSERT_TRUE(WaitUntil([this] { return !messages_.empty(); }));
    EXPECT_EQ(messages_.back(), c.message);
    EXPECT_FALSE(Dialog()->isVisible());
    window_->tbtnDisconnect->trigger();
    ASSERT_TRUE(Idle());
  }
}

TEST_F(FirmwareTest, AnEmptySlotOffersNothing) {
  panel_->SetTypePan("C7");  // model 2, M45PE16: slot 4, empty
  CreateFirmwareWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  ASSERT_TRUE(WaitUntil([this] { return Contains(Panel(3), "M45PE16"); }));
  window_->FMainThread->SetCommand(kCmdFirmwareCheck);
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_FALSE(Dialog()->isVisible()) << "no image for this panel: no offer";
  // ... but the user who asked is told why.
  ASSERT_TRUE(WaitUntil([this] { return !messages_.empty(); }));
  EXPECT_EQ(messages_.back(), "Для этой панели в программе нет встроенной прошивки.");
  TLangDispatcher::Instance().SetActiveLanguage(2);
  window_->FMainThread->SetCommand(kCmdFirmwareCheck);
  ASSERT_TRUE(WaitUntil([this] { return messages_.size() == 2; }));
  EXPECT_EQ(messages_.back(), "The program holds no built-in firmware for this panel.");
  TLangDispatcher::Instance().SetActiveLanguage(1);
  window_->tbtnDisconnect->trigger();
  ASSERT_TRUE(Idle());

  // In its boot loader the same panel (the window still knows its chip) is
  // explained and nothing can be started.
  panel_->SetBootLoaderMode(true);
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Dialog()->isVisible(); }));
  EXPECT_EQ(Dialog()->ChosenSlot(), 4);
  EXPECT_FALSE(Dialog()->btnUpdateVer->isEnabled());
  EXPECT_TRUE(Dialog()->lbError->text().toStdString().find("нет встроенной прошивки") != std::string::npos);
  // What can be done here instead: the update from a HEX file.
  EXPECT_FALSE(Dialog()->lbError->text().contains("«Перепрошить панель»"));
  EXPECT_TRUE(Dialog()->lbError->text().contains("из файла HEX"));
  EXPECT_TRUE(Dialog()->lbNewName->isHidden());
  Dialog()->btnUpdateVer->click();
  Pump(200);
  EXPECT_EQ(BootLines(), std::vector<std::string>{});
  EXPECT_EQ(advices_, 0);
}

// A program built without any image: the menu's check says so, and a panel in
// its boot loader is sent to the update from a HEX file, whatever the edition.
TEST_F(FirmwareTest, WithoutAnyBuiltInImageTheUserIsToldWhatCanBeDone) {
  CreateFirmwareWindow();
  Dialog()->UseImages(TFirmwareStore{});  // a program without built-in images
  EXPECT_FALSE(window_->windowTitle().contains("(Update ")) << window_->windowTitle().toStdString();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  window_->N7->trigger();  // the confirmation box is answered Yes
  ASSERT_TRUE(WaitUntil([this] { return !messages_.empty(); }));
  EXPECT_EQ(messages_.back(), "Для этой панели в программе нет встроенной прошивки.");
  EXPECT_FALSE(Dialog()->isVisible());
  window_->tbtnDisconnect->trigger();
  ASSERT_TRUE(Idle());

  panel_->SetBootLoaderMode(true);
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Dialog()->isVisible(); }));
  for (QRadioButton* edition : {Dialog()->rb_2_6, Dialog()->rb_2_4, Dialog()->rb_5_1}) {
    edition->click();
    EXPECT_FALSE(Dialog()->btnUpdateVer->isEnabled());
    EXPECT_FALSE(Dialog()->lbError->text().contains("«Перепрошить панель»"));
    EXPECT_TRUE(Dialog()->lbError->text().contains("из файла HEX"));
  }
  TLangDispatcher::Instance().SetActiveLanguage(2);
  Dialog()->rb_2_6->click();
  EXPECT_TRUE(Dialog()->lbError->text().contains("from a HEX file"));
  TLangDispatcher::Instance().SetActiveLanguage(1);
}

// A panel in its boot loader with no built-in image for it: the dialog names
// the menu of the update from a file only where that menu is shown, and
// otherwise says only that the program holds no firmware for the panel.
TEST_F(FirmwareTest, TheBootLoaderAdviceNamesTheFileMenuOnlyWhereItIsShown) {
  struct Case {
    bool fileMenu;
    int language;
    const char* text;
  };
  const Case cases[] = {
      {true, 1,
       "Для этой панели в программе нет встроенной прошивки.\nПанель ждёт в режиме загрузчика. Выйдите и обновите её "
       "прошивку из файла HEX: меню «Панель», пункт «Обновить версию прошивки из файла»."},
      {true, 2,
       "The program holds no built-in firmware for this panel.\nThe panel is waiting in its boot loader. Leave and "
       "update its firmware from a HEX file: menu \"Panel\", item \"Update firmware version\"."},
      {false, 1, "Для этой панели в программе нет встроенной прошивки."},
      {false, 2, "The program holds no built-in firmware for this panel."},
  };
  panel_->SetBootLoaderMode(true);
  for (bool fileMenu : {true, false}) {
    SCOPED_TRACE(fileMenu ? "menu shown" : "menu hidden");
    CreateFirmwareWindow(fileMenu);
    Dialog()->UseImages(TFirmwareStore{});  // a program without built-in images
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Dialog()->isVisible(); }));
    for (const Case& c : cases) {
      if (c.fileMenu != fileMenu) continue;
      TLangDispatcher::Instance().SetActiveLanguage(c.language);
      Dialog()->rb_2_4->click();
      EXPECT_EQ(Dialog()->lbError->text().toStdString(), c.text);
      EXPECT_FALSE(Dialog()->btnUpdateVer->isEnabled());
    }
    TLangDispatcher::Instance().SetActiveLanguage(1);
    Dialog()->btnExit->click();
    window_->tbtnDisconnect->trigger();
    ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
    window_.reset();
  }
}

TEST_F(FirmwareTest, AFailedStartIsNotAFinishedUpdate) {
  panel_->SetTypePan("3B");  // model 7, AT45DB161D: slot 9, damaged
  CreateFirmwareWindow();
  ConnectAndOffer();
  const size_t before = LineCount();
  Dialog()->btnUpdateVer->click();
  EXPECT_EQ(State(), TformUpdateIns::kStartFailed);
  EXPECT_TRUE(Dialog()->lbError->text().contains("6"));
  EXPECT_FALSE(Dialog()->btnUpdateVer->isEnabled());
  EXPECT_TRUE(Dialog()->btnExit->isEnabled());
  Pump(200);
  EXPECT_EQ(BootLines(before), std::vector<std::string>{}) << "the image is checked before anything is sent";

  const int dialogs = dialogsSeen_;
  StartModalDriver({}, -1, {});
  Dialog()->btnExit->click();
  EXPECT_EQ(dialogsSeen_, dialogs + 1) << "the connection dialog is shown again";
  ASSERT_TRUE(WaitUntil([this] { return Connected(); })) << ::testing::PrintToString(Lines()) << MemoText();
}

TEST_F(FirmwareTest, ExitBeforeAStartLeavesTheSessionAsItWas) {
  CreateFirmwareWindow();
  ConnectAndOffer();
  const size_t before = LineCount();
  Dialog()->btnExit->click();
  EXPECT_FALSE(Dialog()->isVisible());
  EXPECT_TRUE(window_->tbtnRead->isEnabled());
  EXPECT_TRUE(window_->tv1->isEnabled());
  EXPECT_TRUE(window_->N7->isEnabled());
  Pump(200);
  EXPECT_TRUE(Connected());
  EXPECT_EQ(CountLines("CABLE DISCONNECT", before), 0);
  EXPECT_EQ(BootLines(), std::vector<std::string>{});
}

TEST_F(FirmwareTest, LeavingDuringAnUpdateWaitsForTheBlockInProgress) {
  panel_->SetTypePan("38");  // slot 1, 40 lines
  VirtualPanel::Pacing slow;
  slow.turnaroundMs = 150;
  panel_->SetPacing(slow);
  CreateFirmwareWindow();
  ConnectAndOffer();
  Dialog()->btnUpdateVer->click();
  ASSERT_TRUE(WaitUntil([this] { return Received("+W0008"); }));
  cancelConnect_ = true;       // no new connection afterwards
  Dialog()->btnExit->click();  // returns once the update thread has stopped
  EXPECT_FALSE(Dialog()->isVisible());
  EXPECT_TRUE(Idle());
  // Every block sent was answered and stored; nothing of the update came
  // after the block in progress.
  const size_t blocks = ExpectStoppedAtABlockBoundary();
  EXPECT_EQ(window_->FirmwareResume().row, static_cast<int>(1 + 8 * blocks));
}

// ---------------------------------------------------------------- HEX file

TEST_F(FirmwareTest, AHexFileUpdatesThePanelAndTheSessionEnds) {
  CreateFirmwareWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  hexFile_ = HexFileOfRows(20);
  const size_t before = LineCount();
  window_->N4->trigger();
  ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
  EXPECT_EQ(window_->formUpdateInsertion->etPath->text(), hexFile_);
  EXPECT_EQ(window_->formUpdateInsertion->GridRowCount(), 21);
  EXPECT_EQ(BootLines(before),
            (std::vector<std::string>{"+BL", "+BE", "+W0000:", "+W0008:", "+W0010:", "+EE"}));
  EXPECT_EQ(Lines().back(), "CABLE DISCONNECT");
  std::vector<uint8_t> expected;
  for (unsigned n = 0; n < 20; ++n) {
    const auto row = FileRow(n);
    expected.insert(expected.end(), row.begin(), row.end());
  }
  expected.insert(expected.end(), 4 * 16, 0xFF);  // the last block filled up to eight rows
  EXPECT_EQ(panel_->Flash(), expected);
  EXPECT_TRUE(panel_->UpdateCompleted());
  EXPECT_EQ(window_->RzProgressBar1->maximum(), 105);
  WaitUntil([this] { return window_->RzProgressBar1->value() == 105; });
  EXPECT_EQ(window_->RzProgressBar1->value(), 105);
  // "v" goes to the log (after the connect's two), "BE" does not.
  auto logged = [this](const std::string& line) {
    const std::string memo = MemoText() + "\n";
    int n = 0;
    for (size_t at = memo.find(line + "\n"); at != std::string::npos; at = memo.find(line + "\n", at + 1)) ++n;
    return n;
  };
  EXPECT_TRUE(WaitUntil([&] { return logged("#Modem<-: +BL") == 1; }));
  EXPECT_EQ(logged("#Modem<-: +v"), 3);
  EXPECT_EQ(logged("#Modem<-: +BE"), 0);
  EXPECT_TRUE(window_->tbtnConnect->isEnabled());

  // The next session starts without the finished update's progress.
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  EXPECT_LT(window_->RzProgressBar1->value(), window_->RzProgressBar1->minimum());
  EXPECT_TRUE(window_->RzProgressBar1->text().isEmpty());
}

// The blocks of a file written out by hand: eight grid rows a block; a grid
// row that exists but holds nothing adds nothing, a row past the grid's end
// goes as 16 "FF" bytes.
TEST_F(FirmwareTest, AHexFileGoesOnTheWireInBlocksOfItsGridRows) {
  const auto hex2 = [](unsigned v) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return std::string(b);
  };
  // Block `first` of a file of `fileRows` rows in a grid of `gridRows` data rows.
  const auto block = [&](unsigned first, unsigned fileRows, unsigned gridRows) {
    std::string data;
    unsigned x = 0;  // sixteen "FF" bytes leave it as it is
    for (unsigned r = first; r < first + 8; ++r) {
      if (r >= gridRows) {
        data += std::string(32, 'F');
      } else if (r < fileRows) {
        for (uint8_t b : FileRow(r)) {
          data += hex2(b);
          x ^= b;
        }
      }
    }
    return "+W" + hex2(first >> 8) + hex2(first) + ":" + data + ":" + hex2(x);
  };
  struct Case {
    unsigned records;
    unsigned gridRows;  // data rows of the grid: at least 8
    std::vector<unsigned> starts;
    size_t flashFF;     // bytes of "FF" the panel stores after the file's rows
  };
  CreateFirmwareWindow();
  for (const Case& c : {Case{3, 8, {0}, 0}, Case{20, 20, {0, 8, 16}, 4 * 16}}) {
    SCOPED_TRACE(c.records);
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    hexFile_ = HexFileOfRows(c.records);
    const size_t before = LineCount();
    window_->N4->trigger();
    ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
    EXPECT_EQ(window_->formUpdateInsertion->GridRowCount(), static_cast<int>(c.gridRows) + 1);
    std::vector<std::string> blocks, expected;
    for (const std::string& l : Lines(before))
      if (StartsWith(l, "+W")) blocks.push_back(l);
    for (unsigned first : c.starts) expected.push_back(block(first, c.records, c.gridRows));
    EXPECT_EQ(blocks, expected);
    // The panel took each block's sum and the end command's four sums.
    EXPECT_LT(IndexOf("+EE", before), LineCount());
    std::vector<uint8_t> flash;
    for (unsigned n = 0; n < c.records; ++n) {
      const auto row = FileRow(n);
      flash.insert(flash.end(), row.begin(), row.end());
    }
    flash.insert(flash.end(), c.flashFF, 0xFF);
    EXPECT_EQ(panel_->Flash(), flash);
    EXPECT_TRUE(panel_->UpdateCompleted());
    EXPECT_FALSE(Contains(MemoText(), SharedTexts().strer2));
  }
}

TEST_F(FirmwareTest, ARefusedHexFileSendsNothingAndTheSessionGoesOn) {
  CreateFirmwareWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  std::string text;
  for (unsigned n = 0; n < 6; ++n) text += IntelHexRecord(n * 16, FileRow(n)) + "\r\n";
  const size_t line5 = 4 * (IntelHexRecord(0, FileRow(0)).size() + 2);
  text[line5 + 42] = text[line5 + 42] == '0' ? '1' : '0';  // a data digit of line 5
  hexFile_ = WriteHexFile("bad.hex", text + kIntelHexEnd + "\r\n");
  const size_t before = LineCount();
  window_->N4->trigger();
  Pump(300);
  ASSERT_GE(refusals_.size(), 2u) << "refused when read, and again at OK";
  EXPECT_TRUE(Contains(refusals_[0], "5"));
  EXPECT_FALSE(window_->formUpdateInsertion->ImageValid());
  EXPECT_EQ(window_->formUpdateInsertion->GridRowCount(), 9);
  EXPECT_TRUE(Connected());
  EXPECT_EQ(BootLines(before), std::vector<std::string>{});

  // A gap: records at 0, 10 and 30.
  refusals_.clear();
  hexFile_ = WriteHexFile("gap.hex", IntelHexRecord(0, FileRow(0)) + "\n" + IntelHexRecord(0x10, FileRow(1)) + "\n" +
                                         IntelHexRecord(0x30, FileRow(3)) + "\n" + kIntelHexEnd + "\n");
  window_->N4->trigger();
  Pump(300);
  ASSERT_FALSE(refusals_.empty());
  EXPECT_TRUE(Contains(refusals_[0], "3"));
  EXPECT_EQ(BootLines(before), std::vector<std::string>{});
  EXPECT_TRUE(Connected());
}

TEST_F(FirmwareTest, AHexUpdateWithoutTheBootLoaderConfirmationEndsWithItsMessage) {
  CreateFirmwareWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  panel_->AddFault(VirtualPanel::Fault::Replace("+v", "v>REV 07.502.146\r\nOK\r\n", -1));
  hexFile_ = HexFileOfRows(3);
  const size_t before = LineCount();
  window_->N4->trigger();
  ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
  const auto lines = Lines(before);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"+BL", "+v", "+v", "+v", "CABLE DISCONNECT"}));
  EXPECT_EQ(BootLines(before), std::vector<std::string>{"+BL"}) << "no erase, no block";
  EXPECT_TRUE(WaitUntil([this] { return Contains(MemoText(), SharedTexts().strer4); }));
  EXPECT_TRUE(Contains(MemoText(), "#Modem<-: +v"));
}

// The line lost in the middle of a HEX update: before the box gives the
// port's cause, the log says that the firmware was not updated, in the
// language of the window.
TEST_F(FirmwareTest, AHexUpdateCutOffByALostLineSaysTheFirmwareWasNotUpdated) {
  for (int language : {1, 2}) {
    SCOPED_TRACE(language);
    panel_ = std::make_unique<VirtualPanel>();
    panelStarted_ = false;
    CreateFirmwareWindow();
    TLangDispatcher::Instance().SetActiveLanguage(language);
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    std::vector<std::string> memoAtBox;
    SetOutMessageBox([&](const QString& text) {
      messages_.push_back(text.toStdString());
      memoAtBox.push_back(MemoText());
    });
    panel_->AddFault(VirtualPanel::Fault::CloseMidReply("+W0008"));
    hexFile_ = HexFileOfRows(20);
    window_->N4->trigger();
    ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
    ASSERT_TRUE(WaitUntil([&] { return !memoAtBox.empty(); }));
    const std::string notUpdated = SharedTexts().strer2;
    EXPECT_EQ(notUpdated, language == 1 ? "ОШИБКА! Прошивка не обновлена! Не удалось записать строку из файла прошивки."
                                        : "ERROR! Firmware not updated! String recording from firmware file unsuccessful.");
    EXPECT_TRUE(Contains(memoAtBox.front(), notUpdated)) << memoAtBox.front();
    EXPECT_FALSE(messages_.front().empty());
    EXPECT_FALSE(panel_->UpdateCompleted());
    SetOutMessageBox([this](const QString& text) { messages_.push_back(text.toStdString()); });
    TLangDispatcher::Instance().SetActiveLanguage(1);
    window_.reset();
  }
}

TEST_F(FirmwareTest, ClosingTheProgramDuringAHexUpdateWaitsForTheBlockInProgress) {
  VirtualPanel::Pacing slow;
  slow.turnaroundMs = 120;
  CreateFirmwareWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  panel_->SetPacing(slow);
  hexFile_ = HexFileOfRows(64);
  window_->N4->trigger();
  ASSERT_TRUE(WaitUntil([this] { return Received("+W0010"); }));
  window_->close();
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(Idle());
  ExpectStoppedAtABlockBoundary();
}

TEST_F(FirmwareTest, N4StaysDisabledForANewLinePanelAfterEveryExchange) {
  panel_->SetVersion("REV 07.502.510");
  CreateFirmwareWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  EXPECT_FALSE(window_->N4->isEnabled());
  window_->tbtnRead->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_TRUE(window_->tbtnRead->isEnabled());
  EXPECT_FALSE(window_->N4->isEnabled());
  window_->tbtnDisconnect->trigger();
  ASSERT_TRUE(Idle());

  panel_->SetVersion("REV 07.502.146");
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  window_->tbtnRead->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_TRUE(window_->N4->isEnabled());
}
