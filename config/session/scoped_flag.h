#pragma once
// A flag set for the length of a scope: set by the constructor, cleared by
// Release or, at the latest, by the destructor, so that an exception leaving
// the scope never leaves it set.
#include <functional>
#include <utility>

class TScopedFlag {
 public:
  // Set(true) now, Set(false) on release.
  explicit TScopedFlag(std::function<void(bool)> Set) : FSet(std::move(Set)) { FSet(true); }
  // A plain Boolean of the calling thread.
  explicit TScopedFlag(bool& Flag) : TScopedFlag([&Flag](bool on) { Flag = on; }) {}
  ~TScopedFlag() {
    try {
      Release();
    } catch (...) {
      // Released as far as it could be; a destructor does not throw.
    }
  }
  TScopedFlag(const TScopedFlag&) = delete;
  TScopedFlag& operator=(const TScopedFlag&) = delete;

  void Release() {
    if (FReleased) return;
    FReleased = true;
    FSet(false);
  }

 private:
  std::function<void(bool)> FSet;
  bool FReleased = false;
};
