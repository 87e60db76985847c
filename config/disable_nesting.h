#pragma once
// Nesting of "disable the window's controls" / "enable them again".
//
// A command that locks the window may call another that locks it too (Read all
// runs page reads that each lock and unlock). Only the outermost Disable acts and
// only the matching outermost Enable undoes it, so an inner Enable never unlocks
// the window in the middle of the outer command. The action runs under the
// counter's lock, so disables and enables from two threads are queued in the
// order of the counter's changes; so an action must not wait for another thread
// that may itself call Disable or Enable on the same object. An Enable without a
// Disable does nothing.
#include <functional>
#include <mutex>

class TDisableNesting {
 public:
  // Runs Action when this call takes the depth from 0 to 1; returns whether it ran.
  bool Disable(const std::function<void()>& Action);
  // Runs Action when this call takes the depth from 1 to 0; returns whether it ran.
  bool Enable(const std::function<void()>& Action);
  int Depth() const;
  // Forgets every pending Disable (for example when a session ends mid-command).
  void Reset();

 private:
  mutable std::mutex FLock;
  int FDepth = 0;
};
