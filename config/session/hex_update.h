#pragma once
// THexUpdateThread: the update from a HEX file (menu item N4). The same
// boot-loader exchange as the built-in update, with the file's tries and
// logging, the main window's progress bar and memo lines; afterwards the
// window's controls come back and the session always ends (the user connects
// again). With no image (an empty path) only that end runs.
#include <cstdint>
#include <string>
#include <vector>

#include "config/session/firmware_worker.h"

class TController;
class TSessionWindow;

class THexUpdateThread : public TFirmwareWorker {
 public:
  // `rows` empty: nothing is sent, the session just ends. `progressTotal` is
  // the main window's progress bar maximum.
  THexUpdateThread(TSessionWindow* window, TController* controller, std::vector<std::vector<uint8_t>> rows,
                   std::string key, int progressTotal, const TFirmwareUpdateTimings& timings);
  ~THexUpdateThread() override;

 protected:
  void Execute() override;

 private:
  class TObserver;
  friend class TObserver;
  void Exchange();
  void StepProgress();
  void MemoLine(const std::string& text);  // as it stands, without a time stamp

  TSessionWindow* FWindow;
  TController* FController;
  std::vector<std::vector<uint8_t>> FRows;
  std::string FKey;
  TFirmwareUpdateTimings FTimings;
  int FTotal;
  int FDone = 0;
};
