#pragma once
// The main window against the virtual panel: a fresh program folder, a
// window with short session pauses, and helpers that drive its modal dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/session/controller.h"
#include "config/window/dlg_connect.h"
#include "config/window/dlg_splash.h"
#include "config/window/form_common.h"
#include "config/window/form_main.h"
#include "config/session/main_thread.h"
#include "config/window/out_appliers.h"
#include "config/window/page_controls.h"
#include "link/dev_korvant.h"
#include "link/modem_worker.h"
#include "platform/program_folder.h"
#include "virtual_panel.h"

// Processes events until `done` holds or the time-out passes.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Processes events for a while.
inline void Pump(int ms) {
  WaitUntil([] { return false; }, ms);
}

// Types text into a control key by key, as the keyboard does; "\b" is Backspace.
inline void TypeKeys(QWidget* control, const QString& text) {
  for (QChar c : text) {
    const int key = c == QChar('\b') ? int(Qt::Key_Backspace) : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(control, &press);
  }
}

// Counts the ticks of a 10 ms timer on the window's thread while `during`
// holds, running `onTick` at each: a window thread that waits without serving
// its events counts none.
class TTickWatch {
 public:
  explicit TTickWatch(std::function<bool()> during, std::function<void()> onTick = {}) {
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this, during = std::move(during), onTick = std::move(onTick)] {
      if (!during()) return;
      ++FTicks;
      if (onTick) onTick();
    });
    FTimer.start();
  }
  int Ticks() const { return FTicks; }

 private:
  QTimer FTimer;
  int FTicks = 0;
};

struct TConnectChoice {
  bool modem = false;
  std::string phone;
  bool waitRegistration = false;
  bool waitReady = false;
};

class KortunerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    OverrideProgramFolder(folder_.path().toStdString());
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(folder_.path());  // windows.ini goes to the current folder
    SetOutMessageBox([this](const QString& text) { messages_.push_back(text.toStdString()); });
    panel_ = std::make_unique<VirtualPanel>();
  }

  void TearDown() override {
    if (modalDriver_) modalDriver_->stop();
    window_.reset();
    // Every control the session named was there: a misspelt name fails the
    // test whose exchange used it.
    EXPECT_TRUE(misses_.empty()) << "controls not found: " << ::testing::PrintToString(misses_);
    panel_.reset();
    SetOutMessageBox({});
    QDir::setCurrent(oldCwd_);
    OverrideProgramFolder("");
  }

  // A window with short session pauses; the automatic connect is off unless asked.
  void CreateWindow(bool autoConnect = false) {
    window_ = std::make_unique<TformMain>();
    if (!autoConnect) window_->Timer2->stop();
    TControllerTimings t;
    t.ReadyWaitMs = 3000;
    t.IdentifyPauseMs = 20;
    t.HangUpRtsMs = 20;
    t.ReadAllShowMs = 20;
    t.KeepAliveMs = 60000;  // tests that watch the keep-alive shorten it
    window_->FControllerTimings = t;
    window_->FTuneModem = [](TModemWorker& m) {
      m.AtTimeoutMs = 800;
      m.DialTimeoutMs = 3000;
      m.RtsPulseMs = 20;
    };
    window_->FTuneController = [this](TController& c) {
      TDevKorvantTimeouts to;
      to.CableConnectMs = settingMs_;
      to.CableDisconnectMs = settingMs_;
      to.SettingMs = settingMs_;
      c.Device()->SetTimeouts(to);
    };
    window_->FPortErrorBox = [this](const QString& text) { messages_.push_back(text.toStdString()); };
    window_->FControlMissed = [this](const TControlAddress& at) {
      misses_.push_back((at.page + "/" + at.control).toStdString());
    };
    window_->show();
    Pump(20);
  }

  // Answers the connection dialog with the panel's port and `choice`, then
  // leaves the progress dialog to the connect sequence (or cancels it after
  // cancelAfterMs). Returns when the connect handler has returned.
  // cancelWhen (optional): cancel as soon as it holds, cancelAfterMs at the latest.
  void Connect(const TConnectChoice& choice = {}, int cancelAfterMs = -1,
               std::function<bool()> cancelWhen = {}) {
    if (!panelStarted_) {
      panel_->Start();
      panelStarted_ = true;
    }
    StartModalDriver(choice, cancelAfterMs, cancelWhen);
    window_->tbtnConnectClick();
    modalDriver_->stop();
    Pump(20);
  }

  void StartModalDriver(const TConnectChoice& choice, int cancelAfterMs, std::function<bool()> cancelWhen) {
    modalDriver_ = std::make_unique<QTimer>();
    modalDriver_->setInterval(10);
    auto splashSeen = std::make_shared<std::chrono::steady_clock::time_point>();
    QObject::connect(modalDriver_.get(), &QTimer::timeout, [this, choice, cancelAfterMs, splashSeen, cancelWhen] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dlg = dynamic_cast<TdlgConnect*>(modal)) {
        dialogsSeen_++;
        dlg->ComPorts->setEditable(true);
        dlg->ComPorts->setEditText(QString::fromStdString(panel_->DevicePath()));
        dlg->rb1->setChecked(!choice.modem);
        dlg->rb2->setChecked(choice.modem);
        dlg->LineKindClick();
        dlg->cbPhones->setEditText(QString::fromStdString(choice.phone));
        dlg->cbRegWait->setChecked(choice.waitRegistration);
        dlg->CheckBox1->setChecked(choice.waitReady);
        dlg->OKBtn->click();
      } else if (auto* splash = dynamic_cast<TdlgSplash*>(modal)) {
        if (cancelAfterMs < 0) return;
        if (*splashSeen == std::chrono::steady_clock::time_point())
          *splashSeen = std::chrono::steady_clock::now();
        if ((cancelWhen && cancelWhen()) ||
            std::chrono::steady_clock::now() - *splashSeen >= std::chrono::milliseconds(cancelAfterMs))
          splash->CancelBtn->click();
      }
    });
    modalDriver_->start();
  }

  // Connects to the panel with `version` (creating the window when there is
  // none) and shows `page` of the window, once the loop is running.
  template <typename Page>
  void ConnectShowing(Page* TformMain::*page, const char* version) {
    panel_->SetVersion(version);
    if (!window_) CreateWindow();
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    Pump(100);
    window_->ShowPage((*window_).*page);
  }
  // Runs a toolbar command and waits until the loop is idle and its results shown.
  void RunCommand(QAction* action) {
    action->trigger();
    ASSERT_TRUE(WaitIdleLoop());
  }

  bool Connected() const {
    return window_->FMainThread && !window_->FMainThread->Finished() &&
           window_->tbtnRead->isEnabled() && !window_->tbtnConnect->isEnabled();
  }
  // The progress dialog shows this status text.
  std::function<bool()> SplashShows(const std::string& text) const {
    return [this, text] { return window_->dlgSplash->Panel2->text().toStdString() == text; };
  }
  bool Idle() const {
    return !window_->FMainThread && !window_->FController && !window_->FPortWorker &&
           window_->tbtnConnect->isEnabled() && !window_->tbtnDisconnect->isEnabled() &&
           window_->mnuConnect->isEnabled();
  }

  // Lines the panel took (text without line end), from index `from`.
  std::vector<std::string> Lines(size_t from = 0) const {
    std::vector<std::string> out;
    const auto got = panel_->Received();
    for (size_t i = from; i < got.size(); ++i) out.push_back(got[i].text);
    return out;
  }
  size_t LineCount() const { return panel_->Received().size(); }
  int CountLines(const std::string& text, size_t from = 0) const {
    int n = 0;
    for (const std::string& l : Lines(from)) n += l == text;
    return n;
  }

  std::string Panel(int i) const {
    return window_->StatusBar1Panels[static_cast<size_t>(i)]->text().toStdString();
  }
  std::string MemoText() const { return window_->Memo1->toPlainText().toStdString(); }
  static QColor LabelColor(QLabel* l) { return l->palette().color(QPalette::WindowText); }

  // A window connected to a panel of `version`, with the page in its typed
  // member `page` shown.
  template <typename TPage>
  void OpenPage(TPage* TformMain::*page, const char* version = "REV 07.502.146") {
    panel_->SetVersion(version);
    CreateWindow();
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
    window_->ShowPage(window_.get()->*page);
  }
  // Reads the page shown.
  void ReadShownPage() {
    window_->tbtnRead->trigger();
    ASSERT_TRUE(WaitIdleLoop());
  }
  // Writes the page shown; the lines the panel took as writes meanwhile.
  std::vector<std::string> WriteShownPage() {
    const size_t before = panel_->Writes().size();
    window_->tbtnWrite->trigger();
    EXPECT_TRUE(WaitIdleLoop());
    auto writes = panel_->Writes();
    return {writes.begin() + static_cast<long>(before), writes.end()};
  }

  // The queue is drained every 50 ms; wait until the loop is idle again and
  // everything it queued is on the screen.
  bool WaitIdleLoop(int timeoutMs = 20000) {
    const bool ok = WaitUntil(
        [this] { return window_->FMainThread && window_->FMainThread->Command() == kCmdIdle; }, timeoutMs);
    // What the command queued is on the screen once the queue is empty (the
    // window drains it every 50 ms, later on a busy machine).
    WaitUntil([this] { return window_->FOutArray->PendingCount() == 0; }, timeoutMs);
    Pump(150);
    return ok;
  }

  QTemporaryDir folder_;
  QString oldCwd_;
  std::unique_ptr<VirtualPanel> panel_;
  std::unique_ptr<TformMain> window_;
  std::unique_ptr<QTimer> modalDriver_;
  std::vector<std::string> messages_;
  std::vector<std::string> misses_;  // "page/control" of each control the window did not find
  int dialogsSeen_ = 0;
  bool panelStarted_ = false;
  int settingMs_ = 3000;
};
