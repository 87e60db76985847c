/*
 * Builds the GPS page from its field rows, then adds the controls that no row describes: the
 * receiver restart button, the GPS access switch, the read and write buttons and a progress bar.
 * Handlers keep the enabled states of the no-fix and receiver-mode controls in step with the check
 * box and the radio buttons. GPS access and reading go to the page host as commands for the
 * command loop. Writing sends a packet built from the parameter controls straight to the session
 * and logs the sent bytes in hex.
 */
#include "config/window/form_gps.h"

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

#include "config/session/controller.h"
#include "config/window/page_host.h"
#include "config/session/main_thread.h"
#include "config/window/settings_files.h"
#include "config/window/translation.h"
#include "link/helpers.h"

namespace {

// The page's translation table holds the field rows' captions plus the captions of the buttons the
// constructor adds, matched by the same object names.
TTranslationTable GPSTable() {
  TTranslationTable t = TableFromFields("formGPS", {"Настройка GPS", "GPS setup"}, GPSFields());
  t.Caption("Button1", "Перезапустить приемник", "Restart receiver");
  // The module's buttons have no English texts.
  t.Caption("RzButton1", "Настроить приемник", "Настроить приемник");
  t.Caption("RzButton2", "&Прочитать", "&Прочитать");
  t.Caption("RzButton3", "&Сохранить", "&Сохранить");
  return t;
}
// Registers the table under the page name during static initialisation; the constructor's
// translator is given the same builder.
TTableRegistrar gGPSTable("formGPS", &GPSTable);

// The caption is read as UTF-8 because the callers pass Cyrillic literals; the object name is what
// the translation table looks the button up by.
QPushButton* MakeButton(QWidget* Parent, const char* Name, const char* Caption) {
  auto* b = new QPushButton(QString::fromUtf8(Caption), Parent);
  b->setObjectName(Name);
  return b;
}

// The group's layout must be a QGridLayout, because the static_cast does not check the type.
QGridLayout* GridOf(QGroupBox* Group) { return static_cast<QGridLayout*>(Group->layout()); }

// The row of the group's grid that holds a control.
int RowOf(QGridLayout* Grid, QWidget* Control) {
  int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
  // Finds the control's item index, then its cell; only the starting row is returned.
  Grid->getItemPosition(Grid->indexOf(Control), &row, &column, &rowSpan, &columnSpan);
  return row;
}

}  // namespace

TformGPS::TformGPS(QWidget* owner, TPageHost* host) : TformIncl("formGPS", owner, host) {
  setWindowTitle("Настройка GPS");
  BuildFields(*this, GPSFields());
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
  // The row is read before the widget is removed, because removal drops its cell from the grid.
  const int checkRow = RowOf(GridOf(RzGroupBox1), CheckBox1);
  GridOf(RzGroupBox1)->removeWidget(CheckBox1);
  // Re-added in the same row across columns 0 and 1; AlignAbsolute keeps AlignLeft meaning the
  // left edge even though the box's direction is right to left.
  GridOf(RzGroupBox1)->addWidget(CheckBox1, checkRow, 0, 1, 2, Qt::AlignLeft | Qt::AlignAbsolute);

  // Buttons and the progress bar, which no field row describes.
  Button1 = MakeButton(RzGroupBox2, "Button1", "Перезапустить приемник");
  // rowCount() is one past the last used row, so the button goes on a new row under the fields,
  // spanning both columns.
  GridOf(RzGroupBox2)->addWidget(Button1, GridOf(RzGroupBox2)->rowCount(), 0, 1, 2, Qt::AlignLeft);
  RzButton1 = MakeButton(RzGroupBox6, "RzButton1", "Настроить приемник");
  // Checkable so that it can stay down while access is on, as ShowGpsAccess sets it.
  RzButton1->setCheckable(true);
  GridOf(RzGroupBox6)->setAlignment(ComboBox1, Qt::AlignLeft);
  // The switch sits beside ComboBox1, in column 1 of the same row.
  GridOf(RzGroupBox6)->addWidget(RzButton1, RowOf(GridOf(RzGroupBox6), ComboBox1), 1, Qt::AlignLeft);
  RzButton2 = MakeButton(RzGroupBox3, "RzButton2", "&Прочитать");
  RzButton3 = MakeButton(RzGroupBox3, "RzButton3", "&Сохранить");
  ProgressBar1 = new QProgressBar(RzGroupBox3);
  ProgressBar1->setObjectName("ProgressBar1");
  // Both buttons take a new row under the parameter fields, and the bar takes the row after it,
  // across both columns.
  const int last = GridOf(RzGroupBox3)->rowCount();
  GridOf(RzGroupBox3)->addWidget(RzButton2, last, 0, Qt::AlignLeft);
  GridOf(RzGroupBox3)->addWidget(RzButton3, last, 1, Qt::AlignLeft);
  GridOf(RzGroupBox3)->addWidget(ProgressBar1, last + 1, 0, 1, 2);
  RzButton2->setEnabled(false);
  RzButton3->setEnabled(false);
  ProgressBar1->setVisible(false);

  connect(CheckBox1, &QCheckBox::toggled, this, [this] { NoFixRestartClick(); });
  // Checking one mode button unchecks another, so one click runs ReceiverModeClick once per
  // toggled button; the handler only sets enabled states from the current checks, so the second
  // run changes nothing.
  for (QRadioButton* b : {g11, g12, g13}) connect(b, &QRadioButton::toggled, this, [this] { ReceiverModeClick(); });
  // The lists act on a choice the user makes; a settings file, the defaults
  // or a read set them without running these.
  connect(cbTunfix2, &QComboBox::activated, this, [this] { SwitchTimeChange(); });
  connect(ComboBox1, &QComboBox::activated, this, [this] { ModuleSetupChange(); });
  connect(RzButton1, &QPushButton::clicked, this, [this] { GpsAccessClick(); });
  connect(RzButton2, &QPushButton::clicked, this, [this] { ReadReceiverClick(); });
  connect(RzButton3, &QPushButton::clicked, this, [this] { WriteReceiverClick(); });

  siLang1 = new TFormTranslator(this, "formGPS", &GPSTable);
  siLang1->Apply();

  try {
    // The flag is read only here, at creation, and ShowTimeSource applies it right after.
    FSourceTimeVisible = OpenCurrentIni().ReadBool("formGPS", "SourceTimeVisible", false);
  } catch (const std::exception&) {
    FSourceTimeVisible = false;  // an unreadable file is a missing key
  }
  ShowTimeSource(FSourceTimeVisible);
}

// After the base class has loaded the controls, lbTunfix is enabled from CheckBox1 alone and
// cbTunfix is disabled.
void TformGPS::LoadSettings(TIniFile& Ini) {
  TformIncl::LoadSettings(Ini);
  lbTunfix->setEnabled(CheckBox1->isChecked());
  cbTunfix->setEnabled(false);
}

void TformGPS::FormShow() {
  // Nothing is hidden while there is no host or it is still creating pages; groups hidden for a
  // new-line panel are never shown again by this method.
  if (!Host() || Host()->Creating()) return;
  if (Host()->Session() && Host()->Session()->GetNewLineFlag())
    for (QWidget* w : std::initializer_list<QWidget*>{RzGroupBox2, RzGroupBox5, RzGroupBox6, rbGSt, rbGNst, lbGSt,
                                                      lbGNst})
      w->setVisible(false);
}

void TformGPS::showEvent(QShowEvent* event) {
  TformIncl::showEvent(event);
  FormShow();
}

void TformGPS::ShowTimeSource(bool Visible) {
  lbTsource->setVisible(Visible);
  cbTsource->setVisible(Visible);
}

void TformGPS::ShowGpsAccess(bool On) {
  RzGroupBox3->setEnabled(On);
  RzButton1->setChecked(On);
}

// Each spin value is cast to uint32_t as it stands, and the two check boxes give the flags.
GpsPacket::TReceiverSettings TformGPS::ReceiverSettings() const {
  GpsPacket::TReceiverSettings s;
  s.gdopMask = static_cast<uint32_t>(SpinEdit3->value());
  s.elevationMask = static_cast<uint32_t>(SpinEdit1->value());
  s.extrapolationTime = static_cast<uint32_t>(SpinEdit2->value());
  s.extrapolationOn = CheckBox4->isChecked();
  s.dynamicFilter = CheckBox3->isChecked();
  return s;
}

void TformGPS::NoFixRestartClick() {
  // The label is enabled while the mode is automatic (g13) or the restart box is checked; the list
  // itself stays disabled.
  lbTunfix->setEnabled(g13->isChecked() || CheckBox1->isChecked());
  cbTunfix->setEnabled(false);
}

void TformGPS::ReceiverModeClick() {
  cbTunfix->setEnabled(false);
  lbTunfix->setEnabled(g13->isChecked() || CheckBox1->isChecked());
  // The switch-time list and its label can be used only in automatic mode.
  cbTunfix2->setEnabled(g13->isChecked());
  Label5->setEnabled(g13->isChecked());
}

// The choice is copied by index, so both lists must hold the same items in the same order.
void TformGPS::SwitchTimeChange() { cbTunfix->setCurrentIndex(cbTunfix2->currentIndex()); }

void TformGPS::ModuleSetupChange() {
  // The parameter group is enabled only with set-up index 1 and access on; index 0, for example,
  // disables it whatever RzButton1 shows.
  RzGroupBox3->setEnabled(ComboBox1->currentIndex() == 1 && RzButton1->isChecked());
}

void TformGPS::GpsAccessClick() {
  // The button shows the state of access, which only the command loop changes.
  RzButton1->setChecked(GpsAccessOn.load());
  if (Host()) Host()->GiveCommand(kCmdGpsAccess);
}

void TformGPS::ReadReceiverClick() {
  // Given while the loop runs another command, the read waits for it; the
  // button stays disabled until the read has run.
  if (!Host() || !Host()->CommandLoopRuns()) return;
  // The bar is reset to 0 of 8 and shown before the command goes out.
  ProgressBar1->setRange(0, 8);
  ProgressBar1->setValue(0);
  ProgressBar1->setVisible(true);
  RzButton2->setEnabled(false);
  Host()->GiveCommand(kCmdGpsPacket);
}

void TformGPS::WriteReceiverClick() {
  // Without a host or a session, nothing is built or sent.
  if (!Host() || !Host()->Session()) return;
  // The packet is built from the controls as they stand at the click.
  const std::string packet = GpsPacket::SettingsWrite(ReceiverSettings());
  try {
    Host()->Session()->WriteGpsPacket(packet);
  } catch (const std::exception& e) {
    // The session has ended: nothing was sent.
    Host()->PostMemo(QString::fromStdString(e.what()));
    return;
  }
  // Only a write that threw nothing is logged, as the packet's bytes in hex.
  Host()->AppendMemo(QString::fromStdString("write = " + StrToHex(packet)));
}
