#pragma once
// TUpdateThread: the update from a built-in image, run in place of the
// command loop on the same connection. It changes the update dialog only
// through synchronised calls; the resume state goes straight to the main
// window, which reads it only at the start of an update and at a connect.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/session/firmware_worker.h"

class TController;
class TSessionWindow;
class TUpdateDialogSteps;

class TUpdateThread : public TFirmwareWorker {
 public:
  TUpdateThread(TUpdateDialogSteps* dialog, TSessionWindow* window);
  ~TUpdateThread() override;

  // All before Start. `rows` are the image's checked data rows, `lineCount`
  // its lines with the version line, `key` its ImageKey.
  void SetImage(std::vector<std::vector<uint8_t>> rows, size_t lineCount, std::string key);
  void SetController(TController* controller) { FController = controller; }
  void SetStartTime(uint64_t monotonicMs) { FStartTime = monotonicMs; }
  void SetTimings(const TFirmwareUpdateTimings& timings) { FTimings = timings; }

 protected:
  void Execute() override;

 private:
  class TObserver;
  friend class TObserver;

  // The dialog steps, each a synchronised call; skipped once a stop is asked.
  void Ui(const std::function<void()>& step);
  void SetRunningState();
  void InitProgress();
  void StepProgress();
  void FillProgress();
  void ShowElapsed();
  void ShowRemainingStart();
  void ShowRemaining();
  void ShowStep(const std::string& text);  // lbError in black
  void DisableExit();
  void ShowSuccess();
  void ShowFinalState();
  void RestartWait();
  uint32_t ElapsedSeconds() const;

  TUpdateDialogSteps* FDialog;
  TSessionWindow* FWindow;
  TController* FController = nullptr;
  std::vector<std::vector<uint8_t>> FImage;
  size_t FLineCount = 0;
  std::string FKey;
  uint64_t FStartTime = 0;
  TFirmwareUpdateTimings FTimings;
  int FTotal = 0;  // progress parts, as the dialog's bar counts them
  int FDone = 0;
};
