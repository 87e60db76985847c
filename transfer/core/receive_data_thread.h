#pragma once
// The receive thread of the device session's port: wakes on arriving bytes and
// keeps them while the session collects a reply, drops them otherwise.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class ReceiveDataThread {
 public:
  explicit ReceiveDataThread(int fd);  // not started; Discard set
  ~ReceiveDataThread();                // stops and joins
  ReceiveDataThread(const ReceiveDataThread&) = delete;
  ReceiveDataThread& operator=(const ReceiveDataThread&) = delete;

  bool Start();  // false when the thread cannot be started
  void Stop();   // ends the thread promptly and joins it

  // The bytes kept so far (CP1251, as received); empties the store.
  std::string TakeData();
  void StartCollect() { discard_ = false; }
  void StopCollect() { discard_ = true; }

  // Blocks until bytes are kept, Interrupt() is called, or ms pass.
  void WaitData(int ms);
  void Interrupt();

  // The far end hung up or the line failed; nothing more will arrive.
  bool LineLost() const { return lineLost_; }

 private:
  void Execute();

  int fd_;
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> discard_{true};
  std::atomic<bool> lineLost_{false};
  std::mutex lock_;
  std::condition_variable arrived_;
  bool interrupted_ = false;
  std::string text_;
};
