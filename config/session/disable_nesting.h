#pragma once
// Nesting of "disable the window's controls" / "enable them again".
//
// A command that locks the window may call another that locks it too (Read all
// runs page reads that each lock and unlock). Only the outermost Disable acts and
// only the matching outermost Enable undoes it, so an inner Enable never unlocks
// the window in the middle of the outer command. An Enable without a Disable does
// nothing.
//
// The actions run in the order of the counter's changes, one at a time, and never
// under the counter's lock: an action may wait for another thread (the window's
// thread serving a synchronised call) even while that thread calls Disable or
// Enable on the same object. When another thread is running actions at that
// moment, the new action is handed to it and the call returns at once; the
// action then runs on that thread, right after the ones before it.
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

class TDisableNesting {
 public:
  // Runs Action when this call takes the depth from 0 to 1; returns whether it
  // did (the action ran, or was handed to the thread running actions).
  bool Disable(const std::function<void()>& Action);
  // Runs Action when this call takes the depth from 1 to 0; returns whether it did.
  bool Enable(const std::function<void()>& Action);
  int Depth() const;
  // Forgets every pending Disable (for example when a session ends mid-command).
  void Reset();

 private:
  // Lock held on entry and on return; runs the queued actions unless another
  // thread already does. The first exception of an action run here is rethrown
  // after the queue is empty.
  void RunQueued(std::unique_lock<std::mutex>& Lock);

  mutable std::mutex FLock;
  int FDepth = 0;
  std::deque<std::function<void()>> FQueued;
  bool FRunning = false;
};
