#pragma once
// TMainThread: the command loop of one connection. Runs the controller's
// connect sequence, then serves the one-byte command codes that the window
// sets, in the order they were given, sending the idle keep-alive only while
// none is pending, and runs the controller's disconnect when it ends for
// whatever reason.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <functional>
#include <thread>

class TController;
class TformIncl;

// Command codes the window hands to the loop.
enum : uint8_t {
  kCmdIdle = 0,
  kCmdReadPage = 3,
  kCmdWritePage = 4,
  kCmdReadAll = 5,
  kCmdWriteAll = 6,
  kCmdClearHistory = 17,
  kCmdSyncReadPoint = 18,
  kCmdApplyOutputs = 23,
  kCmdStartFobLearning = 24,
  kCmdEndFobLearning = 25,
  kCmdDeleteFobs = 26,
  kCmdResetFlags = 29,
  kCmdHistoryNewer = 32,
  kCmdHistoryOlder = 33,
  kCmdPresentedKey = 35,
  kCmdGpsPacket = 36,
  kCmdGpsAccess = 37,
  kCmdFirmwareCheck = 38,
};

class TMainThread {
 public:
  // Created suspended; Start runs it.
  explicit TMainThread(TController* controller);
  // Stops the loop (when still running) and waits for it, serving its
  // synchronised calls.
  ~TMainThread();
  TMainThread(const TMainThread&) = delete;
  TMainThread& operator=(const TMainThread&) = delete;

  void Start();
  // Queues the code and wakes the loop, so a command never waits for a pause
  // to end. A code given while another command runs is run after it (and after
  // those given before it), never lost. `page` (read and write page) is the
  // page the command acts on, handed to the controller when the command starts,
  // so a command that waits does not change the page of the one running.
  void SetCommand(uint8_t code, TformIncl* page = nullptr);
  // The code running or, when none runs, the next one pending; kCmdIdle when
  // the loop has nothing to do.
  uint8_t Command() const;
  // Cancels the controller (which aborts the modem worker) and asks the loop to end.
  void Stop();
  bool Terminated() const { return FTerminated.load(); }
  // True once Execute has returned (the disconnect has run).
  bool Finished() const { return FFinished.load(); }
  // Window's thread: waits for the thread to end, serving its synchronised
  // calls and, with serveEvents, every window event (the window stays live).
  void WaitFor(bool serveEvents = false);

  // Runs on the window's thread after the thread has finished (queued), so the
  // window can tear a session down that ended by itself.
  std::function<void()> OnFinished;

 private:
  void Execute();
  // Runs a listed command's routine; false for a code that is not listed.
  bool RunCommand(uint8_t code);
  // Command 38: the update dialog's state back to idle, then the dialog shown
  // when a built-in image is newer than the panel's firmware (window's thread).
  void CheckFirmwareUpdate();
  // Sleeps, or less when a command is set or the loop is stopped meanwhile.
  void SleepMs(int ms);
  void Wake();

  // Takes the next pending code as the running one (kCmdIdle: none pending).
  uint8_t TakeCommand();

  struct TPending {
    uint8_t code;
    TformIncl* page;
  };

  TController* FController;
  mutable std::mutex FCommandMutex;
  uint8_t FCommand = 0;             // under FCommandMutex: the code running
  std::deque<TPending> FPending;    // under FCommandMutex: codes given, oldest first
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::mutex FWakeMutex;
  std::condition_variable FWakeup;
  uint64_t FCommandsSet = 0;  // under FWakeMutex: counts SetCommand calls
  std::thread FThread;
};
