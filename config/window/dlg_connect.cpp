/*
 * Builds the connection dialog in code: a serial port picker with a refresh button, the choice
 * between programming cable and GSM modem, the modem's phone list and registration wait, and OK
 * and Cancel. Texts come from a translation table registered under "dlgConnect" and applied by a
 * TFormTranslator. LoadSettings and SaveSettings keep the choices in the "Connect" section of an
 * INI file; a stored port is selected only when the list already holds it or it is an existing
 * device path. Right clicks on the labelled fields raise help requests, and the accessors at the
 * end give the chosen settings to the caller.
 */
#include "config/window/dlg_connect.h"

#include <algorithm>
#include <filesystem>

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QMenu>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "config/window/page_host.h"
#include "config/window/page_controls.h"
#include "config/window/translation.h"
#include "platform/ini_file.h"

namespace {

// Each caption maps an object name given in the constructor to its text in the two languages.
TTranslationTable ConnectTable() {
  TTranslationTable t("dlgConnect");
  t.Caption("dlgConnect", "Подключение к Korvant2", "Connect to Korvant2")
      .Caption("Label1", "Com-порт:", "Com-port:")
      .Caption("Label5", "Мастер ключ:", "Мастер ключ:")
      .Caption("Label3", "Тип и параметры подключения:", "Connection type and parameters:")
      .Caption("rb1", "Кабель программирования", "Programming cable")
      .Caption("CheckBox1", "Ждать готовности устройства ", "Ждать готовности устройства ")
      .Caption("rb2", "GSM - модем", "CSM-modem")
      .Caption("Label2", "Номер телефона:", "Phone number:")
      .Caption("Label4", "Ждать регистрации в сети GSM?", "Wait for registration in GSM network?")
      .Caption("OKBtn", "OK", "OK")
      .Caption("CancelBtn", "Cancel", "Cancel");
  return t;
}
// Registers the table under the dialog's name during static initialisation.
const TTableRegistrar kRegistrar("dlgConnect", &ConnectTable);

constexpr int kFlagRole = Qt::UserRole + 1;
// Most phone numbers the list keeps; OKBtnClick drops the last item when adding past it.
constexpr int kMaxPhones = 10;
// USB vendor id of the maker of the programming cable's bridge.
constexpr quint16 kCableBridgeVendor = 0x10C4;

// Right click on a labelled field asks for its help.
class THelpPopup : public QObject {
 public:
  THelpPopup(TdlgConnect* Dialog, int Context) : QObject(Dialog), FDialog(Dialog), FContext(Context) {}
  // The filter consumes the context menu event, so the field's own menu does not appear, and
  // forwards the help context with the click position.
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() != QEvent::ContextMenu) return false;
    FDialog->cbPhonesContextPopup(FContext, static_cast<QContextMenuEvent*>(Event)->globalPos());
    return true;
  }

 private:
  TdlgConnect* FDialog;
  int FContext;
};

// The popup is a child of the dialog, so it lives as long as the dialog does.
void AddHelp(TdlgConnect* Dialog, QWidget* Field, int Context) {
  auto* popup = new THelpPopup(Dialog, Context);
  Field->installEventFilter(popup);
  // An editable combo box's right click lands in its edit.
  if (auto* combo = qobject_cast<QComboBox*>(Field); combo && combo->lineEdit())
    combo->lineEdit()->installEventFilter(popup);
}

}  // namespace

// A port counts as the cable's bridge when its maker or description names the bridge's maker in
// any letter case, or its USB vendor id matches.
bool IsCableBridge(const TPortFacts& Port) {
  const QString texts = (Port.Manufacturer + " " + Port.Description).toUpper();
  return texts.contains("SILAB") || texts.contains("SILICON LAB") ||
         (Port.HasVendorId && Port.VendorId == kCableBridgeVendor);
}

// Lists the system's ports in the order given, flagging cable bridges so the refresh can preselect
// one.
std::vector<TPortEntry> SystemSerialPorts() {
  std::vector<TPortEntry> ports;
  for (const TPortFacts& facts : SystemPortFacts()) ports.push_back(TPortEntry{facts.PortName, IsCableBridge(facts)});
  return ports;
}

TdlgConnect::TdlgConnect(QWidget* Parent, TPortLister Lister, TPageHost* Host)
    : QDialog(Parent), FLister(std::move(Lister)), FHost(Host) {
  setObjectName("dlgConnect");
  // The object names let the translation table find each widget.
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(name);
    return w;
  };
  Label1 = static_cast<QLabel*>(named(new QLabel(this), "Label1"));
  ComPorts = static_cast<QComboBox*>(named(new QComboBox(this), "ComPorts"));
  // Editable: a device path may be typed (pseudo-terminals are not listed).
  ComPorts->setEditable(true);
  ComPorts->setInsertPolicy(QComboBox::NoInsert);
  ComPorts->setMinimumContentsLength(20);
  UpdateCOMListBtn = static_cast<QToolButton*>(named(new QToolButton(this), "UpdateCOMListBtn"));
  UpdateCOMListBtn->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  Label5 = static_cast<QLabel*>(named(new QLabel(this), "Label5"));
  MKeyEdit = static_cast<QLineEdit*>(named(new QLineEdit(this), "MKeyEdit"));
  MKeyEdit->setMaxLength(4);  // hidden and read by nothing; it carries no built-in key
  Label5->hide();
  MKeyEdit->hide();
  Label3 = static_cast<QLabel*>(named(new QLabel(this), "Label3"));
  rb1 = static_cast<QRadioButton*>(named(new QRadioButton(this), "rb1"));
  CheckBox1 = static_cast<QCheckBox*>(named(new QCheckBox(this), "CheckBox1"));
  rb2 = static_cast<QRadioButton*>(named(new QRadioButton(this), "rb2"));
  Label2 = static_cast<QLabel*>(named(new QLabel(this), "Label2"));
  cbPhones = static_cast<QComboBox*>(named(new QComboBox(this), "cbPhones"));
  cbPhones->setEditable(true);
  cbPhones->setInsertPolicy(QComboBox::NoInsert);
  cbPhones->setMaxVisibleItems(10);
  Label4 = static_cast<QLabel*>(named(new QLabel(this), "Label4"));
  cbRegWait = static_cast<QCheckBox*>(named(new QCheckBox(this), "cbRegWait"));
  OKBtn = static_cast<QPushButton*>(named(new QPushButton(this), "OKBtn"));
  CancelBtn = static_cast<QPushButton*>(named(new QPushButton(this), "CancelBtn"));
  OKBtn->setDefault(true);

  // Initial state is the cable line, with the modem's controls disabled.
  rb1->setChecked(true);
  CheckBox1->setChecked(false);
  CheckBox1->setEnabled(false);
  cbPhones->setEnabled(false);
  cbRegWait->setChecked(true);
  cbRegWait->setEnabled(false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(Label1, 0, 0);
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(ComPorts, 1);
  portRow->addWidget(UpdateCOMListBtn);
  grid->addLayout(portRow, 0, 1);
  grid->addWidget(Label5, 1, 0);
  grid->addWidget(MKeyEdit, 1, 1);
  grid->addWidget(Label3, 2, 0, 1, 2);
  grid->addWidget(rb1, 3, 0, 1, 2);
  grid->addWidget(CheckBox1, 4, 0, 1, 2);
  grid->addWidget(rb2, 5, 0, 1, 2);
  grid->addWidget(Label2, 6, 0);
  grid->addWidget(cbPhones, 6, 1);
  grid->addWidget(Label4, 7, 0);
  grid->addWidget(cbRegWait, 7, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  grid->addLayout(buttons, 8, 0, 1, 2);

  // Help context 1 for the port, 2 for the phone, 3 for the two wait options.
  AddHelp(this, Label1, 1);
  AddHelp(this, ComPorts, 1);
  AddHelp(this, Label2, 2);
  AddHelp(this, cbPhones, 2);
  AddHelp(this, cbRegWait, 3);
  AddHelp(this, CheckBox1, 3);

  connect(UpdateCOMListBtn, &QToolButton::clicked, this, [this] { UpdateCOMListBtnClick(); });
  connect(rb1, &QRadioButton::toggled, this, [this] { LineKindClick(); });
  connect(rb2, &QRadioButton::toggled, this, [this] { LineKindClick(); });
  // OKBtnClick runs before the dialog closes, so a newly typed number is already in the list
  // afterwards.
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    OKBtnClick();
    accept();
  });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  siLang1 = new TFormTranslator(this, "dlgConnect", &ConnectTable);
  siLang1->Apply();
  // Design state until LoadSettings enables the chosen kind's controls.
  Label2->setEnabled(false);
  Label4->setEnabled(false);
}

std::vector<TPortEntry> TdlgConnect::FillPortList() const {
  return FLister ? FLister() : std::vector<TPortEntry>{};
}

void TdlgConnect::UpdateCOMListBtnClick() {
  std::vector<TPortEntry> ports = FillPortList();
  // Stable sort by name ignoring case, so equal names keep the lister's order; "COM10" sorts
  // before "COM3".
  std::stable_sort(ports.begin(), ports.end(), [](const TPortEntry& a, const TPortEntry& b) {
    return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
  });
  ComPorts->clear();
  // The bridge flag is stored as item data and picks the default below.
  for (const TPortEntry& p : ports) ComPorts->addItem(p.Name, p.Flagged);
  if (ports.empty()) return;
  // The first flagged port wins, otherwise the first port: with COM10, COM3 and a flagged ttyUSB0
  // the choice is index 2.
  int chosen = 0;
  for (int i = 0; i < ComPorts->count(); ++i) {
    if (ComPorts->itemData(i).toBool()) {
      chosen = i;
      break;
    }
  }
  ComPorts->setCurrentIndex(chosen);
}

void TdlgConnect::LoadSettings(TIniFile& Ini) {
  // A stored port that is listed wins over the preselection; a stored device
  // path that is not listed (a pseudo-terminal) is taken when it still exists.
  const QString port = QString::fromStdString(Ini.ReadString("Connect", "ComPort", " "));
  // The part before the first colon: "COM3: cable" gives "COM3"; a text without a colon is its own
  // name.
  const QString portName = port.section(':', 0, 0);
  int listed = ComPorts->findText(port);
  if (listed < 0) listed = ComPorts->findText(portName);
  // The error_code form of exists reports a failure as false instead of throwing.
  std::error_code ec;
  // When neither the full text nor the name is listed and no existing device path matches, the
  // current selection stays.
  if (listed >= 0)
    ComPorts->setCurrentIndex(listed);
  else if (portName.startsWith('/') && std::filesystem::exists(portName.toStdString(), ec))
    ComPorts->setEditText(port);

  cbRegWait->setChecked(Ini.ReadBool("Connect", "WaitCREG", true));
  // A damaged count is kept within the list: at most kMaxPhones numbers are kept.
  const int count = Ini.ReadCount("Connect", "PhonesN", kMaxPhones);
  // Missing PhoneN keys are skipped, so gaps in the numbering leave no blank items.
  for (int i = 1; i <= count; ++i) {
    const std::string key = "Phone" + std::to_string(i);
    if (Ini.ValueExists("Connect", key))
      cbPhones->addItem(QString::fromStdString(Ini.ReadString("Connect", key, "")));
  }
  // The last used number is restored as the edit text, listed or not.
  cbPhones->setEditText(QString::fromStdString(Ini.ReadString("Connect", "Phone", "")));
  SetRadioChecked(rb1, Ini.ReadBool("Connect", "rb1", true));
  SetRadioChecked(rb2, Ini.ReadBool("Connect", "rb2", false));
  // Brings the enabled controls in line with the loaded line kind.
  LineKindClick();
}

void TdlgConnect::SaveSettings(TIniFile& Ini) {
  // The full text is saved, so LoadSettings can match it exactly before falling back to its name.
  Ini.WriteString("Connect", "ComPort", ComPorts->currentText().toStdString());
  int count = 0;
  // Blank items are skipped and the rest numbered without gaps: "123", " ", "456" are saved as
  // Phone1 = 123, Phone2 = 456 and PhonesN = 2.
  for (int i = 0; i < cbPhones->count(); ++i) {
    const QString item = cbPhones->itemText(i);
    if (item.trimmed().isEmpty()) continue;
    ++count;
    Ini.WriteString("Connect", "Phone" + std::to_string(count), item.toStdString());
  }
  Ini.WriteInteger("Connect", "PhonesN", count);
  Ini.WriteString("Connect", "Phone", cbPhones->currentText().toStdString());
  Ini.WriteBool("Connect", "WaitCREG", cbRegWait->isChecked());
  Ini.WriteBool("Connect", "rb1", rb1->isChecked());
  Ini.WriteBool("Connect", "rb2", rb2->isChecked());
}

// Connected to both radios' toggles; it reads both buttons, so the off and on toggles of one
// switch end in the same state.
void TdlgConnect::LineKindClick() {
  const bool modem = rb2->isChecked();
  Label2->setEnabled(modem);
  cbPhones->setEnabled(modem);
  Label4->setEnabled(modem);
  cbRegWait->setEnabled(modem);
  CheckBox1->setEnabled(rb1->isChecked());
}

void TdlgConnect::OKBtnClick() {
  const QString number = cbPhones->currentText();
  // An empty or already listed number leaves the list as it is.
  if (number.isEmpty() || cbPhones->findText(number) >= 0) return;
  // A full list loses its last item before the new number goes to the top: with 10 numbers, the
  // tenth is dropped.
  if (cbPhones->count() >= kMaxPhones) cbPhones->removeItem(cbPhones->count() - 1);
  cbPhones->insertItem(0, number);
  cbPhones->setCurrentIndex(0);
}

// The signal's receivers and, when there is one, the host both get the help request.
void TdlgConnect::cbPhonesContextPopup(int Context, const QPoint& GlobalPos) {
  emit HelpContextRequested(Context, GlobalPos);
  if (FHost) FHost->PopupHelp(Context, GlobalPos);
}

QString TdlgConnect::PortText() const { return ComPorts->currentText(); }

std::string TdlgConnect::PortName() const {
  // Only the part before the first colon: "COM3: cable" gives "COM3", and a typed "/dev/ttyUSB0"
  // stays as it is.
  return ComPorts->currentText().section(':', 0, 0).toStdString();
}

bool TdlgConnect::ModemMode() const { return rb2->isChecked(); }
QString TdlgConnect::PhoneNumber() const { return cbPhones->currentText(); }
bool TdlgConnect::WaitRegistration() const { return cbRegWait->isChecked(); }
bool TdlgConnect::WaitReady() const { return CheckBox1->isChecked(); }
