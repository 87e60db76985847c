/*
 * Each method holds the mutex for its whole body, so a change of the depth and the action it
 * triggers happen together.
 */
#include "config/disable_nesting.h"

bool TDisableNesting::Disable(const std::function<void()>& Action) {
  std::lock_guard<std::mutex> guard(FLock);
  if (FDepth++ != 0) return false;
  if (Action) Action();
  return true;
}

bool TDisableNesting::Enable(const std::function<void()>& Action) {
  std::lock_guard<std::mutex> guard(FLock);
  // An Enable with the depth already at zero returns here, so the depth never goes below zero.
  if (FDepth == 0) return false;
  if (--FDepth != 0) return false;
  if (Action) Action();
  return true;
}

int TDisableNesting::Depth() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FDepth;
}

void TDisableNesting::Reset() {
  std::lock_guard<std::mutex> guard(FLock);
  FDepth = 0;
}
