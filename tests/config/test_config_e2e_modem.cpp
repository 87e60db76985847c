// Kortuner end to end over a GSM data call through the simulated modem.
#include <algorithm>

#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "kortuner_fixture.h"
#include "link/com_port_worker.h"
#include "link/shared_texts.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char* const kPhone = "89161234567";

}  // namespace

class ModemTest : public KortunerTest {
 protected:
  void SetUp() override {
    KortunerTest::SetUp();
    panel_->SetModemMode(true);
    panel_->SetModemEcho(false);
  }
  TConnectChoice Modem(bool waitRegistration = true) {
    TConnectChoice c;
    c.modem = true;
    c.phone = kPhone;
    c.waitRegistration = waitRegistration;
    return c;
  }
  // The lines starting with `prefix`.
  int CountPrefix(const std::string& prefix) const {
    int n = 0;
    for (const std::string& l : Lines()) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(ModemTest, RegistersDialsIdentifiesAndHangsUp) {
  panel_->SetRegistration(VirtualPanel::Registration::kRoaming, 2);
  CreateWindow();
  Connect(Modem());
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  WaitUntil([this] { return Panel(2) == "REV 07.502.146"; });  // the status bar comes by the window's queue
  Pump(150);
  EXPECT_EQ(panel_->DialledNumber(), kPhone);
  EXPECT_TRUE(panel_->CallConnected());
  EXPECT_EQ(Panel(1), kPhone);
  EXPECT_EQ(Panel(2), "REV 07.502.146");
  const std::vector<std::string> expected = {
      "ATZ", "AT", "AT", "AT", "AT+CREG?", "AT+CREG?", "AT+CREG?", "AT+CBST=7,0,1",
      std::string("ATD") + kPhone, "+v", "+v", "+imei", "+flagren", "+typepan", "+rtvfunc"};
  EXPECT_EQ(Lines(), expected);
  EXPECT_EQ(CountLines("CABLE CONNECT"), 0);

  const size_t before = LineCount();
  window_->tbtnDisconnect->trigger();
  EXPECT_TRUE(Idle());
  const auto after = Lines(before);
  EXPECT_NE(std::find(after.begin(), after.end(), "ATH"), after.end());
  EXPECT_NE(std::find(after.begin(), after.end(), "ATZ"), after.end());
  EXPECT_EQ(std::find(after.begin(), after.end(), "CABLE DISCONNECT"), after.end());
  EXPECT_FALSE(panel_->CallConnected());
  EXPECT_EQ(Panel(1), "");
}

TEST_F(ModemTest, WithoutTheRegistrationWaitDialsAtOnce) {
  panel_->SetRegistration(VirtualPanel::Registration::kNotRegistered);
  CreateWindow();
  Connect(Modem(false));
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  EXPECT_EQ(CountPrefix("AT+CREG"), 0);
  EXPECT_EQ(panel_->DialledNumber(), kPhone);
}

TEST_F(ModemTest, CancelWhileWaitingForTheNetworkDialsNothing) {
  panel_->SetRegistration(VirtualPanel::Registration::kNotRegistered);
  CreateWindow();
  Connect(Modem(), 400);
  EXPECT_TRUE(Idle());
  EXPECT_GE(CountPrefix("AT+CREG?"), 1);
  EXPECT_EQ(CountPrefix("ATD"), 0);
  // The modem is still put back in order: escape, hang up, reset (in command
  // mode the escape and the hang-up arrive as one line). The loop may still be
  // writing them when the window turns idle, so wait for the panel to hear them.
  ASSERT_TRUE(panel_->WaitForLine("+++ATH", std::chrono::seconds(5)));
  const auto heard = Lines();
  const size_t hangUp = std::find(heard.begin(), heard.end(), "+++ATH") - heard.begin();
  ASSERT_TRUE(panel_->WaitForLine("ATZ", std::chrono::seconds(5), hangUp + 1));
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "+++ATH");
  EXPECT_EQ(lines.back(), "ATZ");
  EXPECT_FALSE(Contains(MemoText(), SharedTexts().strstr26));  // a cancel is no error
}

// The window cancels the controller while the loop may already be ending the
// session; a cancel that lands once the hang-up has begun must not cut it off.
// Here it lands for sure: while the modem holds back its answer to the hang-up.
TEST_F(ModemTest, ACancelDuringTheHangUpLeavesItWhole) {
  CreateWindow();
  panel_->Start();
  panelStarted_ = true;
  panel_->AddFault(VirtualPanel::Fault::Delay("+++ATH", 600));
  TComPortWorker port(panel_->DevicePath(), 0, nullptr, true);
  port.Reopen();
  TModemWorker modem(&port, kPhone, false, nullptr, false);
  modem.AtTimeoutMs = 2000;
  TControllerTimings timings;
  timings.HangUpRtsMs = 20;
  TController controller(&modem, window_.get(), true, false, timings);

  std::thread loop([&] { controller.Disconnect(); });
  ASSERT_TRUE(panel_->WaitForLine("+++ATH", std::chrono::seconds(10)));
  controller.Cancel();  // the modem has not answered the hang-up yet
  loop.join();
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "+++ATH");
  EXPECT_EQ(lines.back(), "ATZ");
  EXPECT_TRUE(controller.FCancel.load());
}

// A call that never connects is cancelled; the modem then answers nothing,
// not even the hang-up, whose tries run out one by one (seconds, a minute
// with the product's time-outs). The window stays live all the while, with
// nothing in it that could start another action, and says what it waits for.
class SilentModemTest : public ModemTest {
 protected:
  void SetUp() override {
    ModemTest::SetUp();
    panel_->SetSilentAfterDial(true);
    CreateWindow();
  }
  // The session's end is under way: the hang-up has begun and the chain is not freed yet.
  bool HangingUp() const { return window_->FMainThread && CountPrefix("+++") > 0; }
  void CancelTheDial() {
    Connect(Modem(false), 5000, [this] { return CountPrefix("ATD") > 0; });
  }
  // Every word of the hang-up reached the modem, unanswered: ATH twice, ATZ three times.
  void ExpectTheWholeHangUp() {
    const auto lines = Lines();
    const auto escape = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("+++", 0) == 0; });
    ASSERT_NE(escape, lines.end());
    EXPECT_EQ(std::vector<std::string>(escape, lines.end()),
              (std::vector<std::string>{"+++ATH", "ATH", "ATZ", "ATZ", "ATZ"}));
  }
};

TEST_F(SilentModemTest, TheWindowStaysLiveWhileACancelledDialHangsUp) {
  bool lockedAndSaying = true;
  int clicks = 0;
  TTickWatch watch([this] { return HangingUp(); }, [&] {
    lockedAndSaying = lockedAndSaying && !window_->menuBar()->isEnabled() && !window_->ToolBar1->isEnabled() &&
                      !window_->PagePane->isEnabled() &&
                      window_->statusBar()->currentMessage() == QString::fromUtf8("Отключение: завершение GSM-вызова...");
    // What a click could still reach starts nothing.
    if (clicks++ < 3) {
      window_->tbtnConnect->trigger();
      window_->mnuConnect->trigger();
      window_->tbtnDisconnect->trigger();
      window_->tbtnReadAll->trigger();
    }
  });
  CancelTheDial();
  EXPECT_GE(watch.Ticks(), 10);
  EXPECT_TRUE(lockedAndSaying);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(dialogsSeen_, 1);  // no second connect
  ExpectTheWholeHangUp();
  EXPECT_TRUE(window_->menuBar()->isEnabled());
  EXPECT_TRUE(window_->ToolBar1->isEnabled());
  EXPECT_TRUE(window_->statusBar()->currentMessage().isEmpty());
}

TEST_F(SilentModemTest, ClosingTheWindowWhileTheHangUpRunsEndsCleanly) {
  bool closed = false;
  TTickWatch watch([&] { return HangingUp() && !closed; }, [&] {
    closed = true;
    window_->close();
  });
  CancelTheDial();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(Idle());
  ExpectTheWholeHangUp();
  window_.reset();  // writes current.ini, with nothing of the session left to end
}

TEST_F(ModemTest, ABusyLineIsAConnectionError) {
  panel_->SetDialResult("BUSY");
  CreateWindow();
  Connect(Modem(false), 8000, SplashShows(SharedTexts().strstr27));
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(WaitUntil([this] { return Contains(MemoText(), SharedTexts().strstr26 + " " + SharedTexts().strstr13); }));
  EXPECT_EQ(CountLines("+v"), 0);
}

TEST_F(ModemTest, ADroppedCallEndsTheSession) {
  CreateWindow();
  window_->FControllerTimings.KeepAliveMs = 300;
  Connect(Modem(false));
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  panel_->DropCall();  // "NO CARRIER" on the line
  ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
  EXPECT_EQ(Panel(1), "");
}
