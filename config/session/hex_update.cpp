#include "config/session/hex_update.h"

#include <QString>
#include <chrono>
#include <thread>

#include "config/session/controller.h"
#include "config/session/session_window.h"
#include "link/shared_texts.h"
#include "platform/clock.h"

class THexUpdateThread::TObserver : public TBootObserver {
 public:
  explicit TObserver(THexUpdateThread& t) : t_(t) {}
  void Entered() override { t_.StepProgress(); }
  void EraseDone() override { t_.StepProgress(); }
  void EarlierBlock() override { t_.StepProgress(); }
  void BlockSent() override { t_.StepProgress(); }
  void ResumeChanged(const TFirmwareResume& r) override { t_.FWindow->SetFirmwareResume(r); }

 private:
  THexUpdateThread& t_;
};

THexUpdateThread::THexUpdateThread(TSessionWindow* window, TController* controller,
                                   std::vector<std::vector<uint8_t>> rows, std::string key, int progressTotal,
                                   const TFirmwareUpdateTimings& timings)
    : FWindow(window),
      FController(controller),
      FRows(std::move(rows)),
      FKey(std::move(key)),
      FTimings(timings),
      FTotal(progressTotal) {}

THexUpdateThread::~THexUpdateThread() { StopAndJoin(); }

void THexUpdateThread::StepProgress() {
  ++FDone;
  FWindow->PostProgress(FDone);
}

void THexUpdateThread::MemoLine(const std::string& text) {
  FWindow->PostMemo(QString::fromStdString(text), false);
}

void THexUpdateThread::Exchange() {
  FController->ClearAbort();  // the abort left by stopping the command loop
  TBootOptions options;
  options.logConfirm = true;
  options.logErase = false;
  options.eraseStopsOnBadLine = false;
  options.blockTries = 3;
  options.endTries = 3;
  options.padLastBlock = true;
  options.keepResume = FWindow->ResumeCapable();
  TFirmwareResume resume = FWindow->FirmwareResume();
  TObserver observer(*this);
  const TSharedTexts& t = SharedTexts();
  switch (RunBootExchange(FController->BootLink(), FRows, FKey, resume, options, observer, StopFlag())) {
    case TBootResult::kNotConfirmed: MemoLine(t.strer4); break;
    case TBootResult::kNotErased: MemoLine(t.strer3); break;
    case TBootResult::kBlockFailed:
    case TBootResult::kEndFailed: MemoLine(t.strer2); break;
    case TBootResult::kStopped: break;
    case TBootResult::kDone: {
      // The panel restarts into the new firmware.
      const uint64_t start = MonotonicMs();
      uint64_t lastStep = start;
      const uint64_t total = static_cast<uint64_t>(std::max(0, FTimings.RestartWaitMs));
      while (!StopRequested() && MonotonicMs() - start < total) {
        if (MonotonicMs() - lastStep >= static_cast<uint64_t>(std::max(1, FTimings.RestartStepMs))) {
          lastStep = MonotonicMs();
          StepProgress();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      FWindow->PostProgress(FTotal);
      break;
    }
  }
}

void THexUpdateThread::Execute() {
  std::string failure;
  try {
    if (!FRows.empty()) Exchange();
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "?";
  }
  // An update cut off (a lost line, a cell that is no hex pair) says first that
  // the firmware was not updated; the box then gives the cause.
  if (!failure.empty()) MemoLine(SharedTexts().strer2);
  // In every case the window's controls come back and the session ends; the
  // command loop has ended without its own disconnect.
  try {
    FController->EnableUI();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, FTimings.HexEndPauseMs)));
    FController->FDisconnectOnEnd.store(false);
    FController->Disconnect();
  } catch (...) {
    // Disconnect reports its own failures in the memo.
  }
  if (!failure.empty()) FWindow->PostMessage(QString::fromStdString(failure));
}
