/*
 * Holds the pages the main window creates, with a creator for each page type. The Events page has
 * its own read and write routines, which choose the full or old exchange from the panel's
 * identity.
 */
#include "config/page_registry.h"

#include "config/controller.h"
#include "config/form_common.h"
#include "config/form_events.h"

namespace {

template <typename Page>
TformIncl* Create(QWidget* owner) {
  return new Page(owner);
}

// The Events page is exchanged by its own routines, chosen by protocol family.
void ReadEvents(TController& c) {
  if (fw::kFullEvents.Holds(c.Identity())) c.ReadEventsPage();
  else c.ReadEventsPageOld();
}
void WriteEvents(TController& c) {
  if (fw::kFullEvents.Holds(c.Identity())) c.WriteEventsPage();
  else c.WriteEventsPageOld();
}

}  // namespace

const std::vector<TPageInfo>& PageTable() {
  // Built on first call and kept for the run. The Events entry leaves its condition empty and
  // gives its own routines in place of its rows.
  static const std::vector<TPageInfo> pages = {
      {"formCommon", 0, &TSharedTexts::strz1, &Create<TformCommon>, true, true, false},
      {"formEvents", 2, &TSharedTexts::strz4, &Create<TformEvents>, true, true, false, {}, &ReadEvents,
       &WriteEvents},
  };
  return pages;
}
