/*
 * Counts nested Disable and Enable calls under one mutex and queues the action of each outermost
 * change. RunQueued runs the queue with the lock released around each action. A thread that finds
 * another already running actions leaves its action for that thread.
 */
#include "config/session/disable_nesting.h"

bool TDisableNesting::Disable(const std::function<void()>& Action) {
  std::unique_lock<std::mutex> lock(FLock);
  // The post-increment tests the old depth, so only the step from 0 to 1 queues an action; inner
  // calls still count.
  if (FDepth++ != 0) return false;
  if (Action) FQueued.push_back(Action);
  RunQueued(lock);
  return true;
}

bool TDisableNesting::Enable(const std::function<void()>& Action) {
  std::unique_lock<std::mutex> lock(FLock);
  // Checked before the decrement so that an unmatched Enable leaves the depth at 0 rather than
  // below it.
  if (FDepth == 0) return false;
  if (--FDepth != 0) return false;
  if (Action) FQueued.push_back(Action);
  RunQueued(lock);
  return true;
}

void TDisableNesting::RunQueued(std::unique_lock<std::mutex>& Lock) {
  if (FRunning) return;  // the thread running actions takes this one too
  FRunning = true;
  std::exception_ptr error;
  while (!FQueued.empty()) {
    std::function<void()> action = std::move(FQueued.front());
    FQueued.pop_front();
    Lock.unlock();
    try {
      action();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
    Lock.lock();
  }
  FRunning = false;
  if (error) std::rethrow_exception(error);
}

int TDisableNesting::Depth() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FDepth;
}

void TDisableNesting::Reset() {
  std::lock_guard<std::mutex> guard(FLock);
  FDepth = 0;
}
