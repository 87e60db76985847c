/*
 * Builds the Common page from the shared field list, then binds each built control to a typed
 * member by its object name. The translation table is generated from the same field list, so
 * captions and controls share their names. Each time the page is shown, a session with the
 * new-line flag set hides the groups RzGroupBox3 and RzGroupBox4. An event filter on etPI passes
 * its text through CommonInput::PIKeyUp after every key release.
 */
#include "config/window/form_common.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "config/session/controller.h"
#include "config/window/form_gps.h"
#include "config/window/page_host.h"
#include "config/window/out_array.h"
#include "config/window/page_controls.h"
#include "config/window/translation.h"

namespace {

TTranslationTable CommonTable() { return TableFromFields("formCommon", {"Общие", "Common"}, CommonFields()); }
TTableRegistrar gCommonTable("formCommon", &CommonTable);

}  // namespace

TformCommon::TformCommon(QWidget* owner, TPageHost* host) : TformIncl("formCommon", owner, host) {
  setWindowTitle("Общие");
  // Must run before the Bind calls, because they look up the controls it creates by name.
  BuildFields(*this, CommonFields());
  lbetObjNum = Bind<QLabel>("lbetObjNum");
  etObjNum = Bind<QLineEdit>("etObjNum");
  lbetLat = Bind<QLabel>("lbetLat");
  etLat = Bind<QLineEdit>("etLat");
  lbetLon = Bind<QLabel>("lbetLon");
  etLon = Bind<QLineEdit>("etLon");
  lbPI = Bind<QLabel>("lbPI");
  etPI = Bind<QLineEdit>("etPI");
  lsgl = Bind<QLabel>("lsgl");
  csgl = Bind<QCheckBox>("csgl");
  RzGroupBox2 = Bind<QGroupBox>("RzGroupBox2");
  lbcb = Bind<QLabel>("lbcb");
  cb = Bind<QCheckBox>("cb");
  lbmodff = Bind<QLabel>("lbmodff");
  cbmodff = Bind<QCheckBox>("cbmodff");
  lbGPST = Bind<QLabel>("lbGPST");
  etGPST = Bind<QLineEdit>("etGPST");
  lbSafemodon = Bind<QLabel>("lbSafemodon");
  meSafemodon = Bind<TMaskEdit>("meSafemodon");
  RzGroupBox3 = Bind<QGroupBox>("RzGroupBox3");
  rb12 = Bind<QRadioButton>("rb12");
  lb12 = Bind<QLabel>("lb12");
  rb24 = Bind<QRadioButton>("rb24");
  lb24 = Bind<QLabel>("lb24");
  RzGroupBox4 = Bind<QGroupBox>("RzGroupBox4");
  rbGlo1 = Bind<QRadioButton>("rbGlo1");
  lbGlo1 = Bind<QLabel>("lbGlo1");
  rbGlo2 = Bind<QRadioButton>("rbGlo2");
  lbGlo2 = Bind<QLabel>("lbGlo2");
  etPI->installEventFilter(this);  // "0" typed becomes "1" on key up

  siLang1 = new TFormTranslator(this, "formCommon", &CommonTable);
  siLang1->Apply();
}

void TformCommon::ResetHighlight() { TformIncl::ResetHighlight(); }

void TformCommon::FormShow() {
  // Each link is checked, so a page with no host or no session keeps both groups. This method only
  // hides the groups and never shows them again.
  if (Host() && Host()->Session() && Host()->Session()->GetNewLineFlag()) {
    RzGroupBox3->setVisible(false);
    RzGroupBox4->setVisible(false);
  }
}

// FormShow runs after the base class handles the show, on every show, so the hiding follows the
// session current at that moment.
void TformCommon::showEvent(QShowEvent* event) {
  TformIncl::showEvent(event);
  FormShow();
}

bool TformCommon::eventFilter(QObject* watched, QEvent* event) {
  if (watched == etPI && event->type() == QEvent::KeyRelease) {
    // The text is set only when PIKeyUp changed it, so an unchanged field keeps its cursor
    // position.
    const QString fixed = CommonInput::PIKeyUp(etPI->text());
    if (fixed != etPI->text()) etPI->setText(fixed);
  }
  // The event is always passed on, so the base filter still sees every key.
  return TformIncl::eventFilter(watched, event);
}
