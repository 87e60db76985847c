#include "config/feature_gates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "config/form_common.h"
#include "config/form_events.h"
#include "config/form_main.h"
#include "config/page_controls.h"

namespace {

void Apply(TformMain& Window, const TGateRow& Row, bool Holds) {
  for (TControlRef ref : Row.controls) {
    QWidget* w = ref(Window);
    if (!w) continue;
    switch (Row.effect) {
      case TGateEffect::Visible: w->setVisible(Holds); break;
      case TGateEffect::Enabled: w->setEnabled(Holds); break;
      case TGateEffect::HideWhenNot: if (!Holds) w->setVisible(false); break;
      case TGateEffect::ShowWhen: if (Holds) w->setVisible(true); break;
      case TGateEffect::None: break;
    }
  }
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
// its line format, its work mode and its analog choices.
void EventsLayout(TformMain& w, const TPanelIdentity& p, bool) {
  TformEvents* e = w.formEvents;
  if (!e) return;
  e->SetPanel(p);
  e->SetAnalogLayout(fw::kAnalogLayout3.Holds(p) ? 3 : fw::kAnalogLayout2.Holds(p) ? 2 : 1);
  e->ApplyLineLayout(p.newLine);
  e->UpdateInputLayout();
}

}  // namespace

const std::vector<TGateRow>& FeatureGateTable() {
  static const std::vector<TGateRow> rows = {
      // 1: the connected state of the window.
      {Always(), TGateEffect::None, {}, nullptr,
       [](TformMain& w, const TPanelIdentity&, bool) { w.SetConnectedState(); }},
      // 2: the second alarm phone.
      {fw::kFullEvents, TGateEffect::Visible, {KOR_CONTROL(formEvents, lbp2), KOR_CONTROL(formEvents, etPhone2)}},
      // 3: the Keys page.
      // 4, 5
      {fw::kRecordInterval, TGateEffect::Visible,
       {KOR_CONTROL(formCommon, lbPI), KOR_CONTROL(formCommon, etPI)}},
      {fw::kRouteSmoothing, TGateEffect::Visible,
       {KOR_CONTROL(formCommon, lsgl), KOR_CONTROL(formCommon, csgl)}},
      // 6: how alarms reach the two phones.
      {fw::kAlarmLogic, TGateEffect::Visible,
       {KOR_CONTROL(formEvents, cb1), KOR_CONTROL(formEvents, cb2), KOR_CONTROL(formEvents, Panel1)}},
      // 7: GPRS page.
      // 8: work mode 3.
      {fw::kWorkMode3, TGateEffect::Visible,
       {KOR_CONTROL(formEvents, lbrb3), KOR_CONTROL(formEvents, RadioButton3)}},
      // 9: Phones page; 10: GPRS page.
      // 11: work mode 3 checked on a panel without it.
      {fw::kWorkMode3, TGateEffect::None, {}, &Mode3FallBack},
      // 12: modem power saving (Common) and work mode 4.
      {fw::kModemPowerSaving, TGateEffect::Visible,
       {KOR_CONTROL(formCommon, lbmodff), KOR_CONTROL(formCommon, cbmodff), KOR_CONTROL(formCommon, lbSafemodon),
        KOR_CONTROL(formCommon, meSafemodon)}},
      {fw::kWorkMode4, TGateEffect::Visible,
       {KOR_CONTROL(formEvents, lbrb4), KOR_CONTROL(formEvents, RadioButton4)},
       &ModeFallBack<&TformEvents::RadioButton4>},
      // 13
      {fw::kGlonassModule, TGateEffect::Visible, {KOR_CONTROL(formCommon, RzGroupBox4)}},
      // 14: work mode 5 and its blocking by output 1.
      {fw::kWorkMode5, TGateEffect::Visible,
       {KOR_CONTROL(formEvents, lbrb5), KOR_CONTROL(formEvents, RadioButton5), KOR_CONTROL(formEvents, rgBlock)},
       &ModeFallBack<&TformEvents::RadioButton5>},
      // 15: identification time by input 6.
      {fw::kIdentTime, TGateEffect::Visible,
       {KOR_CONTROL(formEvents, lbIdentTime), KOR_CONTROL(formEvents, meIdentTime)}},
      // 16: analog input modes.
      {fw::kAnalogInputs, TGateEffect::Visible, {KOR_CONTROL(formEvents, RzGroupBox10)}},
      // 17, 18: GPRS page.
      // 19, 20: work modes 6 and 7.
      {fw::kWorkMode6, TGateEffect::Visible,
       {KOR_CONTROL(formEvents, RadioButton6), KOR_CONTROL(formEvents, lbrb6)},
       &ModeFallBack<&TformEvents::RadioButton6>},
      {fw::kWorkMode7, TGateEffect::Visible,
       {KOR_CONTROL(formEvents, lbrb7), KOR_CONTROL(formEvents, RadioButton7)},
       &ModeFallBack<&TformEvents::RadioButton7>},
      // 21: output 1 in the dispatcher link.
      {fw::kDispatcherOutput, TGateEffect::Visible, {KOR_CONTROL(formEvents, gbDisound)}},
      // 22 to 25: GPS page.
      // 26: key fobs of the radio module.
      {fw::kRtvModule, TGateEffect::Visible, {KOR_CONTROL(formEvents, RzGroupBox5)}, nullptr, &FobButtons},
      // 27: analog input layout (and the Events page laid out for the panel).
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
