/*
 * Runs the update from a built-in image on a worker thread and drives the update dialog's widgets
 * and state directly, each change made on the window's thread through Ui, a blocking UiSync::Call
 * skipped once a stop is asked. Execute sets the dialog's FState to kRunning, sets up the progress
 * bar and times, then runs RunBootExchange over the controller's boot link with the image and the
 * window's resume state. TObserver maps exchange events to progress steps, times and step texts,
 * and writes resume changes to the window. Success sets FState to kDone, so the final
 * ShowFinalState changes nothing; any other ending leaves kRunning and shows the failure.
 */
#include "config/update_thread.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <cmath>
#include <thread>

#include "config/controller.h"
#include "config/form_main.h"
#include "config/form_update_ins.h"
#include "config/ui_sync.h"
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

TUpdateThread::TUpdateThread(TformUpdateIns* dialog, TformMain* window) : FDialog(dialog), FWindow(window) {}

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
  // FState is what ShowFinalState tests: kRunning means an update that has not reported success.
  Ui([this] { FDialog->FState = TformUpdateIns::kRunning; });
}

void TUpdateThread::InitProgress() {
  // Bar length from the image's line count: with 801 lines, (801 − 1) / 8 + 104 = 204 parts.
  FTotal = static_cast<int>((FLineCount - 1) / 8 + 104);
  Ui([this] { FDialog->RzProgressBar1->setMaximum(FTotal); });
}

void TUpdateThread::StepProgress() {
  ++FDone;
  // The count is captured by value so the bar shows this step's count, capped at FTotal because
  // the restart wait may step past it.
  Ui([this, done = FDone] { FDialog->RzProgressBar1->setValue(std::min(done, FTotal)); });
}

void TUpdateThread::FillProgress() {
  FDone = FTotal;
  Ui([this] { FDialog->RzProgressBar1->setValue(FTotal); });
}

void TUpdateThread::ShowElapsed() {
  const QString text = QString::fromStdString(SecondsToText(ElapsedSeconds()));
  Ui([this, text] { FDialog->lbTimeAfter->setText(text); });
}

void TUpdateThread::ShowRemainingStart() {
  const QString text = QString::fromStdString(SecondsToText(ElapsedSeconds()));
  Ui([this, text] { FDialog->lbTimeLost->setText(text); });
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
  Ui([this, text] { FDialog->lbTimeLost->setText(text); });
}

void TUpdateThread::ShowStep(const std::string& text) {
  const QString t = QString::fromStdString(text);
  // Step texts go to the dialog's message line in black; success later uses dark green and failure
  // red.
  Ui([this, t] { FDialog->ShowError(t, Qt::black); });
}

void TUpdateThread::DisableExit() {
  Ui([this] { FDialog->btnExit->setEnabled(false); });
}

void TUpdateThread::ShowSuccess() {
  Ui([this] {
    TformUpdateIns* d = FDialog;
    // kDone stops the following ShowFinalState from overwriting the success message.
    d->FState = TformUpdateIns::kDone;
    d->btnUpdateVer->setEnabled(false);
    // The status bar's third panel and the old-version label take the new version's name, and the
    // new-version label is hidden.
    FWindow->StatusBar1Panels[2]->setText(d->lbNewName->text());
    d->lbOldName->setText(d->lbNewName->text());
    d->Label1->hide();
    d->lbNewName->hide();
    d->btnExit->setText(QString::fromStdString(SharedTexts().strstr10));
    d->btnExit->setEnabled(true);
    d->ShowError(QString::fromStdString(SharedTexts().strstr11), Qt::darkGreen);
  });
}

void TUpdateThread::ShowFinalState() {
  Ui([this] {
    TformUpdateIns* d = FDialog;
    // Any state but kRunning, such as kDone after success, is left as it is.
    if (d->FState != TformUpdateIns::kRunning) return;
    d->ShowError(QString::fromStdString(SharedTexts().strstr5), Qt::red);
    d->btnUpdateVer->setEnabled(false);
    d->btnExit->setEnabled(true);
  });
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
    // Atomic store, since the window reads the flag from its own thread while this one runs.
    FWindow->FResumeCapable.store(true);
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
  // Reached on every path past the first check; shows the failure unless ShowSuccess set kDone.
  ShowFinalState();
}
