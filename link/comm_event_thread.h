#pragma once
// Watches an open port's device and hands what happens to the port's
// DispatchEvents. It waits on the descriptor (and on its own wake-up pipe),
// never polls; it watches the input only while a handler wants it.
#include <atomic>
#include <cstdint>
#include <thread>

class TCustomComm;

class TCommEventThread {
 public:
  static constexpr uint32_t kEventMask = 0x1FFB;  // every event but deOutEmpty

  explicit TCommEventThread(TCustomComm* port);
  // Stops the thread and waits for it to end.
  ~TCommEventThread();
  // A handler was assigned or dropped: look again at what to watch.
  void Refresh();

 private:
  void Execute();
  void Deliver(uint32_t mask);
  void Wake(char why);

  TCustomComm* FComm;  // not owned
  int FStopPipe[2] = {-1, -1};
  std::atomic<bool> FStop{false};
  std::thread FThread;
};
