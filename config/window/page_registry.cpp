/*
 * Holds the table of settings pages, built once on the first call of PageTable and shared after
 * that. Each row gives a form name, a tree node number, a TSharedTexts caption member, a factory
 * that makes the page widget, and three flags. The Events row adds read and write routines of its
 * own, and the Keys row adds a gate.
 */
#include "config/window/page_registry.h"

#include "config/session/controller.h"
#include "config/window/form_common.h"
#include "config/window/form_events.h"
#include "config/window/form_gps.h"
#include "config/window/form_history.h"
#include "config/window/form_flags.h"
#include "config/window/form_keys.h"
#include "config/window/form_gprs.h"
#include "config/window/form_phones.h"

namespace {

// One instantiation per page type turns each constructor into a plain function pointer that fits
// the table's factory field.
template <typename Page>
TformIncl* Create(QWidget* owner, TPageHost* host) {
  return new Page(owner, host);
}

// The Events page is exchanged by its own routines, chosen by protocol family.
void ReadEvents(TController& c) {
  // Whether the panel's identity satisfies fw::kFullEvents picks the full routine or the older
  // one, both when reading and when writing.
  if (fw::kFullEvents.Holds(c.Identity())) c.ReadEventsPage();
  else c.ReadEventsPageOld();
}
void WriteEvents(TController& c) {
  if (fw::kFullEvents.Holds(c.Identity())) c.WriteEventsPage();
  else c.WriteEventsPageOld();
}

}  // namespace

const std::vector<TPageInfo>& PageTable() {
  // Rows are in creation order, which differs from the tree order of kTreeOrder. The GPS row (node
  // 7) is created second but is shown after GPRS (node 1).
  static const std::vector<TPageInfo> pages = {
      {"formCommon", 0, &TSharedTexts::strz1, &Create<TformCommon>, true, true, false},
      {"formGPS", 7, &TSharedTexts::strz3, &Create<TformGPS>, true, true, false},
      {"formGPRS", 1, &TSharedTexts::strz2, &Create<TformGPRS>, true, true, false},
      {"formEvents", 2, &TSharedTexts::strz4, &Create<TformEvents>, true, true, false, {}, &ReadEvents,
       &WriteEvents},
      {"formFlags", 3, &TSharedTexts::strz5, &Create<TformFlags>, true, false, false},
      {"formHistory", 4, &TSharedTexts::strz6, &Create<TformHistory>, true, false, false},
      {"formPhones", 5, &TSharedTexts::strz7, &Create<TformPhones>, true, true, false},
      {"formKeys", 6, &TSharedTexts::strz8, &Create<TformKeys>, true, true, true, fw::kTouchMemoryKeys},
  };
  return pages;
}
