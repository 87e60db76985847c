/*
 * Runs the update from a built-in image on a worker thread and mirrors its course in the update
 * dialog. Execute marks the dialog running, sets up the progress bar and times, then hands the
 * controller's boot link, the image and the window's resume state to RunBootExchange. TObserver
 * turns each exchange event into progress steps, elapsed and remaining times and step texts, and
 * forwards resume changes to the window. Every dialog change goes through Ui, a blocking
 * UiSync::Call skipped once a stop is asked; after a completed exchange the thread waits out the
 * panel's restart before showing success.
 */
#include "config/session/update_thread.h"

#include <QString>
#include <chrono>
#include <cmath>
#include <thread>

#include "config/session/controller.h"
#include "config/session/session_window.h"
#include "config/session/ui_sync.h"
#include "link/helpers.h"
#include "link/shared_texts.h"
#include "platform/clock.h"

// The exchange's steps as the dialog shows them.
class TUpdateThread::TObserver : public TBootObserver {
 public:
  explicit TObserver(TUpdateThread& t) : t_(t) {}
  void Entered() override {
    t_.StepProgress();
    t_.ShowElapsed();
    t_.ShowRemaining();
  }
  void ConfirmTried() override { t_.ShowElapsed(); }
  void Erasing() override {
    t_.ShowStep(SharedTexts().strstr6);
    t_.StepProgress();
  }
  void EraseDone() override {
    t_.ShowElapsed();
    t_.ShowRemaining();
    t_.StepProgress();
    t_.ShowRemaining();
  }
  void EarlierBlock() override {
    t_.StepProgress();
    t_.ShowRemaining();
  }
  void Loading() override { t_.ShowStep(SharedTexts().strstr8); }
  void BlockTried() override { t_.ShowElapsed(); }
  void BlockSent() override {
    t_.StepProgress();
    t_.ShowRemaining();
  }
  void ResumeChanged(const TFirmwareResume& r) override { t_.FWindow->SetFirmwareResume(r); }
  void Ending() override { t_.DisableExit(); }
  void EndTrying() override { t_.ShowStep(SharedTexts().strstr9); }
  void EndTried() override { t_.ShowElapsed(); }

 private:
  TUpdateThread& t_;
};

TUpdateThread::TUpdateThread(TUpdateDialogSteps* dialog, TSessionWindow* window)
    : FDialog(dialog), FWindow(window) {}

TUpdateThread::~TUpdateThread() { StopAndJoin(); }

void TUpdateThread::SetImage(std::vector<std::vector<uint8_t>> rows, size_t lineCount, std::string key) {
  FImage = std::move(rows);
  FLineCount = lineCount;
  FKey = std::move(key);
}

// Once a stop is asked the step is skipped entirely, so a stopping thread no longer blocks on the
// window's thread.
void TUpdateThread::Ui(const std::function<void()>& step) {
  if (!StopRequested()) UiSync::Call(step);
}

uint32_t TUpdateThread::ElapsedSeconds() const {
  return static_cast<uint32_t>((MonotonicMs() - FStartTime) / 1000);
}

void TUpdateThread::SetRunningState() {
  Ui([this] { FDialog->SetRunning(); });
}

void TUpdateThread::InitProgress() {
  // Bar length from the image's line count: with 801 lines, (801 − 1) / 8 + 104 = 204 parts.
  FTotal = static_cast<int>((FLineCount - 1) / 8 + 104);
  Ui([this] { FDialog->SetProgressMaximum(FTotal); });
}

void TUpdateThread::StepProgress() {
  ++FDone;
  // The count is captured by value so the dialog sees this step's count; it is capped at FTotal
  // because the restart wait may step past it.
  Ui([this, done = FDone] { FDialog->SetProgress(std::min(done, FTotal)); });
}

void TUpdateThread::FillProgress() {
  FDone = FTotal;
  Ui([this] { FDialog->SetProgress(FTotal); });
}

void TUpdateThread::ShowElapsed() {
  const QString text = QString::fromStdString(SecondsToText(ElapsedSeconds()));
  Ui([this, text] { FDialog->ShowElapsed(text); });
}

void TUpdateThread::ShowRemainingStart() {
  const QString text = QString::fromStdString(SecondsToText(ElapsedSeconds()));
  Ui([this, text] { FDialog->ShowRemaining(text); });
}

void TUpdateThread::ShowRemaining() {
  // Before the first step the remaining time stays as ShowRemainingStart set it, and no division
  // by zero occurs.
  if (FDone <= 0) return;
  const double elapsed = static_cast<double>(MonotonicMs() - FStartTime) / 1000.0;
  // Average time per part times parts left: 30 s after 50 of 204 parts gives 30 / 50 × 154 = 92.4,
  // shown as 92 s; past the total it shows 0.
  const double left = std::round(elapsed / FDone * std::max(0, FTotal - FDone));
  const QString text = QString::fromStdString(SecondsToText(static_cast<uint32_t>(left)));
  Ui([this, text] { FDialog->ShowRemaining(text); });
}

void TUpdateThread::ShowStep(const std::string& text) {
  const QString t = QString::fromStdString(text);
  Ui([this, t] { FDialog->ShowStep(t); });
}

void TUpdateThread::DisableExit() {
  Ui([this] { FDialog->DisableExit(); });
}

void TUpdateThread::ShowSuccess() {
  Ui([this] { FDialog->ShowSuccess(); });
}

void TUpdateThread::ShowFinalState() {
  Ui([this] { FDialog->ShowFailure(); });
}

// The panel restarts into its new firmware: one progress part, the elapsed and
// the remaining time at each step.
void TUpdateThread::RestartWait() {
  const uint64_t start = MonotonicMs();
  uint64_t lastStep = start;
  // With RestartWaitMs 5000 and RestartStepMs 1000 the loop steps about once a second, four times
  // before it ends.
  const uint64_t total = static_cast<uint64_t>(std::max(0, FTimings.RestartWaitMs));
  const uint64_t step = static_cast<uint64_t>(std::max(1, FTimings.RestartStepMs));
  while (!StopRequested()) {
    const uint64_t now = MonotonicMs();
    if (now - start >= total) break;
    if (now - lastStep >= step) {
      lastStep = now;
      StepProgress();
      ShowElapsed();
      ShowRemaining();
    }
    // Sleeps at most 10 ms and never past the end of the wait, so a stop is noticed within that
    // time.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint64_t>(10, total - (now - start))));
  }
}

void TUpdateThread::Execute() {
  if (StopRequested() || !FController) return;
  SetRunningState();
  try {
    FController->ClearAbort();  // the abort left by stopping the command loop
    InitProgress();
    ShowElapsed();
    ShowRemainingStart();
    ShowStep(SharedTexts().strstr7);
    // Read before the exchange and passed in; ResumeChanged stores each change of it in the window
    // at once.
    TFirmwareResume resume = FWindow->FirmwareResume();
    FWindow->SetResumeCapable(true);
    TBootOptions options;  // the built-in update's tries and logging
    TObserver observer(*this);
    const TBootResult result =
        RunBootExchange(FController->BootLink(), FImage, FKey, resume, options, observer, StopFlag());
    // A stop during the exchange skips the restart wait and success even when the exchange reports
    // done.
    if (result == TBootResult::kDone && !StopRequested()) {
      RestartWait();
      FillProgress();
      ShowElapsed();
      ShowRemaining();
      ShowSuccess();
    }
  } catch (...) {
    // Marking running again makes the ShowFinalState below report the failure.
    SetRunningState();  // an exchange that raised ends as failed
  }
  // Reached on every path past the first check; the dialog's ShowFailure acts only while it is
  // still marked running.
  ShowFinalState();
}
