#pragma once
// A thread that does a firmware update's work with the panel in place of the
// command loop: the update from the built-in images (TUpdateThread), the
// update from a HEX file (THexUpdateThread), and the session's last words
// after an update.
//
// The window owns it like the command-loop thread and waits for it before the
// controller and the transport go. A stop request is honoured between two
// exchanges with the panel (a block boundary at the latest); the exchange in
// progress runs to its reply or its time-out, so that the resume state always
// matches what the panel has acknowledged.
#include <atomic>
#include <functional>
#include <thread>

// Pauses of the firmware updates; tests and benchmarks shorten them.
struct TFirmwareUpdateTimings {
  int RestartWaitMs = 15000;  // after the end command: the panel restarts
  int RestartStepMs = 150;    // one progress part per step of the restart wait
  int HexEndPauseMs = 100;    // HEX update: pause before the session ends
};

class TFirmwareWorker {
 public:
  // `job` runs on the thread when the class has no Execute of its own.
  explicit TFirmwareWorker(std::function<void(TFirmwareWorker&)> job = {});
  // Asks for a stop and waits (serving synchronised calls only).
  virtual ~TFirmwareWorker();
  TFirmwareWorker(const TFirmwareWorker&) = delete;
  TFirmwareWorker& operator=(const TFirmwareWorker&) = delete;

  void Start();
  // Any thread: stop at the next boundary between two exchanges.
  void Stop() { FStop.store(true); }
  bool StopRequested() const { return FStop.load(); }
  const std::atomic<bool>& StopFlag() const { return FStop; }
  bool Started() const { return FThread.joinable(); }
  bool Finished() const { return FFinished.load(); }
  // Window's thread: waits for the end, serving the thread's synchronised
  // calls and, with serveEvents, every window event (the window stays live).
  void WaitFor(bool serveEvents = true);

 protected:
  virtual void Execute();
  // For the destructors of derived classes: their Execute must have ended
  // before their members go.
  void StopAndJoin();

 private:
  std::function<void(TFirmwareWorker&)> FJob;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FFinished{false};
  std::thread FThread;
};
