#include "config/feature_gates.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "config/form_common.h"
#include "config/form_gps.h"
#include "config/form_keys.h"
#include "config/form_gprs.h"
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
      {fw::kRecordInterval, TGateEffect::Visible,
       {KOR_CONTROL(formCommon, lbPI), KOR_CONTROL(formCommon, etPI)}},
      {fw::kRouteSmoothing, TGateEffect::Visible,
       {KOR_CONTROL(formCommon, lsgl), KOR_CONTROL(formCommon, csgl)}},
      {fw::kModemRestartTime, TGateEffect::Visible, {KOR_CONTROL(formGPRS, cbMRst), KOR_CONTROL(formGPRS, lbMRst)}},
      {fw::kDispatcherLink, TGateEffect::Visible, {KOR_CONTROL(formPhones, RzRadioGroup1)}},
      {fw::kTrafficSaving, TGateEffect::Enabled, {KOR_CONTROL(formGPRS, cbTr)}},
      {fw::kModemPowerSaving, TGateEffect::Visible,
       {KOR_CONTROL(formCommon, lbmodff), KOR_CONTROL(formCommon, cbmodff), KOR_CONTROL(formCommon, lbSafemodon),
        KOR_CONTROL(formCommon, meSafemodon)}},
      {fw::kGlonassModule, TGateEffect::Visible, {KOR_CONTROL(formCommon, RzGroupBox4)}},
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
