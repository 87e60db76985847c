#include "config/window/feature_gates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "config/window/form_common.h"
#include "config/window/form_events.h"
#include "config/window/form_gprs.h"
#include "config/window/form_gps.h"
#include "config/window/form_keys.h"
#include "config/window/form_phones.h"
#include "config/window/form_main.h"
#include "config/window/page_controls.h"

namespace {

void Apply(TformMain& Window, const TGateRow& Row, bool Holds) {
  for (TControlRef ref : Row.controls)
    if (QWidget* w = ref(Window)) ApplyGateEffect(w, Row.effect, Holds);
}

// Work-mode fall-back: a work mode the firmware does not offer hands its check
// to mode 1 before its button is hidden; only a button that is checked and
// still visible does, so one that was hidden already keeps its check.
template <QRadioButton* TformEvents::*Button>
void ModeFallBack(TformMain& w, const TPanelIdentity&, bool holds) {
  TformEvents* e = w.formEvents;
  if (holds || !e) return;
  QRadioButton* b = e->*Button;
  if (b->isChecked() && !b->isHidden()) SetRadioChecked(e->RadioButton1, true);
}

// Mode 3 falls back whenever it is checked.
void Mode3FallBack(TformMain& w, const TPanelIdentity&, bool holds) {
  TformEvents* e = w.formEvents;
  if (!holds && e && e->RadioButton3->isChecked()) SetRadioChecked(e->RadioButton1, true);
}

// The key-fob buttons come with the radio module's group, when a fob input is chosen.
void FobButtons(TformMain& w, const TPanelIdentity&, bool holds) {
  TformEvents* e = w.formEvents;
  if (!e) return;
  const bool shown = holds && e->cbGenTr->currentIndex() != 0;
  e->btnAdd->setVisible(shown);
  e->btnDel->setVisible(shown);
}

// The analog layout of the firmware, then the page laid out for this panel:
// its line format, its work mode and its analog choices. The new-line layout
// checks mode 1, so it is the page's on screen only (a page off the screen
// gets it when shown): a new-line panel connected meanwhile leaves the
// values the page holds for the next panel.
void EventsLayout(TformMain& w, const TPanelIdentity& p, bool) {
  TformEvents* e = w.formEvents;
  if (!e) return;
  e->SetPanel(p);
  e->SetAnalogLayout(fw::kAnalogLayout3.Holds(p) ? 3 : fw::kAnalogLayout2.Holds(p) ? 2 : 1);
  if (!p.newLine || !e->isHidden()) e->ApplyLineLayout(p.newLine);
  e->UpdateInputLayout();
}

// Every page's fields and groups, each shown, hidden or enabled by its own row's condition.
void PageConditions(TformMain& w, const TPanelIdentity& p, bool) {
  for (const TformMain::TPage& page : w.Pages()) ApplyFieldConditions(page.page->Gated(), p);
}

}  // namespace

const std::vector<TGateRow>& FeatureGateTable() {
  static const std::vector<TGateRow> rows = {
      // The connected state of the window.
      {Always(), TGateEffect::None, {}, nullptr,
       [](TformMain& w, const TPanelIdentity&, bool) { w.SetConnectedState(); }},
      // The Touch Memory keys page is for family 103 on. Pages off the screen
      // are hidden anyway, so the page only leaves the screen when it is shown
      // for an older panel (the first page takes its place); its tree node
      // still shows it.
      {fw::kTouchMemoryKeys, TGateEffect::None, {[](TformMain& w) -> QWidget* { return w.formKeys; }}, nullptr,
       [](TformMain& w, const TPanelIdentity&, bool holds) {
         if (holds || !w.formKeys || w.formKeys->isHidden()) return;
         w.formKeys->hide();
         w.ShowPage(w.FirstPage());
       }},
      // The work-mode fall-backs, each before the pages' own conditions hide its button.
      {fw::kWorkMode3, TGateEffect::None, {}, &Mode3FallBack},
      {fw::kWorkMode4, TGateEffect::None, {}, &ModeFallBack<&TformEvents::RadioButton4>},
      {fw::kWorkMode5, TGateEffect::None, {}, &ModeFallBack<&TformEvents::RadioButton5>},
      // The alternative server's address takes 30 characters where the DNS
      // servers exist, 15 (and is cut to them) on older panels.
      {fw::kDnsServers, TGateEffect::None, {}, nullptr,
       [](TformMain& w, const TPanelIdentity&, bool holds) {
         if (w.formGPRS) w.formGPRS->SetAlternativeIpLimit(holds);
       }},
      {fw::kWorkMode6, TGateEffect::None, {}, &ModeFallBack<&TformEvents::RadioButton6>},
      {fw::kWorkMode7, TGateEffect::None, {}, &ModeFallBack<&TformEvents::RadioButton7>},
      // Every field and group of the pages, by its own row's condition.
      {Always(), TGateEffect::None, {}, nullptr, &PageConditions},
      // The time-source box: as the setting SourceTimeVisible says, hidden for older panels.
      {fw::kTimeSource, TGateEffect::None, {KOR_CONTROL(formGPS, lbTsource), KOR_CONTROL(formGPS, cbTsource)},
       nullptr,
       [](TformMain& w, const TPanelIdentity&, bool holds) {
         if (w.formGPS) w.formGPS->ShowTimeSource(holds && w.formGPS->FSourceTimeVisible);
       }},
      {fw::kTimeSourceShown, TGateEffect::ShowWhen,
       {KOR_CONTROL(formGPS, lbTsource), KOR_CONTROL(formGPS, cbTsource)}},
      // Key fobs of the radio module (its group box goes by its own row).
      {fw::kRtvModule, TGateEffect::None, {}, nullptr, &FobButtons},
      // The analog input layout, and the Events page laid out for the panel.
      {Always(), TGateEffect::None, {}, nullptr, &EventsLayout},
  };
  return rows;
}

void ApplyFeatureGateTable(TformMain& Window, const TPanelIdentity& Panel) {
  for (const TGateRow& row : FeatureGateTable()) {
    const bool holds = row.when.Holds(Panel);
    if (row.before) row.before(Window, Panel, holds);
    Apply(Window, row, holds);
    if (row.after) row.after(Window, Panel, holds);
  }
}
