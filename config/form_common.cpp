/*
 * Builds the Common settings page and keeps its typed values inside their ranges. The constructor
 * creates labelled fields in grids and group boxes, hides the controls the feature gate table
 * decides on, attaches digit filters and clamp rules, gives the labelled fields help contexts and
 * applies the Russian/English captions of CommonTable. The CommonInput functions hold the clamp
 * rules as plain text-to-text maps; the page's change and key-release handlers call them and write
 * the result back only when it differs. Values copies the fields into a plain struct.
 */
#include "config/form_common.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "config/controller.h"
#include "config/form_main.h"
#include "config/page_controls.h"
#include "config/translation.h"
#include "link/dev_korvant.h"

namespace CommonInput {

namespace {
// The text as a decimal number; false when it is none.
bool ToNumber(const QString& text, long long& value) {
  bool ok = false;
  value = text.trimmed().toLongLong(&ok);
  return ok && !text.trimmed().isEmpty();
}
}  // namespace

// Non-numeric text, including empty text, becomes "1", and anything above 255 becomes "255". Other
// text comes back unchanged, even "0" or a negative number, so zero is left to PIKeyUp. For
// example, "300" gives "255" and "abc" gives "1".
QString PIChange(const QString& text) {
  long long v = 0;
  if (!ToNumber(text, v)) return "1";
  if (v > 255) return "255";
  return text;
}

// On key release, a typed zero ("0" or "00") becomes "1", so the interval cannot stay zero once
// the key is let go. Non-numbers pass through unchanged.
QString PIKeyUp(const QString& text) {
  long long v = 0;
  if (ToNumber(text, v) && v == 0) return "1";
  return text;
}

// This works like PIChange, except that non-numeric text falls back to "0" and zero is accepted.
QString GPSTChange(const QString& text) {
  long long v = 0;
  if (!ToNumber(text, v)) return "0";
  if (v > 255) return "255";
  return text;
}

// Blanks count as zeros. Values below 10 become "010", values above 255 become "255", and the rest
// are zero-padded to three digits. Non-numeric text counts as 0 and so also gives "010". For
// example, " 45" becomes "045", which gives 45 and so "045"; "  5" becomes "005", which gives 5
// and so "010".
QString SafemodonChange(const QString& text) {
  QString t = text;
  t.replace(' ', '0');
  long long v = 0;
  if (!ToNumber(t, v)) v = 0;
  if (v < 10) return "010";
  if (v > 255) return "255";
  // The precision 3 pads with leading zeros to at least three digits, so 45 prints as "045".
  return QString::asprintf("%.3lld", v);
}

}  // namespace CommonInput

namespace {

// The object name is the same key CommonTable uses for the control's caption.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  return l;
}

// The hint also becomes the starting text, so etObjNum, for example, starts out showing "0050".
QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength, const QString& hint) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaxLength(maxLength);
  e->setMaximumWidth(80);
  e->setText(hint);
  SetHint(e, hint);
  return e;
}

// An empty hint means the control gets no hint at all.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& hint) {
  auto* c = new QCheckBox(parent);
  c->setObjectName(name);
  if (!hint.isEmpty()) SetHint(c, hint);
  return c;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& hint, bool checked) {
  auto* r = new QRadioButton(parent);
  r->setObjectName(name);
  if (!hint.isEmpty()) SetHint(r, hint);
  r->setChecked(checked);
  return r;
}

// Pairs a Russian and an English caption with each control name. The Russian texts repeat the ones
// the constructor sets, so applying the table in Russian leaves the page unchanged.
TTranslationTable CommonTable() {
  TTranslationTable t("formCommon");
  t.Caption("formCommon", "Общие", "Common");
  t.Caption("lbetObjNum", "Номер объекта", "Object number");
  t.Caption("lbetLat",
            "Смещение по широте (рекомендуется 230 соответствует приблизительно 50 метрам) Lat",
            "Latitude shift (230 recommended, about 50 metres) Lat");
  t.Caption("lbetLon",
            "Смещение по долготе (рекомендуется 300 соответствует приблизительно 50 метрам) Lon",
            "Longitude shift (300 recommended, about 50 metres) Lon");
  t.Caption("lbPI", "Интервал записи точек \"По времени\" (мин.)", "Interval of \"By time\" points (min.)");
  t.Caption("lsgl", "Сглаживание маршрута", "Route smoothing");
  t.Caption("RzGroupBox2", "Энергосбережение", "Power saving");
  t.Caption("lbcb", "Отключать GPS модуль в режиме \"Энергосбережения\"",
            "Switch the GPS module off in power saving mode");
  t.Caption("lbmodff", "Отключать GSM модем в режиме \"Энергосбережения\"",
            "Switch the GSM modem off in power saving mode");
  t.Caption("lbGPST", "Время отключения GPS модуля/GSM модема в режиме  энергосбережения (сек.)",
            "Time the GPS module/GSM modem stay off in power saving mode (sec.)");
  t.Caption("lbSafemodon",
            "Период включения GSM модема после выключения зажигания (мин.) "
            "(255 - не включать модем до включения зажигания)",
            "Period of switching the GSM modem on after the ignition is off (min.) "
            "(255 - not until the ignition is on)");
  t.Caption("RzGroupBox3", "Напряжение питания", "Supply voltage");
  t.Caption("lb12", "Напряжение питания 12В", "Supply voltage 12 V");
  t.Caption("lb24", "Напряжение питания 24В", "Supply voltage 24 V");
  t.Caption("RzGroupBox4", "Подключение внешнего модуля «Глонасс» (КМ-707Д)",
            "External GLONASS module (КМ-707Д)");
  t.Caption("lbGlo1", "Использовать данные NMEA от внутреннего приемника GPS",
            "Use the NMEA data of the internal GPS receiver");
  t.Caption("lbGlo2", "Использовать данные NMEA от внешнего приемника Глонасс/GPS(КМ-707Д) ",
            "Use the NMEA data of the external GLONASS/GPS receiver (КМ-707Д)");
  return t;
}
// This namespace-scope object registers the table under "formCommon" during static initialisation.
TTableRegistrar gCommonTable("formCommon", &CommonTable);

}  // namespace

TformCommon::TformCommon(QWidget* owner) : TformIncl("formCommon", owner) {
  setWindowTitle("Общие");
  QWidget* c = Content();
  auto* top = new QVBoxLayout(c);
  auto* grid = new QGridLayout();
  top->addLayout(grid);
  // addRow places the label in column 0 and the field, left-aligned, in column 1. It advances the
  // row counter it is given by reference, so each grid keeps its own count.
  int row = 0;
  auto addRow = [&](QGridLayout* g, int& r, QLabel* label, QWidget* field) {
    g->addWidget(label, r, 0);
    g->addWidget(field, r, 1, Qt::AlignLeft);
    ++r;
  };

  // Controls are created in the order the settings walkers visit them.
  lbetObjNum = MakeLabel(c, "lbetObjNum", "Номер объекта");
  etObjNum = MakeEdit(c, "etObjNum", 4, "0050");
  addRow(grid, row, lbetObjNum, etObjNum);
  lbetLat = MakeLabel(c, "lbetLat",
                      "Смещение по широте (рекомендуется 230 соответствует приблизительно 50 метрам) Lat");
  etLat = MakeEdit(c, "etLat", 4, "230");
  addRow(grid, row, lbetLat, etLat);
  lbetLon = MakeLabel(c, "lbetLon",
                      "Смещение по долготе (рекомендуется 300 соответствует приблизительно 50 метрам) Lon");
  etLon = MakeEdit(c, "etLon", 4, "300");
  addRow(grid, row, lbetLon, etLon);
  lbPI = MakeLabel(c, "lbPI", "Интервал записи точек \"По времени\" (мин.)");
  etPI = MakeEdit(c, "etPI", 3, "5");
  addRow(grid, row, lbPI, etPI);
  lsgl = MakeLabel(c, "lsgl", "Сглаживание маршрута");
  csgl = MakeCheck(c, "csgl", QString());
  addRow(grid, row, lsgl, csgl);
  // Route smoothing starts out hidden; the kRouteSmoothing row of the feature gate table shows it
  // or hides it per panel.
  lsgl->setVisible(false);
  csgl->setVisible(false);

  RzGroupBox2 = new QGroupBox("Энергосбережение", c);
  RzGroupBox2->setObjectName("RzGroupBox2");
  top->addWidget(RzGroupBox2);
  auto* g2 = new QGridLayout(RzGroupBox2);
  int row2 = 0;
  lbcb = MakeLabel(RzGroupBox2, "lbcb", "Отключать GPS модуль в режиме \"Энергосбережения\"");
  cb = MakeCheck(RzGroupBox2, "cb", "false");
  addRow(g2, row2, lbcb, cb);
  lbmodff = MakeLabel(RzGroupBox2, "lbmodff", "Отключать GSM модем в режиме \"Энергосбережения\"");
  cbmodff = MakeCheck(RzGroupBox2, "cbmodff", "false");
  addRow(g2, row2, lbmodff, cbmodff);
  // The modem power-saving controls stay hidden until the kModemPowerSaving gate shows them.
  lbmodff->setVisible(false);
  cbmodff->setVisible(false);
  lbGPST = MakeLabel(RzGroupBox2, "lbGPST",
                     "Время отключения GPS модуля/GSM модема в режиме  энергосбережения (сек.)");
  etGPST = MakeEdit(RzGroupBox2, "etGPST", 3, "300");
  addRow(g2, row2, lbGPST, etGPST);
  lbSafemodon = MakeLabel(RzGroupBox2, "lbSafemodon",
                          "Период включения GSM модема после выключения зажигания (мин.) "
                          "(255 - не включать модем до включения зажигания)");
  // The mask gives three digit positions, and unfilled positions are displayed as '_'.
  meSafemodon = new TMaskEdit(RzGroupBox2);
  meSafemodon->setObjectName("meSafemodon");
  meSafemodon->setInputMask("999;_");
  meSafemodon->setMaximumWidth(80);
  SetHint(meSafemodon, "010");
  meSafemodon->setText("010");
  addRow(g2, row2, lbSafemodon, meSafemodon);
  lbSafemodon->setVisible(false);
  meSafemodon->setVisible(false);

  // The voltage box sits inside the power-saving box and spans both of its columns.
  RzGroupBox3 = new QGroupBox("Напряжение питания", RzGroupBox2);
  RzGroupBox3->setObjectName("RzGroupBox3");
  g2->addWidget(RzGroupBox3, row2++, 0, 1, 2);
  auto* g3 = new QGridLayout(RzGroupBox3);
  rb12 = MakeRadio(RzGroupBox3, "rb12", "true", true);
  lb12 = MakeLabel(RzGroupBox3, "lb12", "Напряжение питания 12В");
  rb24 = MakeRadio(RzGroupBox3, "rb24", "false", false);
  lb24 = MakeLabel(RzGroupBox3, "lb24", "Напряжение питания 24В");
  g3->addWidget(rb12, 0, 0);
  g3->addWidget(lb12, 0, 1);
  g3->addWidget(rb24, 1, 0);
  g3->addWidget(lb24, 1, 1);
  g3->setColumnStretch(1, 1);

  RzGroupBox4 = new QGroupBox("Подключение внешнего модуля «Глонасс» (КМ-707Д)", c);
  RzGroupBox4->setObjectName("RzGroupBox4");
  top->addWidget(RzGroupBox4);
  auto* g4 = new QGridLayout(RzGroupBox4);
  rbGlo1 = MakeRadio(RzGroupBox4, "rbGlo1", "true", true);
  lbGlo1 = MakeLabel(RzGroupBox4, "lbGlo1", "Использовать данные NMEA от внутреннего приемника GPS");
  rbGlo2 = MakeRadio(RzGroupBox4, "rbGlo2", QString(), false);
  lbGlo2 = MakeLabel(RzGroupBox4, "lbGlo2",
                     "Использовать данные NMEA от внешнего приемника Глонасс/GPS(КМ-707Д) ");
  g4->addWidget(rbGlo1, 0, 0);
  g4->addWidget(lbGlo1, 0, 1);
  g4->addWidget(rbGlo2, 1, 0);
  g4->addWidget(lbGlo2, 1, 1);
  g4->setColumnStretch(1, 1);
  // The GLONASS box stays hidden until the kGlonassModule gate shows it.
  RzGroupBox4->setVisible(false);
  top->addStretch(1);
  // Column 0, holding the labels, takes the spare width, so the fields stay narrow at the right.
  grid->setColumnStretch(0, 1);
  g2->setColumnStretch(0, 1);

  // Input rules.
  for (QLineEdit* e : {etObjNum, etLat, etLon, etGPST}) TInputController::AttachDigitFilter(e);
  TInputController::AttachDigitFilter(etPI);
  // etPI is checked twice: on key release through eventFilter with PIKeyUp, and on every text
  // change through PIChange. setText inside a textChanged handler fires the handler again, but
  // each rule maps its own output to itself, so the second pass changes nothing and the recursion
  // stops.
  etPI->installEventFilter(this);  // key up
  connect(etPI, &QLineEdit::textChanged, this, [this] { etPIChange(); });
  connect(etGPST, &QLineEdit::textChanged, this, [this] { etGPSTChange(); });
  connect(meSafemodon, &QLineEdit::textChanged, this, [this] { meSafemodonChange(); });

  // Help contexts of the labelled fields.
  SetHelp(lbetObjNum, 4);
  SetHelp(etObjNum, 4);
  SetHelp(lbetLat, 5);
  SetHelp(etLat, 5);
  SetHelp(lbetLon, 6);
  SetHelp(etLon, 6);
  SetHelp(lbPI, 7);
  SetHelp(etPI, 7);
  SetHelp(lbcb, 8);
  SetHelp(cb, 8);
  SetHelp(lbmodff, 9);
  SetHelp(cbmodff, 9);
  // The four supply-voltage controls share context 10.
  for (QWidget* w : std::initializer_list<QWidget*>{lb12, lb24, rb12, rb24}) SetHelp(w, 10);

  // The translator is created only after every control exists and is applied at once, so all the
  // captions it sets already have their targets.
  siLang1 = new TFormTranslator(this, "formCommon", &CommonTable);
  siLang1->Apply();
}

void TformCommon::ResetHighlight() { TformIncl::ResetHighlight(); }

// Only rb12 and rbGlo1 are stored. Each shares its group box with one other radio button, and Qt
// radio buttons are auto-exclusive, so rb24 and rbGlo2 are read as their opposites.
TformCommon::TValues TformCommon::Values() const {
  TValues v;
  v.etObjNum = etObjNum->text().toStdString();
  v.etLat = etLat->text().toStdString();
  v.etLon = etLon->text().toStdString();
  v.etPI = etPI->text().toStdString();
  v.etGPST = etGPST->text().toStdString();
  v.meSafemodon = meSafemodon->text().toStdString();
  v.csgl = csgl->isChecked();
  v.cb = cb->isChecked();
  v.cbmodff = cbmodff->isChecked();
  v.rb12 = rb12->isChecked();
  v.rbGlo1 = rbGlo1->isChecked();
  return v;
}

// On each show, when the controller reports the new-line flag, the voltage and GLONASS boxes are
// hidden. Without the flag they are left as they were and are not shown again.
void TformCommon::FormShow() {
  if (formMain && formMain->FController && formMain->FController->GetNewLineFlag()) {
    RzGroupBox3->setVisible(false);
    RzGroupBox4->setVisible(false);
  }
}

// This runs after the base show handling, so FormShow's hiding has the last word.
void TformCommon::showEvent(QShowEvent* event) {
  TformIncl::showEvent(event);
  FormShow();
}

void TformCommon::etPIChange() {
  const QString fixed = CommonInput::PIChange(etPI->text());
  if (fixed != etPI->text()) etPI->setText(fixed);
}

void TformCommon::etGPSTChange() {
  const QString fixed = CommonInput::GPSTChange(etGPST->text());
  if (fixed != etGPST->text()) etGPST->setText(fixed);
}

// displayText holds '_' for unfilled positions. Removing those marks and the blanks, then
// right-justifying, turns a typed "5__" into "  5", which gives "010". The result is compared with
// text(), not with displayText.
void TformCommon::meSafemodonChange() {
  // The digits stand right-aligned: unfilled positions count as leading blanks.
  QString text = meSafemodon->displayText();
  text.remove('_');
  text.remove(' ');
  text = text.rightJustified(3, ' ');
  const QString fixed = CommonInput::SafemodonChange(text);
  if (fixed != meSafemodon->text()) meSafemodon->setText(fixed);
}

// The context is kept as a dynamic property, and the custom menu policy makes a right-click emit
// customContextMenuRequested. Every control's popup then goes through the same handler.
void TformCommon::SetHelp(QWidget* control, int context) {
  control->setProperty("helpContext", context);
  control->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(control, &QWidget::customContextMenuRequested, this,
          [this, control](const QPoint&) { lbetObjNumContextPopup(control); });
}

// The help menu opens at the cursor, not at the point the signal reports. Nothing happens without
// a main window.
void TformCommon::lbetObjNumContextPopup(QWidget* control) {
  if (!formMain) return;
  formMain->FHelpContext = control->property("helpContext").toInt();
  if (formMain->pHelpMenu) formMain->pHelpMenu->popup(QCursor::pos());
}

// The event is always passed on to the base filter, so the key release still reaches etPI.
bool TformCommon::eventFilter(QObject* watched, QEvent* event) {
  if (watched == etPI && event->type() == QEvent::KeyRelease) {
    const QString fixed = CommonInput::PIKeyUp(etPI->text());
    if (fixed != etPI->text()) etPI->setText(fixed);
  }
  return TformIncl::eventFilter(watched, event);
}
