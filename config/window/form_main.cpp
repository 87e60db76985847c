// The main window itself: its construction, the page tree and the pages, the
// settings files, the texts, the toolbar's and the menus' commands, what a page
// or dialog asks of it, and the timers that drain the output queue and connect
// at start.
// The connection's start and end are in form_main_connection.cpp, what a
// session asks of the window in form_main_session.cpp, the firmware updates in
// form_main_firmware.cpp.
#include "config/window/form_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "config/window/dlg_splash.h"
#include "config/window/f_param.h"
#include "config/window/form_about.h"
#include "config/window/form_common.h"
#include "config/window/form_events.h"
#include "config/window/form_gps.h"
#include "config/window/form_history.h"
#include "config/window/form_flags.h"
#include "config/window/form_gprs.h"
#include "config/window/form_phones.h"
#include "config/window/form_incl.h"
#include "config/window/form_keys.h"
#include "config/window/form_main_internal.h"
#include "config/window/form_rdlg.h"
#include "config/window/form_update_builtin.h"
#include "config/window/form_update_hex_file.h"
#include "config/session/main_thread.h"
#include "config/window/form_mkey_change.h"
#include "config/window/out_appliers.h"
#include "config/window/out_array.h"
#include "config/window/settings_files.h"
#include "config/window/terminal_form.h"
#include "config/window/translation.h"
#include "link/shared_texts.h"
#include "platform/program_folder.h"

#ifndef KORTUNER_VERSION
#define KORTUNER_VERSION "1.0.0"
#endif

namespace {

const char* const kDriverPageUrl = "https://www.silabs.com/developers/usb-to-uart-bridge-vcp-drivers";

const char* const kSettingsOpenFilterRu = "Файл настроек (*.ini);;Все файлы (*.*)";
const char* const kSettingsOpenFilterEn = "Settings file (*.ini);;All files (*.*)";
const char* const kSettingsSaveFilterRu = "Файл настроек(*.ini);;Текстовые файлы(*.txt);;Все файлы(*.*)";
const char* const kSettingsSaveFilterEn = "Settings files(*.ini);;Text files(*.txt);;All files(*.*)";

TTranslationTable MainTable() {
  TTranslationTable t("formMain");
  t.Caption("formMain", "Программа настройки Korvant-2", "Korvant-2 setup program");
  t.Caption("tbtnConnect", "Подключиться", "Connect");
  t.Caption("tbtnDisconnect", "Отключиться", "Disconnect");
  t.Caption("tbtnRead", "Прочитать", "Read");
  t.Caption("tbtnWrite", "Записать", "Save");
  t.Caption("tbtnReadAll", "Прочитать всё", "Read all");
  t.Caption("tbtnWriteAll", "Записать всё", "Save all");
  t.Caption("RzBitBtn1", "Очистить", "Clear");
  t.Caption("RzBitBtn2", "Сохранить", "Save");
  t.Caption("mnuFile", "Файл", "File");
  t.Caption("mnuExit", "Выход", "Quit");
  t.Caption("mnuConnections", "Соединение", "Connection");
  t.Caption("mnuConnect", "Подключиться", "Connect");
  t.Caption("mnuDisconnect", "Отключиться", "Disconnect");
  t.Caption("mnuProperties", "Настройки", "Settings");
  t.Caption("N3", "Настройка параметров", "Parameters setup");
  t.Caption("mnuSave", "Сохранить", "Save");
  t.Caption("mnuLoad", "Загрузить", "Load");
  t.Caption("N1", "По умолчанию", "Default");
  t.Caption("N2", "По умолчанию все", "All by default");
  t.Caption("mnuUpdate", "Панель", "Panel");
  t.Caption("N4", "Обновить версию прошивки из файла", "Update firmware version");
  t.Caption("N5", "Изменить мастер ключ", "Change master key");
  t.Caption("N7", "Обновить версию прошивки", "Update firmware");
  t.Caption("mnuHelp", "Помощь", "Help");
  t.Caption("mnuAbout", "О программе", "About");
  t.Caption("N6", "Скачать драйвер для кабеля программирования", "Download the programming cable driver");
  t.Caption("WhatIs", "Что это такое?", "What is it?");
  t.Add("StatusPanel0", "Com-порт:", "Com-port:");
  t.Add("StatusPanel1", "Телефон:", "Phone:");
  t.Add("StatusPanel2", "Версия прошивки:", "Firmware version:");
  // Read all / Write all broken off by the session's end; %1 is the page.
  t.Add("strReadAllBroken", "Чтение настроек не завершено: остановлено на странице \"%1\"",
        "Settings reading not complete: stopped at page \"%1\"");
  t.Add("strWriteAllBroken", "Запись настроек не завершена: остановлена на странице \"%1\"",
        "Settings saving not complete: stopped at page \"%1\"");
  // Read all / Write all with fields that failed: %1 how many, %2 the pages
  // ("<page>": <how many>, ...).
  t.Add("strReadAllFailed", "Не прочитано полей: %1 (%2)", "Fields not read: %1 (%2)");
  t.Add("strWriteAllFailed", "Не записано полей: %1 (%2)", "Fields not written: %1 (%2)");
  t.Add("strWorkModeUnread", "Не удалось прочитать режим работы прибора: включение ключей Touch Memory не изменено",
        "Unable to read the device's work mode: the Touch Memory keys switch is left unchanged");
  // A page that this panel does not have; %1 is the page.
  t.Add("strPageNotForPanel", "У этой панели нет страницы \"%1\": обмен с панелью не выполнялся",
        "This panel has no page \"%1\": nothing was exchanged with the panel");
  // A control the session named that the window does not have.
  t.Add("strControlMissing", "Элемент окна не найден: страница \"%1\", элемент \"%2\"",
        "Window control not found: page \"%1\", control \"%2\"");
  t.Add("strEndingCall", "Отключение: завершение GSM-вызова...", "Disconnecting: ending the GSM call...");
  t.Add("strEndingCable", "Отключение: завершение сеанса с панелью...", "Disconnecting: ending the panel session...");
  t.Add("strNoHelpFile", "Файл справки не найден:\n%1", "Help file not found:\n%1");
  t.Add("strCannotOpen", "Не удалось открыть:\n%1\nВ системе нет программы, которая его откроет.",
        "Cannot open:\n%1\nNo program on this system opens it.");
  t.Add("OpenFilter", kSettingsOpenFilterRu, kSettingsOpenFilterEn);
  t.Add("SaveFilter", kSettingsSaveFilterRu, kSettingsSaveFilterEn);
  AddSharedTexts(t, true);
  return t;
}
TTableRegistrar gMainTable("formMain", &MainTable);

const char* const kFirmwareWarning =
    "Внимание: в момент перепрошивки необходимо обеспечить постоянное питание прибора!\r\n"
    "Во избежание поломки прибора не прерывайте связь между программой и прибором\r\n"
    "во время перепрошивки!\r\n"
    "Настройки прибора после перепрошивки останутся прежними.\r\n"
    "После окончания перепрошивки необходимо подождать 10 минут перед подключением\r\n"
    "к прибору, после того как вы убедитесь что версия прошивки изменилась, очистите историю прибора.\r\n"
    "\r\n"
    "Продолжить?";

QAction* MakeAction(QObject* parent, const char* name, const QString& text) {
  auto* a = new QAction(text, parent);
  a->setObjectName(name);
  return a;
}

QMenu* MakeMenu(QWidget* parent, const char* name, const QString& text) {
  auto* m = new QMenu(text, parent);
  m->setObjectName(name);
  m->menuAction()->setObjectName(QString(name) + "Item");
  return m;
}

// The extension a file filter names ("txt" of "Текстовые файлы(*.txt)"); for
// a filter of every file ("*.*"), Fallback.
QString FilterExtension(const QString& filter, const QString& fallback) {
  const QRegularExpressionMatch m = QRegularExpression(R"(\*\.(\w+))").match(filter);
  return m.hasMatch() ? m.captured(1) : fallback;
}

// The save dialog of the settings files and the log. A name typed without an
// extension gets the chosen filter's (defaultSuffix for "all files"); the name it
// returns carries it already, so the question before overwriting is asked about
// the file that is really written.
QString AskSaveFileName(QWidget* parent, const QString& folder, const QString& filters,
                        const QString& selectedFilter, const QString& defaultSuffix) {
  QFileDialog dlg(parent, QString(), folder, filters);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  if (!selectedFilter.isEmpty()) dlg.selectNameFilter(selectedFilter);
  const auto follow = [&dlg, &defaultSuffix](const QString& filter) {
    dlg.setDefaultSuffix(FilterExtension(filter, defaultSuffix));
  };
  follow(dlg.selectedNameFilter());
  QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, follow);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
  return dlg.selectedFiles().front();
}

}  // namespace

// The file version of a program file; empty when there is none to read.
std::string GetFileVersionText(const std::string& fileName) {
  if (fileName.empty() || !QFileInfo::exists(Q(fileName))) return {};
  return KORTUNER_VERSION;
}

// ============================================================ creation

TformMain::TformMain(QWidget* parent) : QMainWindow(parent) {
  FRtsFlag = false;
  FCreating = true;
  setObjectName("formMain");
  BuildWindow();
  siLang1 = new TFormTranslator(this, "formMain", &MainTable);
  siLang1->Apply();
  connect(siLang1, &TFormTranslator::ChangeLanguage, this, [this] { UpdateStrings(); });
  UpdateStrings();
  FOutArray = new TOutArray();
  // What a worker queues is drained as soon as the window's thread comes to
  // it; the 50 ms timer stays as the fallback.
  FOutArray->SetDrainRequest(
      [this] { QMetaObject::invokeMethod(this, [this] { DrainRequested(); }, Qt::QueuedConnection); });
  CreatePages();
  LoadStartSettings();
  for (const TPage& p : FPages) PlacePage(p.page);
  FCurrentPage = nullptr;
  if (TformIncl* first = FirstPage()) {
    for (const TPage& p : FPages)
      if (p.page != first) p.page->hide();
    ShowPage(first);
  }
  FCreating = false;
  ResetResumeState();

  // The dialogs that live for the whole run.
  dlgSplash = new TdlgSplash(this);
  FormAbout = new TFormAbout(this);
  formRDlg = new TformRDlg(this, this);
  formUpdateInsertion = new TformUpdateInsertion(this);
  formUpdateIns = new TformUpdateIns(this);
  fParam = new TfParam(this);
  connect(fParam, &TfParam::LanguageSelected, this, [this](int n) { FLanguage = n; });
  TerminalForm = new TTerminalForm(nullptr);
  TerminalForm->SetSender([this](const std::string& line) {
    if (!FController) return;
    try {
      FController->SendTerminalLine(line);
    } catch (const std::exception& e) {
      QMessageBox::critical(TerminalForm, QString(), QString::fromStdString(e.what()));
    }
  });

  qApp->installEventFilter(this);
  LoadWindowState();
  Timer1->start();
  Timer2->start();
}

TformMain::~TformMain() {
  FDestroying = true;
  qApp->removeEventFilter(this);
  SaveExitSettings();
  if (FMainThread || FController || FPortWorker) tbtnDisconnectClick();
  // The update dialogs go while the window's members they touch still exist.
  delete formUpdateIns;
  formUpdateIns = nullptr;
  delete formUpdateInsertion;
  formUpdateInsertion = nullptr;
  delete TerminalForm;
  TerminalForm = nullptr;
  Timer1->stop();
  delete FOutArray;
  FOutArray = nullptr;
}

void TformMain::BuildWindow() {
  resize(1000, 680);  // wide enough for the status bar's six panels
  ToolBar1 = addToolBar("ToolBar1");
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  tbtnConnect = MakeAction(this, "tbtnConnect", "Подключиться");
  tbtnDisconnect = MakeAction(this, "tbtnDisconnect", "Отключиться");
  tbtnRead = MakeAction(this, "tbtnRead", "Прочитать");
  tbtnWrite = MakeAction(this, "tbtnWrite", "Записать");
  tbtnReadAll = MakeAction(this, "tbtnReadAll", "Прочитать всё");
  tbtnWriteAll = MakeAction(this, "tbtnWriteAll", "Записать всё");
  tbtnConnect->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
  tbtnDisconnect->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
  tbtnRead->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  tbtnWrite->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  tbtnReadAll->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  tbtnWriteAll->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  for (QAction* a : {tbtnConnect, tbtnDisconnect, tbtnRead, tbtnWrite, tbtnReadAll, tbtnWriteAll})
    ToolBar1->addAction(a);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (QAction* a : {tbtnDisconnect, tbtnRead, tbtnWrite, tbtnReadAll, tbtnWriteAll}) a->setEnabled(false);
  connect(tbtnConnect, &QAction::triggered, this, [this] { tbtnConnectClick(); });
  connect(tbtnDisconnect, &QAction::triggered, this, [this] { tbtnDisconnectClick(); });
  connect(tbtnRead, &QAction::triggered, this, [this] { tbtnReadClick(); });
  connect(tbtnWrite, &QAction::triggered, this, [this] { tbtnWriteClick(); });
  connect(tbtnReadAll, &QAction::triggered, this, [this] { tbtnReadAllClick(); });
  connect(tbtnWriteAll, &QAction::triggered, this, [this] { tbtnWriteAllClick(); });

  RzSplitter1 = new QSplitter(Qt::Vertical, this);
  RzSplitter1->setObjectName("RzSplitter1");
  setCentralWidget(RzSplitter1);
  RzSplitter2 = new QSplitter(Qt::Horizontal, RzSplitter1);
  RzSplitter2->setObjectName("RzSplitter2");
  tv1 = new QTreeWidget(RzSplitter2);
  tv1->setObjectName("tv1");
  tv1->setHeaderHidden(true);
  tv1->setRootIsDecorated(false);
  tv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PagePane = new QWidget(RzSplitter2);
  PagePane->setObjectName("PagePane");
  RzSplitter2->setStretchFactor(0, 16);
  RzSplitter2->setStretchFactor(1, 84);
  RzSplitter2->setSizes({160, 840});  // the page tree takes 16 %
  connect(tv1, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item, QTreeWidgetItem*) { PageTreeChange(item); });

  auto* logPart = new QWidget(RzSplitter1);
  auto* logLayout = new QHBoxLayout(logPart);
  logLayout->setContentsMargins(0, 0, 0, 0);
  Memo1 = new QPlainTextEdit(logPart);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette pal = Memo1->palette();
  pal.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE1));  // info-tip colour
  Memo1->setPalette(pal);
  RzPanel3 = new QWidget(logPart);
  RzPanel3->setObjectName("RzPanel3");
  auto* panel3Layout = new QVBoxLayout(RzPanel3);
  RzBitBtn1 = new QPushButton("Очистить", RzPanel3);
  RzBitBtn1->setObjectName("RzBitBtn1");
  RzBitBtn2 = new QPushButton("Сохранить", RzPanel3);
  RzBitBtn2->setObjectName("RzBitBtn2");
  panel3Layout->addWidget(RzBitBtn1);
  panel3Layout->addWidget(RzBitBtn2);
  panel3Layout->addStretch(1);
  logLayout->addWidget(Memo1, 1);
  logLayout->addWidget(RzPanel3);
  connect(RzBitBtn1, &QPushButton::clicked, this, [this] { Memo1->clear(); });
  connect(RzBitBtn2, &QPushButton::clicked, this, [this] { SaveLogClick(); });
  RzSplitter1->setStretchFactor(0, 3);
  RzSplitter1->setStretchFactor(1, 1);

  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar1");
  const int widths[6] = {60, 80, 120, 200, 200, 50};
  for (int i = 0; i < 6; ++i) {
    auto* l = new QLabel(bar);
    l->setObjectName(QString("StatusPanel%1").arg(i));
    l->setMinimumWidth(i == 4 ? 0 : widths[i]);  // panel 4: wide only with its progress bar
    l->setFrameShape(QFrame::StyledPanel);
    // Panel 4 only hosts the progress bar: it takes the room that is left, so
    // that the texts of the other panels (the IMEI last) are never cut off.
    bar->addWidget(l, i == 4 ? 1 : 0);
    StatusBar1Panels[static_cast<size_t>(i)] = l;
  }
  RzProgressBar1 = new QProgressBar(StatusBar1Panels[4]);
  RzProgressBar1->setObjectName("RzProgressBar1");
  RzProgressBar1->setGeometry(1, 1, widths[4] - 8, 16);
  RzProgressBar1->setVisible(false);

  BuildMenus();

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(50);
  connect(Timer1, &QTimer::timeout, this, [this] { DrainQueueTimer(); });
  Timer2 = new QTimer(this);
  Timer2->setObjectName("Timer2");
  Timer2->setInterval(1000);
  connect(Timer2, &QTimer::timeout, this, [this] { ConnectAtStartTimer(); });
}

void TformMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  mnuFile = MakeMenu(this, "mnuFile", "Файл");
  mnuExit = MakeAction(this, "mnuExit", "Выход");
  mnuFile->addAction(mnuExit);
  connect(mnuExit, &QAction::triggered, this, [this] { close(); });

  mnuConnections = MakeMenu(this, "mnuConnections", "Соединение");
  mnuConnect = MakeAction(this, "mnuConnect", "Подключиться");
  mnuDisconnect = MakeAction(this, "mnuDisconnect", "Отключиться");
  mnuDisconnect->setEnabled(false);
  mnuConnections->addAction(mnuConnect);
  mnuConnections->addAction(mnuDisconnect);
  connect(mnuConnect, &QAction::triggered, this, [this] { tbtnConnectClick(); });
  connect(mnuDisconnect, &QAction::triggered, this, [this] { tbtnDisconnectClick(); });

  mnuProperties = MakeMenu(this, "mnuProperties", "Настройки");
  N3 = MakeAction(this, "N3", "Настройка параметров");
  mnuSave = MakeAction(this, "mnuSave", "Сохранить");
  mnuLoad = MakeAction(this, "mnuLoad", "Загрузить");
  N1 = MakeAction(this, "N1", "По умолчанию");
  N2 = MakeAction(this, "N2", "По умолчанию все");
  for (QAction* a : {N3, mnuSave, mnuLoad, N1, N2}) mnuProperties->addAction(a);
  connect(N3, &QAction::triggered, this, [this] { if (fParam) fParam->exec(); });
  connect(mnuSave, &QAction::triggered, this, [this] { mnuSaveClick(); });
  connect(mnuLoad, &QAction::triggered, this, [this] { mnuLoadClick(); });
  connect(N1, &QAction::triggered, this, [this] { if (FCurrentPage) FCurrentPage->LoadDefaults(); });
  connect(N2, &QAction::triggered, this, [this] {
    for (const TPage& p : FPages) p.page->LoadDefaults();
  });

  mnuUpdate = MakeMenu(this, "mnuUpdate", "Панель");
  N4 = MakeAction(this, "N4", "Обновить версию прошивки из файла");
  N5 = MakeAction(this, "N5", "Изменить мастер ключ");
  N7 = MakeAction(this, "N7", "Обновить версию прошивки");
  for (QAction* a : {N4, N5, N7}) mnuUpdate->addAction(a);
  N4->setVisible(false);
  N5->setVisible(false);
  mnuUpdate->menuAction()->setVisible(false);
  connect(N4, &QAction::triggered, this, [this] { UpdateFromHexClick(); });
  connect(N5, &QAction::triggered, this, [this] { ChangeMasterKeyClick(); });
  connect(N7, &QAction::triggered, this, [this] { CheckFirmwareClick(); });

  mnuHelp = MakeMenu(this, "mnuHelp", "Помощь");
  mnuAbout = MakeAction(this, "mnuAbout", "О программе");
  N6 = MakeAction(this, "N6", "Скачать драйвер для кабеля программирования");
  mnuHelp->addAction(mnuAbout);
  mnuHelp->addAction(N6);
  connect(mnuAbout, &QAction::triggered, this, [this] { if (FormAbout) FormAbout->exec(); });
  connect(N6, &QAction::triggered, this, [this] { DownloadDriverClick(); });

  for (QMenu* m : {mnuFile, mnuConnections, mnuProperties, mnuUpdate, mnuHelp}) bar->addMenu(m);

  pHelpMenu = MakeMenu(this, "pHelpMenu", QString());
  WhatIs = MakeAction(this, "WhatIs", "Что это такое?");
  pHelpMenu->addAction(WhatIs);
  connect(WhatIs, &QAction::triggered, this, [this] { WhatIsClick(); });
}

void TformMain::CreatePages() {
  for (const TPageInfo& info : PageTable()) {
    TformIncl* page = info.create(PagePane, this);
    FPages.push_back({page, &info});
    page->installEventFilter(this);
    if (auto* common = dynamic_cast<TformCommon*>(page)) formCommon = common;
    if (auto* gps = dynamic_cast<TformGPS*>(page)) formGPS = gps;
    if (auto* gprs = dynamic_cast<TformGPRS*>(page)) formGPRS = gprs;
    if (auto* events = dynamic_cast<TformEvents*>(page)) formEvents = events;
    if (auto* flags = dynamic_cast<TformFlags*>(page)) formFlags = flags;
    if (auto* history = dynamic_cast<TformHistory*>(page)) formHistory = history;
    if (auto* phones = dynamic_cast<TformPhones*>(page)) formPhones = phones;
    if (auto* keys = dynamic_cast<TformKeys*>(page)) formKeys = keys;
  }
  // Page tree: a node for each page the program has, in the tree's order.
  for (int stateIndex : kTreeOrder)
    for (const TPage& p : FPages)
      if (p.info->stateIndex == stateIndex) {
        auto* node = new QTreeWidgetItem(tv1);
        node->setData(0, Qt::UserRole, stateIndex);
      }
  FillPageTree();
}

const TPageInfo* TformMain::PageInfoOf(const TformIncl* page) const {
  for (const TPage& p : FPages)
    if (p.page == page) return p.info;
  return nullptr;
}

std::vector<TformIncl*> TformMain::PageList() const {
  std::vector<TformIncl*> pages;
  for (const TPage& p : FPages) pages.push_back(p.page);
  return pages;
}

// ============================================================ settings files

void TformMain::LoadStartSettings() {
  try {
    TIniFile ini = OpenCurrentIni();
    FRtsFlag = ini.ReadBool("formMain", "RTS", false);
    for (const TPage& p : FPages) p.page->LoadSettings(ini);
    ApplyNsPoint(ini.ReadString("FormNSPoint", "nspoint", "") == "1");
    try {
      const bool show = ini.ReadString("FormHistory", "showReadPoint", "0") == "1";
      if (formHistory) {
        formHistory->lbRPoint->setVisible(show);
        formHistory->etRPoint->setVisible(show);
        if (show) formHistory->etRPoint->setText(Q(ini.ReadString("FormHistory", "etRPoint", "12CE")));
      }
    } catch (...) {
      if (formHistory) {
        formHistory->lbRPoint->setVisible(false);
        formHistory->etRPoint->setVisible(false);
      }
    }
    const bool updateMenu = ini.ReadString("Update", "UpdatePanelVersion", "") == "wepuno";
    N4->setVisible(updateMenu);
    mnuUpdate->menuAction()->setVisible(updateMenu);
    RzProgressBar1->setVisible(updateMenu);
    StatusBar1Panels[4]->setMinimumWidth(updateMenu ? 200 : 0);
    FLanguage = ini.ReadInteger("formMain", "Language", 1);
    if (FLanguage < 0) FLanguage = 0;
  } catch (const std::exception&) {
    // An unreadable settings file leaves every default.
  }
}

void TformMain::SaveExitSettings() {
  try {
    TIniFile ini = OpenCurrentIni();
    for (const TPage& p : FPages) p.page->SaveSettings(ini);
    ini.WriteInteger("formMain", "Language", FLanguage);
    ini.WriteString("FormNSPoint", "nspoint", NsPointShown() ? "1" : "");
    ini.UpdateFile();
  } catch (const std::exception&) {
    // The program is ending; nothing sensible can be done about it here.
  }
  SaveWindowState();
}

void TformMain::ApplyNsPoint(bool visible) {
  if (!formHistory) return;
  formHistory->Button1->setVisible(visible);
  formHistory->Edit1->setVisible(visible);
}

bool TformMain::NsPointShown() const { return formHistory && !formHistory->Button1->isHidden(); }

// Position and size of the window, in "windows.ini" of the current folder.
// Saved and restored as the same rectangle: the window's inside, without the
// frame, so the window comes back exactly where it was.
void TformMain::LoadWindowState() {
  try {
    TIniFile ini("windows.ini");
    const int w = ini.ReadInteger("formMain", "Width", 0);
    const int h = ini.ReadInteger("formMain", "Height", 0);
    if (w > 100 && h > 100)
      setGeometry(ini.ReadInteger("formMain", "Left", x()), ini.ReadInteger("formMain", "Top", y()), w, h);
    if (ini.ReadBool("formMain", "Maximized", false)) setWindowState(Qt::WindowMaximized);
  } catch (const std::exception&) {
  }
}

void TformMain::SaveWindowState() {
  try {
    TIniFile ini("windows.ini");
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    ini.WriteInteger("formMain", "Left", g.x());  // the inside, as restored
    ini.WriteInteger("formMain", "Top", g.y());
    ini.WriteInteger("formMain", "Width", g.width());
    ini.WriteInteger("formMain", "Height", g.height());
    ini.WriteBool("formMain", "Maximized", isMaximized());
    ini.UpdateFile();
  } catch (const std::exception&) {
  }
}

void TformMain::mnuSaveClick() {
  const bool en = FLanguage == 2;
  const QString file = AskSaveFileName(this, Q(ProgramFolder()), en ? kSettingsSaveFilterEn : kSettingsSaveFilterRu,
                                       QString(), "ini");
  if (file.isEmpty()) return;
  try {
    ::ExportSettings(file.toStdString(), PageList(), NsPointShown());
  } catch (const std::exception& e) {
    QMessageBox::critical(this, QString(), QString::fromStdString(e.what()));
  }
}

void TformMain::mnuLoadClick() {
  const bool en = FLanguage == 2;
  const QString path = QFileDialog::getOpenFileName(this, QString(), Q(ProgramFolder()),
                                                    en ? kSettingsOpenFilterEn : kSettingsOpenFilterRu);
  if (path.isEmpty()) return;
  try {
    ApplyNsPoint(::ImportSettings(path.toStdString(), PageList()));
  } catch (const std::exception& e) {
    QMessageBox::critical(this, QString(), QString::fromStdString(e.what()));
  }
}

void TformMain::SaveLogClick() {
  const bool en = FLanguage == 2;
  const QString path = AskSaveFileName(this, QString(), en ? kSettingsSaveFilterEn : kSettingsSaveFilterRu,
                                       en ? "Text files(*.txt)" : "Текстовые файлы(*.txt)", QString());
  if (path.isEmpty()) return;
  try {
    SaveLogFile(path.toStdString(), Memo1->toPlainText().split('\n'));
  } catch (const std::exception& e) {
    QMessageBox::critical(this, QString(), QString::fromStdString(e.what()));
  }
}

// ============================================================ texts

void TformMain::UpdateStrings() {
  ReloadSharedTexts();  // the page tree's texts, the error texts, the help file
  const std::string version = GetFileVersionText(QCoreApplication::applicationFilePath().toStdString());
  QString caption = windowTitle();
  if (!version.empty() && !caption.contains(Q(version))) setWindowTitle(caption + " v" + Q(version));
  if (!FMainThread && !FController) {
    for (int i = 0; i < 3; ++i)
      StatusBar1Panels[static_cast<size_t>(i)]->setText(siLang1->Str(QString("StatusPanel%1").arg(i)));
  }
  FillPageTree();
}

void TformMain::FillPageTree() {
  const TSharedTexts& t = SharedTexts();
  int widest = 0;
  for (int i = 0; i < tv1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = tv1->topLevelItem(i);
    const int stateIndex = node->data(0, Qt::UserRole).toInt();
    for (const TPage& p : FPages)
      if (p.info->stateIndex == stateIndex) node->setText(0, Q(t.*(p.info->treeText)));
    widest = std::max(widest, tv1->fontMetrics().horizontalAdvance(node->text(0)));
  }
  // The pane is never narrower than its longest node text (in either language),
  // with the item margins, the frame and room for a scroll bar.
  const int margins = 2 * (tv1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tv1) + 1) +
                      2 * tv1->frameWidth() + tv1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tv1);
  tv1->setMinimumWidth(widest + margins + 2);
}

// ============================================================ pages

void TformMain::PlacePage(TformIncl* page) {
  page->setParent(PagePane);
  page->setGeometry(PagePane->rect());
  page->show();
}

void TformMain::ShowPage(TformIncl* page) {
  // Only a page the tree has a node for is shown, so that the page on screen
  // is always the tree's (a new-line panel's tree has no Keys node).
  if (!page || !TreeNodeOf(page)) return;
  FShowingPage = true;
  page->hide();
  if (FCurrentPage && FCurrentPage != page) FCurrentPage->hide();
  page->setGeometry(PagePane->rect());
  FCurrentPage = page;
  page->show();
  page->raise();
  FShowingPage = false;
  SelectTreeNodeOf(page);
}

QTreeWidgetItem* TformMain::TreeNodeOf(const TformIncl* page) const {
  const TPageInfo* info = PageInfoOf(page);
  if (!info) return nullptr;
  for (int i = 0; i < tv1->topLevelItemCount(); ++i)
    if (tv1->topLevelItem(i)->data(0, Qt::UserRole).toInt() == info->stateIndex) return tv1->topLevelItem(i);
  return nullptr;
}

void TformMain::SelectTreeNodeOf(TformIncl* page) {
  QTreeWidgetItem* node = TreeNodeOf(page);
  if (node && tv1->currentItem() != node) {
    QSignalBlocker block(tv1);
    tv1->setCurrentItem(node);
  }
}

void TformMain::PageTreeChange(QTreeWidgetItem* item) {
  if (!item) return;
  const int stateIndex = item->data(0, Qt::UserRole).toInt();
  // The Keys page is not shown for a connected new-line panel; the tree goes
  // back to the page on screen.
  if (stateIndex == kKeysStateIndex && FController && FController->GetNewLineFlag()) {
    SelectTreeNodeOf(FCurrentPage);
    return;
  }
  for (const TPage& p : FPages)
    if (p.info->stateIndex == stateIndex) {
      ShowPage(p.page);
      return;
    }
}

bool TformMain::eventFilter(QObject* watched, QEvent* event) {
  // A page shown by other means than ShowPage (the Read all / Write all
  // commands show the page they work on) becomes the current page, so that
  // Read, Write and Default act on the page on screen.
  if (event->type() == QEvent::ShowToParent && !FCreating && !FShowingPage) {
    for (const TPage& p : FPages)
      if (p.page == watched && p.page != FCurrentPage) {
        if (FCurrentPage) FCurrentPage->hide();
        FCurrentPage = p.page;
        p.page->setGeometry(PagePane->rect());
        p.page->raise();
        SelectTreeNodeOf(p.page);
        break;
      }
  }
  if (event->type() == QEvent::Resize && watched == PagePane && FCurrentPage)
    FCurrentPage->setGeometry(PagePane->rect());
  // Ctrl+Alt+T anywhere in the window opens the terminal.
  if (event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == this && ke->key() == Qt::Key_T &&
        (ke->modifiers() & Qt::ControlModifier) && (ke->modifiers() & Qt::AltModifier)) {
      if (TerminalForm) {
        TerminalForm->show();
        TerminalForm->raise();
      }
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ============================================================ toolbar and menu commands

void TformMain::SetCommand(uint8_t code, TformIncl* page) {
  if (FMainThread) FMainThread->SetCommand(code, page);
}

// The page goes with the code: the loop hands it to the controller when the
// command starts, so that it never changes the page of a command running.
void TformMain::tbtnReadClick() {
  if (!FController || !FCurrentPage) return;
  // A page the panel does not have is refused, and keeps what it shows.
  const TPageInfo* info = PageInfoOf(FCurrentPage);
  if (!info || info->IsFor(FController->Identity())) FCurrentPage->ClearPage();
  SetCommand(kCmdReadPage, FCurrentPage);
}

void TformMain::tbtnWriteClick() {
  if (!FController || !FCurrentPage) return;
  FCurrentPage->ResetHighlight();
  SetCommand(kCmdWritePage, FCurrentPage);
}

void TformMain::tbtnReadAllClick() {
  // A page this panel does not have keeps what it shows (and what the
  // settings file will keep), since nothing is read into it.
  const TPanelIdentity panel = FController ? FController->Identity() : TPanelIdentity{};
  for (const TPage& p : FPages)
    if (p.info->ReadFor(panel)) p.page->ClearPage();
  SetCommand(kCmdReadAll);
}

void TformMain::tbtnWriteAllClick() {
  for (const TPage& p : FPages) p.page->ResetHighlight();
  SetCommand(kCmdWriteAll);
}

void TformMain::ChangeMasterKeyClick() {
  TformMKeyChange dlg(this, [this](const std::string& current, const std::string& next) {
    if (!FController) return false;
    try {
      std::string reply;
      return FController->SendMasterKey(current, next, reply);
    } catch (const std::exception&) {
      return false;
    }
  });
  dlg.exec();
}

void TformMain::CheckFirmwareClick() {
  if (QMessageBox::question(this, QString(), QString::fromUtf8(kFirmwareWarning),
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    SetCommand(kCmdFirmwareCheck);
}

// Help and the driver page are opened by the system; when it cannot (no help
// file, no program for it), the user is told instead of nothing happening.
bool TformMain::OpenWithSystem(const QUrl& url) {
  return FOpenUrl ? FOpenUrl(url) : QDesktopServices::openUrl(url);
}

void TformMain::WhatIsClick() {
  const QString file = Q(ProgramFolder() + SharedTexts().strpopupFile);
  if (!QFileInfo::exists(file))
    QMessageBox::warning(this, QString(), siLang1->Str("strNoHelpFile").arg(QDir::toNativeSeparators(file)));
  else if (!OpenWithSystem(QUrl::fromLocalFile(file)))
    QMessageBox::warning(this, QString(), siLang1->Str("strCannotOpen").arg(QDir::toNativeSeparators(file)));
}

void TformMain::DownloadDriverClick() {
  if (!OpenWithSystem(QUrl(kDriverPageUrl)))
    QMessageBox::warning(this, QString(), siLang1->Str("strCannotOpen").arg(kDriverPageUrl));
}

// ============================================================ what a page or dialog asks

void TformMain::GiveCommand(uint8_t code) {
  if (FMainThread) FMainThread->SetCommand(code);
}

void TformMain::AppendMemo(const QString& text) { Memo1->appendPlainText(text); }

void TformMain::PopupHelp(int context, const QPoint& pos) {
  FHelpContext = context;
  if (pHelpMenu) pHelpMenu->popup(pos);
}

void TformMain::DisableControls() {
  tv1->setEnabled(false);
  for (QAction* a : {tbtnDisconnect, tbtnRead, tbtnWrite, tbtnReadAll, tbtnWriteAll}) a->setEnabled(false);
  for (QObject* m : ExchangeLockedMenus()) static_cast<QAction*>(m)->setEnabled(false);
}

void TformMain::EnableControls() {
  tv1->setEnabled(true);
  for (QAction* a : {tbtnDisconnect, tbtnRead, tbtnWrite, tbtnReadAll, tbtnWriteAll}) a->setEnabled(true);
  for (QObject* m : ExchangeLockedMenus()) static_cast<QAction*>(m)->setEnabled(true);
}

// ============================================================ timers, events

void TformMain::DrainRequested() {
  if (!FOutArray) return;
  FOutArray->DrainStarted();
  // Draining is off while the timer is: in its own handler (a drain never
  // nests in another) and while the window holds the queue back.
  if (Timer1->isActive() && FOutArray->PeekKind() != 0) DrainOutQueue(*FOutArray);
}

void TformMain::DrainQueueTimer() {
  Timer1->stop();
  if (FOutArray && FOutArray->PeekKind() != 0) DrainOutQueue(*FOutArray);
  Timer1->start();
}

void TformMain::ConnectAtStartTimer() {
  Timer2->stop();
  tbtnConnect->trigger();
}

void TformMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (FShownOnce) return;
  FShownOnce = true;
  if (fParam) fParam->cbLanguage->setCurrentIndex(FLanguage - 1);
  try {
    TLangDispatcher& d = TLangDispatcher::Instance();
    d.LoadAllFromFile(ProgramFolder() + kLanguageFileName);
    d.SetFileName(kLanguageFileName);
    d.SetActiveLanguage(FLanguage);
  } catch (const std::exception&) {
    // Without the language file the interface stays in Russian.
  }
}

// The window's right-click menu would list the toolbar with a check box that
// hides it, and the page buttons with it; the window has no such menu.
QMenu* TformMain::createPopupMenu() { return nullptr; }

void TformMain::closeEvent(QCloseEvent* event) {
  if (FUpdateDialogVisible.load()) {
    event->ignore();
    return;
  }
  if (tbtnDisconnect->isEnabled() || FMainThread) tbtnDisconnectClick();
  if (TerminalForm) TerminalForm->close();
  event->accept();
}
