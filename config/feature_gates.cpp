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
#include "config/form_gprs.h"
#include "config/form_gps.h"
#include "config/form_keys.h"
#include "config/form_phones.h"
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
      // The connected state of the window.
      {Always(), TGateEffect::None, {}, nullptr,
       [](TformMain& w, const TPanelIdentity&, bool) { w.SetConnectedState(); }},
      // The second alarm phone: only the full events exchange reads and writes it.
      {fw::kFullEvents, TGateEffect::Visible, {KOR_CONTROL(formEvents, lbp2), KOR_CONTROL(formEvents, etPhone2)}},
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
      {fw::kRecordInterval, TGateEffect::Visible,
       {KOR_CONTROL(formCommon, lbPI), KOR_CONTROL(formCommon, etPI)}},
      {fw::kRouteSmoothing, TGateEffect::Visible,
       {KOR_CONTROL(formCommon, lsgl), KOR_CONTROL(formCommon, csgl)}},
      // How alarms reach the two phones.
      {fw::kAlarmLogic, TGateEffect::Visible,
       {KOR_CONTROL(formEvents, cb1), KOR_CONTROL(formEvents, cb2), KOR_CONTROL(formEvents, Panel1)}},
      {fw::kModemRestartTime, TGateEffect::Visible, {KOR_CONTROL(formGPRS, cbMRst), KOR_CONTROL(formGPRS, lbMRst)}},
      {fw::kWorkMode3, TGateEffect::Visible,
       {KOR_CONTROL(formEvents, lbrb3), KOR_CONTROL(formEvents, RadioButton3)}},
      {fw::kDispatcherLink, TGateEffect::Visible, {KOR_CONTROL(formPhones, RzRadioGroup1)}},
      {fw::kTrafficSaving, TGateEffect::Enabled, {KOR_CONTROL(formGPRS, cbTr)}},
      // Work mode 3 checked on a panel without it.
      {fw::kWorkMode3, TGateEffect::None, {}, &Mode3FallBack},
      // Modem power saving (Common) and work mode 4.
      {fw::kModemPowerSaving, TGateEffect::Visible,
       {KOR_CONTROL(formCommon, lbmodff), KOR_CONTROL(formCommon, cbmodff), KOR_CONTROL(formCommon, lbSafemodon),
        KOR_CONTROL(formCommon, meSafemodon)}},
      {fw::kWorkMode4, TGateEffect::Visible,
       {KOR_CONTROL(formEvents, lbrb4), KOR_CONTROL(formEvents, RadioButton4)},
       &ModeFallBack<&TformEvents::RadioButton4>},
      {fw::kGlonassModule, TGateEffect::Visible, {KOR_CONTROL(formCommon, RzGroupBox4)}},
      // Work mode 5 and its blocking by output 1.
      {fw::kWorkMode5, TGateEffect::Visible,
       {KOR_CONTROL(formEvents, lbrb5), KOR_CONTROL(formEvents, RadioButton5), KOR_CONTROL(formEvents, rgBlock)},
       &ModeFallBack<&TformEvents::RadioButton5>},
      // Identification time by input 6.
      {fw::kIdentTime, TGateEffect::Visible,
       {KOR_CONTROL(formEvents, lbIdentTime), KOR_CONTROL(formEvents, meIdentTime)}},
      {fw::kAnalogInputs, TGateEffect::Visible, {KOR_CONTROL(formEvents, RzGroupBox10)}},
      {fw::kAlternativeGprs, TGateEffect::Visible, {KOR_CONTROL(formGPRS, GroupBox1)}},
      // The alternative server's address takes 30 characters where the DNS
      // servers exist, 15 (and is cut to them) on older panels.
      {fw::kDnsServers, TGateEffect::Visible,
       {KOR_CONTROL(formGPRS, lbDNSAl11), KOR_CONTROL(formGPRS, lbDNSAl12), KOR_CONTROL(formGPRS, lbDNSAl21),
        KOR_CONTROL(formGPRS, lbDNSAl22), KOR_CONTROL(formGPRS, etDNSAl11), KOR_CONTROL(formGPRS, etDNSAl12),
        KOR_CONTROL(formGPRS, etDNSAl21), KOR_CONTROL(formGPRS, etDNSAl22)},
       nullptr,
       [](TformMain& w, const TPanelIdentity&, bool holds) {
         if (w.formGPRS) w.formGPRS->SetAlternativeIpLimit(holds);
       }},
      {fw::kWorkMode6, TGateEffect::Visible,
       {KOR_CONTROL(formEvents, RadioButton6), KOR_CONTROL(formEvents, lbrb6)},
       &ModeFallBack<&TformEvents::RadioButton6>},
      {fw::kWorkMode7, TGateEffect::Visible,
       {KOR_CONTROL(formEvents, lbrb7), KOR_CONTROL(formEvents, RadioButton7)},
       &ModeFallBack<&TformEvents::RadioButton7>},
      // Output 1 in the dispatcher link.
      {fw::kDispatcherOutput, TGateEffect::Visible, {KOR_CONTROL(formEvents, gbDisound)}},
      // The time-source box: as the setting SourceTimeVisible says, hidden for older panels.
      {fw::kTimeSource, TGateEffect::None, {KOR_CONTROL(formGPS, lbTsource), KOR_CONTROL(formGPS, cbTsource)},
       nullptr,
       [](TformMain& w, const TPanelIdentity&, bool holds) {
         if (w.formGPS) w.formGPS->ShowTimeSource(holds && w.formGPS->FSourceTimeVisible);
       }},
      {fw::kTimeSourceShown, TGateEffect::ShowWhen,
       {KOR_CONTROL(formGPS, lbTsource), KOR_CONTROL(formGPS, cbTsource)}},
      {fw::kReceiverMode, TGateEffect::HideWhenNot, {KOR_CONTROL(formGPS, RzGroupBox5)}},
      {fw::kGlonassReceiver, TGateEffect::HideWhenNot, {KOR_CONTROL(formGPS, RzGroupBox6)}},
      // Key fobs of the radio module.
      {fw::kRtvModule, TGateEffect::Visible, {KOR_CONTROL(formEvents, RzGroupBox5)}, nullptr, &FobButtons},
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
