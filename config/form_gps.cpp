/*
 * Builds the GPS receiver page from a field-row table and supplies the routines that exchange its
 * settings with the panel. The constructor lets BuildFields create the rows' controls, binds them
 * to members, and then adds the buttons and progress bar that no row describes. The read and write
 * routines take a TFieldContext. They read widget state through UiSync::Call and set it through
 * posted control texts. The click handlers keep dependent controls enabled or disabled in step.
 * Receiver access and the packet read go to the host's command loop, while the packet write goes
 * straight to the session.
 */
#include "config/form_gps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <cstdio>

#include "config/controller.h"
#include "config/page_host.h"
#include "config/main_thread.h"
#include "config/session_window.h"
#include "config/settings_files.h"
#include "config/translation.h"
#include "config/ui_sync.h"
#include "link/dev_korvant.h"
#include "link/helpers.h"

namespace GpsInput {

// Maps a list item to minutes. Items 0..46 give 2..48, 49 is skipped, and items 47..57 give
// 50..60; e.g. item 8 gives 10 and item 57 gives 60.
int MinutesOfItem(int Index) { return Index + 2 + (Index >= 47 ? 1 : 0); }

// Gives "FF" whenever restart is off, whatever the index. Otherwise it gives the minutes in
// 15-second steps as two hex digits. For example, item 8 is 10 minutes, 40 steps, "28"; item 57 is
// 60 minutes, 240 steps, "F0", the largest value.
std::string TunFixText(bool RestartOn, int Index) {
  if (!RestartOn) return "FF";
  char text[8];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(MinutesOfItem(Index) * 60 / 15));
  return text;
}

}  // namespace GpsInput

namespace {

using namespace fieldkind;

// Both minute lists hold this many items, and WriteTunFix accepts exactly the indexes 0..57 that
// MinutesOfItem maps onto 2..60.
constexpr int kMinuteItems = 58;
// The item a "tunfix" read selects, whatever the panel holds: "10 мин".
constexpr int kTunFixReadItem = 8;

// Builds the captions in item order, with the Russian unit for language 0 and the English one for
// any other, so an item's index is its MinutesOfItem argument.
QStringList MinuteItems(int Lang) {
  QStringList items;
  for (int i = 0; i < kMinuteItems; ++i)
    items << QString("%1 %2").arg(GpsInput::MinutesOfItem(i)).arg(Lang == 0 ? "мин" : "min");
  return items;
}

// "tunfix": 255 = no restart; any other value checks CheckBox1 and shows
// "10 мин".
bool ReadTunFix(TFieldContext& ctx) {
  // The value read is not turned back into an item, and the list is set only when restart is on. A
  // failed read leaves both controls as they are, shows only through the highlight and still
  // returns true.
  TController& c = ctx.controller;
  int32_t value = 0;
  const bool ok = c.Device()->ReadTunFix(value);
  c.HighlightField(ctx.field, ok);
  if (ok) {
    c.Window().PostControlText(ctx.At("CheckBox1"), value != 255 ? "-1" : "0");
    if (value != 255) c.Window().PostControlText(ctx.At("cbTunfix"), QString::number(kTunFixReadItem));
  }
  return true;
}

bool WriteTunFix(TFieldContext& ctx) {
  TController& c = ctx.controller;
  bool restart = false;
  UiSync::Call([&] { restart = c.Window().ControlChecked(ctx.At("CheckBox1")); });
  // The index is checked only with restart on, since "FF" ignores it. An out-of-range index, e.g.
  // -1 or 58, is reported as not written and marked failed without anything reaching the panel.
  if (restart && (ctx.value.index < 0 || ctx.value.index >= kMinuteItems)) {
    c.FieldNotWritten(ctx.field, std::to_string(ctx.value.index));
    c.HighlightField(ctx.field, false);
    return true;
  }
  c.HighlightField(ctx.field, c.Device()->WriteTunFix(GpsInput::TunFixText(restart, ctx.value.index)));
  return true;
}

// "gltune" from the set-up buttons: "00" standard settings (lbGSt), "FF"
// access to the receiver (lbGNst).
bool WriteGlTune(TFieldContext& ctx) {
  TController& c = ctx.controller;
  const bool standard = ctx.value.flag;
  const bool ok = c.Device()->WriteGlTune(standard ? "00" : "FF");
  c.HighlightField(ctx.At(standard ? ctx.field.row->label : ctx.field.row->label2), ok);
  return true;
}

// "doublgps" as this page maps it (the Common page maps 0x00 and 0x55 the
// other way round); no label is coloured.
bool ReadReceiverMode(TFieldContext& ctx) {
  const int32_t mode = ctx.controller.Device()->ReadDoubleGps();
  // 0x00 checks g12, 0x55 checks g13 and 0xFF checks g11; any other value leaves all three buttons
  // unchanged.
  const char* button = mode == 0x00 ? "g12" : mode == 0x55 ? "g13" : mode == 0xFF ? "g11" : nullptr;
  if (button) ctx.controller.Window().PostControlText(ctx.At(button), "-1");
  return true;
}

// The panel takes one fixed line whichever button is checked.
bool WriteReceiverMode(TFieldContext& ctx) {
  TController& c = ctx.controller;
  // All three labels get the one result, since the line sent does not depend on which button is
  // checked.
  const bool ok = c.Device()->WriteDoubleGps();
  for (const char* label : {"Label2", "Label3", "Label4"}) c.HighlightField(ctx.At(label), ok);
  return true;
}

// The module's set-up choice: a second "gltune" line, "FF" for the default
// settings; no label is coloured.
bool WriteModuleSetup(TFieldContext& ctx) {
  // The result of the write is dropped: the routine returns true whether or not the panel took it.
  ctx.controller.Device()->WriteSetting(std::string("gltune") + (ctx.value.index == 0 ? "FF" : "00"));
  return true;
}

// Rows are built in this order, and each group row comes before the rows that name it as their
// group. The doublgps row has no kind and only carries the receiver-mode read and write. cbTunfix
// starts at item 8 and stays disabled, so it takes its value from a read or from cbTunfix2.
const TFieldRow kRows[] = {
    {.control = "RzGroupBox1", .kind = kGroup, .caption = {"Настройка GPS приемника", "GPS receiver setup"}},
    {.control = "CheckBox1", .kind = kCheck, .group = "RzGroupBox1",
     .caption = {"Перезагрузка приемника в случаи отсутствия фиксации",
                 "Receiver reboot in case of fixation absence"},
     .hint = "false"},
    {.control = "cbTunfix", .kind = TFieldKind::Combo, .group = "RzGroupBox1", .label = "lbTunfix",
     .caption = {"Время отсутствия фиксации", "Fixation absence time"}, .makeItems = &MinuteItems, .hint = "0",
     .initial = "8", .disabled = true, .read = &ReadTunFix, .write = &WriteTunFix},
    {.control = "rbGSt", .kind = TFieldKind::RadioPair, .group = "RzGroupBox1", .label = "lbGSt",
     .caption = {"ГЛОНАСС настраивается стандартными настройками ", "GLONASS is set up with standard settings"},
     .control2 = "rbGNst", .label2 = "lbGNst",
     .caption2 = {"ГЛОНАСС не настраивается и предоставляет доступ к приемнику",
                  "GLONASS cannot set up and provides access to receiver"},
     .hint = "true", .hint2 = "false", .hidden = true, .write = &WriteGlTune},
    {.control = "cbTsource", .kind = kCheck, .group = "RzGroupBox1", .label = "lbTsource",
     .caption = {"Брать время с сервера через GPRS", "Get time from server via GPRS"}, .hint = "false",
     .hidden = true, .when = fw::kTimeSource, .gate = TGateEffect::None,  // shown as the feature gates say
     .panel = field::Flag<&TDevKorvant::ReadTSource, &TDevKorvant::WriteTSource>()},
    {.control = "RzGroupBox2", .kind = kGroup, .caption = {"Настройка приемника Геос", "Geos receiver setup"},
     .hidden = true},
    {.control = "Edit1", .kind = TFieldKind::Edit, .group = "RzGroupBox2", .label = "Label1",
     .caption = {"Версия прошивки", "Firmware version"}, .initial = "Edit1"},
    {.control = "RzGroupBox5", .kind = kGroup, .caption = {"Режим работы приемника  (модуль G1-G1)"}, .hidden = true,
     .when = fw::kReceiverMode, .gate = TGateEffect::HideWhenNot},
    {.control = "g11", .kind = kRadio, .group = "RzGroupBox5", .label = "Label2", .caption = {"Глонасс приемник"},
     .hint = "true"},
    {.control = "g12", .kind = kRadio, .group = "RzGroupBox5", .label = "Label3", .caption = {"GPS приемник"}},
    {.control = "g13", .kind = kRadio, .group = "RzGroupBox5", .label = "Label4", .caption = {"Авто"}},
    {.control = "cbTunfix2", .kind = TFieldKind::Combo, .group = "RzGroupBox5", .label = "Label5",
     .caption = {"Переключаться на другой приемник в случае отсутствия фиксации более (сек)"},
     .makeItems = &MinuteItems, .hint = "0", .disabled = true},
    {.control = "doublgps", .when = fw::kReceiverMode, .read = &ReadReceiverMode, .write = &WriteReceiverMode},
    {.control = "RzGroupBox6", .kind = kGroup, .caption = {"Глонасс приемник"}, .hidden = true,
     .when = fw::kGlonassReceiver, .gate = TGateEffect::HideWhenNot},
    {.control = "ComboBox1", .kind = TFieldKind::Combo, .group = "RzGroupBox6",
     .items = {"По умолчанию\nИзмененные"}, .initial = "0", .when = fw::kGlonassReceiver,
     .write = &WriteModuleSetup},
    {.control = "RzGroupBox3", .kind = kGroup, .group = "RzGroupBox6", .disabled = true},
    {.control = "CheckBox4", .kind = kCheck, .group = "RzGroupBox3", .caption = {"Экстраполяция включена"},
     .disabled = true},
    {.control = "CheckBox3", .kind = kCheck, .group = "RzGroupBox3", .caption = {"Динамический фильтр используется"},
     .disabled = true},
    {.control = "SpinEdit2", .kind = kSpin, .group = "RzGroupBox3", .label = "Label8",
     .caption = {"Время экстраполяции (сек)"}, .initial = "5", .minimum = 1, .maximum = 5, .disabled = true},
    {.control = "SpinEdit3", .kind = kSpin, .group = "RzGroupBox3", .label = "Label6", .caption = {"Маска по GDOP"},
     .initial = "5", .minimum = 1, .maximum = 1000, .disabled = true},
    {.control = "SpinEdit1", .kind = kSpin, .group = "RzGroupBox3", .label = "Label7",
     .caption = {"Маска по углу места (град)"}, .initial = "5", .minimum = 1, .maximum = 1000, .disabled = true},
};

// Starts from the rows' captions and adds the four buttons that the constructor makes outside the
// rows.
TTranslationTable GPSTable() {
  TTranslationTable t = TableFromFields("formGPS", {"Настройка GPS", "GPS setup"}, kRows);
  t.Caption("Button1", "Перезапустить приемник", "Restart receiver");
  // The module's buttons have no English texts.
  t.Caption("RzButton1", "Настроить приемник", "Настроить приемник");
  t.Caption("RzButton2", "&Прочитать", "&Прочитать");
  t.Caption("RzButton3", "&Сохранить", "&Сохранить");
  return t;
}
// A global object, so the builder is registered under the form's name before main runs and
// TTableRegistrar::All() lists it, e.g. for the language-file tool.
TTableRegistrar gGPSTable("formGPS", &GPSTable);

// The parent widget takes ownership, so the button is never deleted here.
QPushButton* MakeButton(QWidget* Parent, const char* Name, const char* Caption) {
  auto* b = new QPushButton(QString::fromUtf8(Caption), Parent);
  b->setObjectName(Name);
  return b;
}

// static_cast does no check, so the group's layout must be a QGridLayout.
QGridLayout* GridOf(QGroupBox* Group) { return static_cast<QGridLayout*>(Group->layout()); }

// The row of the group's grid that holds a control.
int RowOf(QGridLayout* Grid, QWidget* Control) {
  // Only the top row of the item's span is returned; the column and span outputs are discarded.
  int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
  Grid->getItemPosition(Grid->indexOf(Control), &row, &column, &rowSpan, &columnSpan);
  return row;
}

}  // namespace

// The same table the constructor builds from and GPSTable translates.
std::span<const TFieldRow> GPSFields() { return kRows; }

// The Bind calls look up controls that BuildFields has just created from kRows, so they must come
// after it.
TformGPS::TformGPS(QWidget* owner, TPageHost* host) : TformIncl("formGPS", owner, host) {
  setWindowTitle("Настройка GPS");
  BuildFields(*this, kRows);
  RzGroupBox1 = Bind<QGroupBox>("RzGroupBox1");
  CheckBox1 = Bind<QCheckBox>("CheckBox1");
  lbTunfix = Bind<QLabel>("lbTunfix");
  cbTunfix = Bind<QComboBox>("cbTunfix");
  rbGSt = Bind<QRadioButton>("rbGSt");
  lbGSt = Bind<QLabel>("lbGSt");
  rbGNst = Bind<QRadioButton>("rbGNst");
  lbGNst = Bind<QLabel>("lbGNst");
  lbTsource = Bind<QLabel>("lbTsource");
  cbTsource = Bind<QCheckBox>("cbTsource");
  RzGroupBox2 = Bind<QGroupBox>("RzGroupBox2");
  Label1 = Bind<QLabel>("Label1");
  Edit1 = Bind<QLineEdit>("Edit1");
  RzGroupBox5 = Bind<QGroupBox>("RzGroupBox5");
  g11 = Bind<QRadioButton>("g11");
  Label2 = Bind<QLabel>("Label2");
  g12 = Bind<QRadioButton>("g12");
  Label3 = Bind<QLabel>("Label3");
  g13 = Bind<QRadioButton>("g13");
  Label4 = Bind<QLabel>("Label4");
  Label5 = Bind<QLabel>("Label5");
  cbTunfix2 = Bind<QComboBox>("cbTunfix2");
  RzGroupBox6 = Bind<QGroupBox>("RzGroupBox6");
  ComboBox1 = Bind<QComboBox>("ComboBox1");
  RzGroupBox3 = Bind<QGroupBox>("RzGroupBox3");
  CheckBox4 = Bind<QCheckBox>("CheckBox4");
  CheckBox3 = Bind<QCheckBox>("CheckBox3");
  Label8 = Bind<QLabel>("Label8");
  SpinEdit2 = Bind<QSpinBox>("SpinEdit2");
  Label6 = Bind<QLabel>("Label6");
  SpinEdit3 = Bind<QSpinBox>("SpinEdit3");
  Label7 = Bind<QLabel>("Label7");
  SpinEdit1 = Bind<QSpinBox>("SpinEdit1");

  // The check box carries its caption on its left, which starts where the
  // other captions start.
  CheckBox1->setLayoutDirection(Qt::RightToLeft);
  // The check box is removed and added back in its own row spanning columns 0 and 1, so its
  // right-to-left caption starts in the first column.
  const int checkRow = RowOf(GridOf(RzGroupBox1), CheckBox1);
  GridOf(RzGroupBox1)->removeWidget(CheckBox1);
  GridOf(RzGroupBox1)->addWidget(CheckBox1, checkRow, 0, 1, 2, Qt::AlignLeft | Qt::AlignAbsolute);

  // Buttons and the progress bar, which no field row describes.
  Button1 = MakeButton(RzGroupBox2, "Button1", "Перезапустить приемник");
  // rowCount() is the first free row, so the button goes below every row of the group.
  GridOf(RzGroupBox2)->addWidget(Button1, GridOf(RzGroupBox2)->rowCount(), 0, 1, 2, Qt::AlignLeft);
  RzButton1 = MakeButton(RzGroupBox6, "RzButton1", "Настроить приемник");
  // Checkable so it can show whether receiver access is on; RzButton1Click and ShowGpsAccess set
  // that state.
  RzButton1->setCheckable(true);
  GridOf(RzGroupBox6)->setAlignment(ComboBox1, Qt::AlignLeft);
  // Goes in column 1 of ComboBox1's row, beside the list.
  GridOf(RzGroupBox6)->addWidget(RzButton1, RowOf(GridOf(RzGroupBox6), ComboBox1), 1, Qt::AlignLeft);
  RzButton2 = MakeButton(RzGroupBox3, "RzButton2", "&Прочитать");
  RzButton3 = MakeButton(RzGroupBox3, "RzButton3", "&Сохранить");
  ProgressBar1 = new QProgressBar(RzGroupBox3);
  ProgressBar1->setObjectName("ProgressBar1");
  // The read and save buttons share the row after the group's last row, and the progress bar takes
  // the row below it across both columns. All three start disabled or hidden.
  const int last = GridOf(RzGroupBox3)->rowCount();
  GridOf(RzGroupBox3)->addWidget(RzButton2, last, 0, Qt::AlignLeft);
  GridOf(RzGroupBox3)->addWidget(RzButton3, last, 1, Qt::AlignLeft);
  GridOf(RzGroupBox3)->addWidget(ProgressBar1, last + 1, 0, 1, 2);
  RzButton2->setEnabled(false);
  RzButton3->setEnabled(false);
  ProgressBar1->setVisible(false);

  connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
  // Each button's toggle calls g13Click, so switching buttons runs it twice. It runs once for the
  // button turned off and once for the one turned on, and since it reads only the current state,
  // the second run settles the result.
  for (QRadioButton* b : {g11, g12, g13}) connect(b, &QRadioButton::toggled, this, [this] { g13Click(); });
  // The lists act on a choice the user makes; a settings file, the defaults
  // or a read set them without running these.
  connect(cbTunfix2, &QComboBox::activated, this, [this] { cbTunfix2Change(); });
  connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
  connect(RzButton1, &QPushButton::clicked, this, [this] { RzButton1Click(); });
  connect(RzButton2, &QPushButton::clicked, this, [this] { RzButton2Click(); });
  connect(RzButton3, &QPushButton::clicked, this, [this] { RzButton3Click(); });

  // Applied once every control named in GPSTable exists, including the buttons made above.
  siLang1 = new TFormTranslator(this, "formGPS", &GPSTable);
  siLang1->Apply();

  try {
    FSourceTimeVisible = OpenCurrentIni().ReadBool("formGPS", "SourceTimeVisible", false);
  } catch (const std::exception&) {
    FSourceTimeVisible = false;  // an unreadable file is a missing key
  }
  // The stored setting overrides the row's hidden flag for the time-source label and check box.
  ShowTimeSource(FSourceTimeVisible);
}

void TformGPS::LoadSettings(TIniFile& Ini) {
  TformIncl::LoadSettings(Ini);
  // After the base class loads the rows, the label follows CheckBox1 alone, unlike the click
  // handlers, which also take g13. The list is disabled again.
  lbTunfix->setEnabled(CheckBox1->isChecked());
  cbTunfix->setEnabled(false);
}

void TformGPS::FormShow() {
  // Does nothing while there is no host or it is still creating pages. For a new-line panel it
  // hides the receiver groups and the GLONASS button pair, and nothing in this method shows them
  // again.
  if (!Host() || Host()->Creating()) return;
  if (Host()->Session() && Host()->Session()->GetNewLineFlag())
    for (QWidget* w : std::initializer_list<QWidget*>{RzGroupBox2, RzGroupBox5, RzGroupBox6, rbGSt, rbGNst, lbGSt,
                                                      lbGNst})
      w->setVisible(false);
}

void TformGPS::showEvent(QShowEvent* event) {
  // The base handler runs first, and then FormShow applies the session's visibility each time the
  // page is shown.
  TformIncl::showEvent(event);
  FormShow();
}

void TformGPS::ShowTimeSource(bool Visible) {
  lbTsource->setVisible(Visible);
  cbTsource->setVisible(Visible);
}

void TformGPS::ShowGpsAccess(bool On) {
  // setChecked emits no clicked signal, so this does not run RzButton1Click or give the access
  // command again.
  RzGroupBox3->setEnabled(On);
  RzButton1->setChecked(On);
}

GpsPacket::TReceiverSettings TformGPS::ReceiverSettings() const {
  GpsPacket::TReceiverSettings s;
  // The spin boxes' minimum of 1 keeps every value positive for the unsigned casts.
  s.gdopMask = static_cast<uint32_t>(SpinEdit3->value());
  s.elevationMask = static_cast<uint32_t>(SpinEdit1->value());
  s.extrapolationTime = static_cast<uint32_t>(SpinEdit2->value());
  s.extrapolationOn = CheckBox4->isChecked();
  s.dynamicFilter = CheckBox3->isChecked();
  return s;
}

void TformGPS::CheckBox1Click() {
  // The label is enabled when restart is on or Auto (g13) is chosen. The list itself is never
  // enabled by these handlers and only mirrors cbTunfix2 or a read.
  lbTunfix->setEnabled(g13->isChecked() || CheckBox1->isChecked());
  cbTunfix->setEnabled(false);
}

void TformGPS::g13Click() {
  cbTunfix->setEnabled(false);
  lbTunfix->setEnabled(g13->isChecked() || CheckBox1->isChecked());
  // The switch-over list and its label are usable only with Auto checked.
  cbTunfix2->setEnabled(g13->isChecked());
  Label5->setEnabled(g13->isChecked());
}

// Both lists come from MinuteItems with the same items, so one index means the same minutes in
// each.
void TformGPS::cbTunfix2Change() { cbTunfix->setCurrentIndex(cbTunfix2->currentIndex()); }

void TformGPS::ComboBox1Change() {
  // The group is editable only with the second item chosen and access on. For example, access on
  // with item 0 still keeps it disabled.
  RzGroupBox3->setEnabled(ComboBox1->currentIndex() == 1 && RzButton1->isChecked());
}

void TformGPS::RzButton1Click() {
  // The button shows the state of access, which only the command loop changes.
  RzButton1->setChecked(GpsAccessOn.load());
  // Without a host, the click only undoes the toggle.
  if (Host()) Host()->GiveCommand(kCmdGpsAccess);
}

void TformGPS::RzButton2Click() {
  // Given while the loop runs another command, the read waits for it; the
  // button stays disabled until the read has run.
  if (!Host() || !Host()->CommandLoopRuns()) return;
  // The bar is set to 0 of 8 and shown before the command is given.
  ProgressBar1->setRange(0, 8);
  ProgressBar1->setValue(0);
  ProgressBar1->setVisible(true);
  RzButton2->setEnabled(false);
  Host()->GiveCommand(kCmdGpsPacket);
}

void TformGPS::RzButton3Click() {
  // Unlike the read, the write goes to the session straight from the click, not through the
  // command loop.
  if (!Host() || !Host()->Session()) return;
  const std::string packet = GpsPacket::SettingsWrite(ReceiverSettings());
  try {
    Host()->Session()->WriteGpsPacket(packet);
  } catch (const std::exception& e) {
    // The session has ended: nothing was sent.
    Host()->PostMemo(QString::fromStdString(e.what()));
    return;
  }
  // Only a successful write is logged, with the packet shown in hex.
  Host()->AppendMemo(QString::fromStdString("write = " + StrToHex(packet)));
}
