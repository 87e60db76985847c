/*
 * Holds the active interface language in one atomic integer and the change listeners in a
 * mutex-guarded list of id and callback pairs. SetActiveLanguage stores a new value. Only when it
 * differs from the old one does it copy the list under the lock and run the copies after releasing
 * it, so a listener can add or remove listeners without deadlock.
 */
#include "platform/language.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::atomic<int> g_active{static_cast<int>(TLanguage::Russian)};

struct TListeners {
  std::mutex Lock;
  TLanguageListenerId NextId = 1;
  std::vector<std::pair<TLanguageListenerId, TLanguageListener>> Items;
};

TListeners& Listeners() {
  static TListeners listeners;
  return listeners;
}

}  // namespace

TLanguage ActiveLanguage() {
  return static_cast<TLanguage>(g_active.load(std::memory_order_acquire));
}

void SetActiveLanguage(TLanguage Lang) {
  const int value = static_cast<int>(Lang);
  // Out-of-range values are dropped: a cast 5 leaves the language as it was and runs no listener.
  if (value < 0 || value >= kLanguageCount) return;
  // exchange returns the old value, so setting the language already active runs nothing.
  if (g_active.exchange(value, std::memory_order_acq_rel) == value) return;
  // Run a copy, so that a listener may add or remove listeners.
  std::vector<std::pair<TLanguageListenerId, TLanguageListener>> items;
  {
    std::lock_guard<std::mutex> guard(Listeners().Lock);
    items = Listeners().Items;
  }
  for (auto& item : items) item.second(Lang);
}

int LanguageNumber(TLanguage Lang) { return Lang == TLanguage::English ? 2 : 1; }

TLanguage LanguageFromNumber(int Number) {
  return Number == 2 ? TLanguage::English : TLanguage::Russian;
}

TLanguageListenerId AddLanguageListener(TLanguageListener Listener) {
  std::lock_guard<std::mutex> guard(Listeners().Lock);
  const TLanguageListenerId id = Listeners().NextId++;
  Listeners().Items.emplace_back(id, std::move(Listener));
  return id;
}

void RemoveLanguageListener(TLanguageListenerId Id) {
  std::lock_guard<std::mutex> guard(Listeners().Lock);
  auto& items = Listeners().Items;
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->first == Id) {
      items.erase(it);
      return;
    }
  }
}
