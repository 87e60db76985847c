/*
 * Builds and runs the main window: menus, a tool bar, an upper pane with object number, progress
 * and three transfer buttons, a lower log pane and a three-part status bar. Connecting and loading
 * a file each create a worker, a device session or a file loader, whose constructor connects to
 * the database on a helper thread while WhileServing keeps the window's events running; its
 * callbacks are then wired and it is started. Each callback passes its work to the window's thread
 * through InWindowThread, where the Thread* handlers update the log, panels, progress and enabled
 * controls. Database settings are read at construction and written once at close.
 */
#include "transfer/window/form_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

#include "platform/datetime.h"
#include "transfer/core/db_thread.h"
#include "transfer/window/form_about.h"
#include "transfer/window/form_connect.h"
#include "transfer/window/form_db.h"
#include "transfer/core/kortrans_settings.h"

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

QLabel* MakeSunkenPanel(QWidget* parent, const char* name) {
  auto* panel = new QLabel(parent);
  panel->setObjectName(name);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setAlignment(Qt::AlignCenter);
  panel->setMinimumHeight(24);
  return panel;
}

// Copies the list entries in order; the edit text is not included unless it is also an entry.
std::vector<std::string> Items(const QComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

// On an editable combo, clear() also empties the edit text, and the first addItem makes the first
// entry current, so the text is saved first and put back last.
void SetItems(QComboBox* combo, const std::vector<std::string>& items) {
  const QString text = combo->currentText();
  combo->clear();
  for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
  combo->setEditText(text);
}

// Puts the combo's text first in its list (see AddToMRU).
void AddToMRU(QComboBox* combo) {
  std::vector<std::string> items = Items(combo);
  ::AddToMRU(items, combo->currentText().toStdString());
  // SetItems keeps the edit text, so the combo shows the same value above its reordered list.
  SetItems(combo, items);
}

// Qt's own texts (the file dialogs' "Save As", "Cancel") are English; the
// program is Russian, so Qt's Russian translations ("qtbase_ru" in Qt's
// translations folder) are installed once for the application. Kortuner does
// the same inside its language switching, which this program does not link.
void InstallQtRussianTexts() {
  QCoreApplication* app = QCoreApplication::instance();
  // The translator is found again by the object name set below, so a second window does not
  // install it twice.
  if (!app || app->findChild<QTranslator*>("qtbase_ru", Qt::FindDirectChildrenOnly)) return;
  auto* translator = new QTranslator(app);
  translator->setObjectName("qtbase_ru");
  if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;  // without them Qt's dialogs stay English
}

}  // namespace

TformMain::TformMain(QWidget* parent) : QMainWindow(parent) {
  InstallQtRussianTexts();
  setObjectName("formMain");
  setWindowTitle("Программа перекачивания истории Korvant в БД MySQL v 1.0.007");

  // Menus.
  N1 = menuBar()->addMenu("Файл");
  N1->setObjectName("N1");
  N2 = N1->addAction("Выход", this, [this] { ExitClick(); });
  N2->setObjectName("N2");
  N2->setShortcut(QKeySequence("Ctrl+X"));
  N5 = menuBar()->addMenu("Настройки");
  N5->setObjectName("N5");
  mnuConnectDB = N5->addAction("Настройки подключения к БД", this, [this] { mnuConnectDBClick(); });
  mnuConnectDB->setObjectName("mnuConnectDB");
  N6 = menuBar()->addMenu("Соединение");
  N6->setObjectName("N6");
  mnuConnect = N6->addAction("Подключиться", this, [this] { tbConnectClick(); });
  mnuConnect->setObjectName("mnuConnect");
  mnuConnect->setShortcut(QKeySequence("Ctrl+C"));
  mnuDisconnect = N6->addAction("Отключиться", this, [this] { tbDisconnectClick(); });
  mnuDisconnect->setObjectName("mnuDisconnect");
  mnuDisconnect->setShortcut(QKeySequence("Ctrl+D"));
  N3 = menuBar()->addMenu("Помощь");
  N3->setObjectName("N3");
  N4 = N3->addAction("О программе", this, [this] { AboutClick(); });
  N4->setObjectName("N4");
  N4->setShortcut(QKeySequence(Qt::Key_F1));

  // Tool bar.
  auto* tools = addToolBar("Korvant");
  tools->setObjectName("ToolBar1");
  tools->setMovable(false);
  tbConnect = new QToolButton(tools);
  tbConnect->setObjectName("tbConnect");
  tbConnect->setText("Подключиться");
  tbConnect->setToolTip("Подключиться к Korvant");
  tbConnect->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tbDisconnect = new QToolButton(tools);
  tbDisconnect->setObjectName("tbDisconnect");
  tbDisconnect->setText("Отключиться");
  tbDisconnect->setToolTip("Отключиться от Korvant");
  tbDisconnect->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tools->addWidget(tbConnect);
  tools->addWidget(tbDisconnect);
  connect(tbConnect, &QToolButton::clicked, this, [this] { tbConnectClick(); });
  connect(tbDisconnect, &QToolButton::clicked, this, [this] { tbDisconnectClick(); });

  // Upper pane: object, progress, transfer buttons.
  auto* upper = new QWidget;
  auto* objectBox = new QGroupBox("Объект", upper);
  pOBJ = MakeSunkenPanel(objectBox, "pOBJ");
  auto* objectRow = new QHBoxLayout(objectBox);
  objectRow->addWidget(new QLabel("Номер объекта", objectBox));
  objectRow->addWidget(pOBJ, 1);
  auto* historyBox = new QGroupBox("История", upper);
  PPr = MakeSunkenPanel(historyBox, "PPr");
  ProgressBar1 = new QProgressBar(historyBox);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  // Called only after the bar and the PPr panel exist, since it sets both.
  ResetProgress();
  auto* historyColumn = new QVBoxLayout(historyBox);
  historyColumn->addWidget(PPr);
  historyColumn->addWidget(ProgressBar1);
  btnLoadHistoryToDB = MakeButton(upper, "btnLoadHistoryToDB", "Загрузить историю из Korvant в БД");
  btnLoadHistoryToFile =
      MakeButton(upper, "btnLoadHistoryToFile", "Загрузить историю из Korvant в файл");
  btnLoadHistoryFromFile =
      MakeButton(upper, "btnLoadHistoryFromFile", "Загрузить историю из файла в БД");
  // The style's own margin leaves these long captions touching the frame.
  for (QPushButton* b : {btnLoadHistoryToDB, btnLoadHistoryToFile, btnLoadHistoryFromFile})
    b->setMinimumWidth(b->sizeHint().width() + 2 * b->fontMetrics().averageCharWidth());
  connect(btnLoadHistoryToDB, &QPushButton::clicked, this, [this] { btnLoadHistoryToDBClick(); });
  connect(btnLoadHistoryToFile, &QPushButton::clicked, this,
          [this] { btnLoadHistoryToFileClick(); });
  connect(btnLoadHistoryFromFile, &QPushButton::clicked, this,
          [this] { btnLoadHistoryFromFileClick(); });
  auto* left = new QVBoxLayout;
  left->addWidget(objectBox);
  left->addWidget(historyBox);
  auto* right = new QVBoxLayout;
  right->addWidget(btnLoadHistoryToDB);
  right->addWidget(btnLoadHistoryToFile);
  right->addWidget(btnLoadHistoryFromFile);
  right->addStretch(1);
  auto* upperRow = new QHBoxLayout(upper);
  upperRow->addLayout(left, 1);
  upperRow->addLayout(right);

  // Lower pane: the log and its clear button.
  auto* lower = new QWidget;
  log = new QPlainTextEdit(lower);
  log->setObjectName("log");
  log->setReadOnly(true);
  log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  btnClear = MakeButton(lower, "btnClear", "Очистить");
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  auto* side = new QVBoxLayout;
  side->addWidget(btnClear);
  side->addStretch(1);
  auto* lowerRow = new QHBoxLayout(lower);
  lowerRow->setContentsMargins(0, 0, 0, 0);
  lowerRow->addWidget(log, 1);
  lowerRow->addLayout(side);

  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->addWidget(upper);
  splitter->addWidget(lower);
  // Extra height when the window grows goes to the log pane.
  splitter->setStretchFactor(1, 1);
  setCentralWidget(splitter);

  // Panel 0 shows the port and panel 1 the firmware version as workers report them; panel 2 shows
  // what WhileServing waits for and, with stretch 1, fills the rest of the bar.
  const char* panelTexts[3] = {"Com-порт:", "Версия прошивки:", ""};
  const int panelWidths[3] = {60, 120, 50};
  for (int i = 0; i < 3; ++i) {
    statusPanels[i] = new QLabel(panelTexts[i], statusBar());
    statusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
    statusPanels[i]->setAlignment(Qt::AlignCenter);
    statusPanels[i]->setMinimumWidth(panelWidths[i]);
    statusBar()->addWidget(statusPanels[i], i == 2 ? 1 : 0);
  }
  resize(640, 480);

  // These two dialogs are built once and reused; the port dialog is built anew on each connect.
  formAbout = new TFormAbout(this);
  formDB = new TformDB(this);

  // Not connected.
  tbDisconnect->setEnabled(false);
  mnuDisconnect->setEnabled(false);
  // Loading from a file needs no device, so it stays enabled.
  btnLoadHistoryToDB->setEnabled(false);
  btnLoadHistoryToFile->setEnabled(false);

  LoadSettings();
}

TformMain::~TformMain() {
  // Each stop returns at once when closeEvent has already stopped and reset that worker.
  StopSession();
  StopLoader();
}

void TformMain::closeEvent(QCloseEvent* event) {
  // Closing now would tear down the window under the WhileServing loop still on the stack;
  // WhileServing closes it through a queued call once it returns.
  if (waiting_) {
    // A connect is under way in a handler of this window: close once it is back.
    closePending_ = true;
    event->ignore();
    return;
  }
  // closed_ keeps settings from being saved and workers stopped a second time if another close
  // event comes.
  if (!closed_) {
    closed_ = true;
    SaveSettings();
    StopSession();
    StopLoader();
  }
  event->accept();
}

void TformMain::InWindowThread(std::function<void()> f) {
  // A blocking queued call from the window's own thread would wait for itself forever, so f runs
  // directly there. From a worker, the call blocks that worker until the window's event loop runs
  // f.
  if (QThread::currentThread() == thread()) {
    f();
    return;
  }
  QMetaObject::invokeMethod(this, std::move(f), Qt::BlockingQueuedConnection);
}

void TformMain::ServeUntil(const std::function<bool()>& done) {
  while (!done()) {
    // User input is held back, so clicks and keys wait, while queued calls from workers, the
    // blocking ones included, are run. The second check skips a needless 2 ms sleep once done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void TformMain::WhileServing(const std::string& waitingFor, const std::function<void()>& work) {
  waiting_ = true;
  const QString before = statusPanels[2]->text();
  statusPanels[2]->setText(QString::fromStdString(waitingFor));
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  // The helper catches everything and stores it; the join below comes before failure is read, so
  // the window's thread sees the helper's write.
  std::thread helper([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  });
  // The window keeps serving events while work runs, so a worker that calls InWindowThread during
  // a connect is not left blocked.
  ServeUntil([&done] { return done.load(); });
  helper.join();
  statusPanels[2]->setText(before);
  waiting_ = false;
  // The close that closeEvent refused is posted, not called, so it runs from the event loop after
  // the current handler has returned.
  if (closePending_) {
    closePending_ = false;
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
  }
  // An exception from work reaches the caller on the window's thread, as if work had run there.
  if (failure) std::rethrow_exception(failure);
}

TMSOpt TformMain::ConnectionSettings() const {
  // The timeouts come from the public field at each call, so shortened test values apply without
  // being kept in settings_.
  TMSOpt opt = settings_;
  opt.Timeouts = DatabaseTimeouts;
  return opt;
}

namespace {
std::string WaitingForDatabase(const TMSOpt& opt) { return "Подключение к БД " + opt.Host + "…"; }
}  // namespace

void TformMain::StopSession() {
  // Terminate alone is not enough: the worker may still be blocked in InWindowThread, so events
  // are served until it reports Finished, and only then is the object destroyed.
  if (!session_) return;
  session_->Terminate();
  ServeUntil([this] { return session_->Finished(); });
  session_.reset();
}

void TformMain::StopLoader() {
  if (!loader_) return;
  loader_->Terminate();
  ServeUntil([this] { return loader_->Finished(); });
  loader_.reset();
}

// ---- settings

void TformMain::LoadSettings() {
  TIniFile defaults;
  // An EIniFileError while reading the defaults file leaves defaults as constructed; errors from
  // OpenKortransIni are not caught here.
  try {
    defaults = TIniFile(KortransDefaultsIniPath());
  } catch (const EIniFileError&) {
  }
  settings_ = LoadDatabaseSettings(OpenKortransIni(), defaults);
}

void TformMain::SaveSettings() {
  // Any std::exception while writing is swallowed, so a failed save does not stop the window from
  // closing.
  try {
    TIniFile ini = OpenKortransIni();
    SaveDatabaseSettings(ini, settings_);
    ini.UpdateFile();
  } catch (const std::exception&) {
  }
}

// ---- controls

void TformMain::tbConnectClick() {
  TIniFile ini = OpenKortransIni();
  TFormConnect dialog(this);
  // The detected ports are added first, then LoadPort puts the stored choice into the combo.
  for (const std::string& name : ListComPorts()) dialog.ComPorts->addItem(QString::fromStdString(name));
  dialog.LoadPort(ini);
  if (dialog.exec() == QDialog::Accepted) {
    // The old session is stopped only on OK, so Cancel leaves a running session alone.
    StopSession();
    ResetProgress();  // what an earlier session counted is no part of this one
    TNewInDcb dcb;
    dcb.PortName = dialog.PortName();
    // Fixed line settings: 19200 baud, 8 data bits, one stop bit.
    dcb.BaudRate = 19200;
    dcb.Parity = 0;
    dcb.ByteSize = 8;
    dcb.StopBits = 1;
    const TMSOpt opt = ConnectionSettings();
    std::unique_ptr<TKorvantThread> session;
    WhileServing(WaitingForDatabase(opt),
                 [&] { session = std::make_unique<TKorvantThread>(dcb, opt, SessionTimings); });
    session_ = std::move(session);
    TKorvantEvents& e = session_->Events;
    // Every callback is set before Start so none of the running thread's events finds it empty;
    // each lambda copies its argument, since the call crosses to another thread.
    e.OnMessage = [this](const std::string& t) { InWindowThread([this, t] { ThreadMessage(t); }); };
    e.OnVersion = [this](const std::string& t) { InWindowThread([this, t] { ThreadVersion(t); }); };
    e.OnPort = [this](const std::string& t) { InWindowThread([this, t] { ThreadPort(t); }); };
    e.OnConnected = [this](bool b) { InWindowThread([this, b] { ThreadConnected(b); }); };
    e.OnMenus = [this](bool b) { InWindowThread([this, b] { ThreadMenus(b); }); };
    e.OnObject = [this](int n) { InWindowThread([this, n] { ThreadObject(n); }); };
    e.OnProgressMax = [this](int n) { InWindowThread([this, n] { ThreadProgressMax(n); }); };
    e.OnProgressStep = [this](int n) { InWindowThread([this, n] { ThreadProgressStep(n); }); };
    session_->Start();
  }
  // Also runs after Cancel, so the combo's text is kept either way.
  dialog.SavePort(ini);
  try {
    ini.UpdateFile();
  } catch (const std::exception&) {
  }
}

void TformMain::tbDisconnectClick() { StopSession(); }

void TformMain::btnLoadHistoryToDBClick() {
  // The file name is cleared and the target set before the command is given.
  if (!session_) return;
  session_->SetToDB(true);
  session_->SetFileName("");
  session_->SetCommand(TKorvantThread::kToDatabase);
}

void TformMain::btnLoadHistoryToFileClick() {
  if (!session_) return;
  QFileDialog dialog(this);
  dialog.setObjectName("SaveDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("txt");
  dialog.setNameFilter("Текстовый файл (*.txt)");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // Checked again after exec, because the dialog's own event loop ran in between.
  if (!session_) return;
  session_->SetFileName(dialog.selectedFiles().front().toStdString());
  session_->SetToDB(false);
  session_->SetCommand(TKorvantThread::kToFile);
}

void TformMain::btnLoadHistoryFromFileClick() {
  QFileDialog dialog(this);
  dialog.setObjectName("OpenDialog");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter("Текстовые файлы (*.txt)");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // Only one loader at a time: the previous one is stopped and waited for before the new connect.
  StopLoader();
  ResetProgress();
  const TMSOpt opt = ConnectionSettings();
  std::unique_ptr<TDBThread> loader;
  WhileServing(WaitingForDatabase(opt), [&] { loader = std::make_unique<TDBThread>(opt); });
  loader_ = std::move(loader);
  TDBEvents& e = loader_->Events;
  e.OnMessage = [this](const std::string& t) { InWindowThread([this, t] { ThreadMessage(t); }); };
  e.OnConnected = [this](bool b) { InWindowThread([this, b] { ThreadConnected(b); }); };
  // The loader's menu events also switch the connection menu, unlike a session's.
  e.OnMenus = [this](bool b) { InWindowThread([this, b] { FileThreadMenus(b); }); };
  e.OnProgressMax = [this](int n) { InWindowThread([this, n] { ThreadProgressMax(n); }); };
  e.OnProgressStep = [this](int n) { InWindowThread([this, n] { ThreadProgressStep(n); }); };
  // The file name is set before Start.
  loader_->SetFileName(dialog.selectedFiles().front().toStdString());
  loader_->Start();
}

void TformMain::btnClearClick() { log->clear(); }

void TformMain::mnuConnectDBClick() {
  TIniFile ini = OpenKortransIni();
  // The lists come from the ini file each time; the values shown come from settings_.
  SetItems(formDB->cbName, ReadMRUList(ini, "name"));
  SetItems(formDB->cbServer, ReadMRUList(ini, "server"));
  SetItems(formDB->cbUser, ReadMRUList(ini, "user"));
  formDB->cbName->setEditText(QString::fromStdString(settings_.BaseName));
  formDB->cbServer->setEditText(QString::fromStdString(settings_.Host));
  formDB->cbUser->setEditText(QString::fromStdString(settings_.User));
  formDB->etPassword->setText(QString::fromStdString(settings_.Password));
  formDB->etPort->setText(QString::number(settings_.Port));
  // Each current value goes to the top of its list before the dialog opens. With NoInsert, a value
  // typed in the dialog enters the list only at the next opening, so the lists written below are
  // those shown, without the new value.
  AddToMRU(formDB->cbName);
  AddToMRU(formDB->cbServer);
  AddToMRU(formDB->cbUser);
  if (formDB->exec() != QDialog::Accepted) return;

  settings_.BaseName = formDB->cbName->currentText().toStdString();
  settings_.Host = formDB->cbServer->currentText().toStdString();
  settings_.User = formDB->cbUser->currentText().toStdString();
  settings_.Password = formDB->etPassword->text().toStdString();
  bool ok = false;
  // The leading "0" turns an empty field into 0 instead of a failed parse; "3306" becomes "03306",
  // still 3306 in base 10. Too many digits make toInt fail.
  const QString portText = "0" + formDB->etPort->text();
  const int port = portText.toInt(&ok, 10);
  // A larger number names no TCP port; it is refused like a text that is no number.
  if (!ok || port > 65535) {
    QMessageBox::critical(this, windowTitle(),
                          QString("'%1' is not a valid integer value").arg(portText));
    return;
  }
  settings_.Port = port;
  WriteMRUList(ini, "name", Items(formDB->cbName));
  WriteMRUList(ini, "server", Items(formDB->cbServer));
  WriteMRUList(ini, "user", Items(formDB->cbUser));
  try {
    ini.UpdateFile();
  } catch (const std::exception&) {
  }
  // A running session moves its database connection to the new settings, on the helper thread.
  if (session_) {
    const TMSOpt opt = ConnectionSettings();
    WhileServing(WaitingForDatabase(opt), [&] { session_->ReconnectDatabase(opt); });
  }
}

void TformMain::ExitClick() { close(); }

void TformMain::AboutClick() { formAbout->exec(); }

// ---- worker events

void TformMain::ThreadMessage(const std::string& text) {
  const TDateTime now = Now();
  // Each log line starts with the current date and time.
  log->appendPlainText(QString::fromStdString(DateToStr(now) + " " + TimeToStr(now) + " " + text));
}

void TformMain::ThreadPort(const std::string& text) {
  statusPanels[0]->setText(QString::fromStdString(text));
}

void TformMain::ThreadVersion(const std::string& text) {
  statusPanels[1]->setText(QString::fromStdString(text));
}

void TformMain::ThreadObject(int n) { pOBJ->setText(QString::number(n)); }

void TformMain::ResetProgress() {
  // Restores the initial maximum of 100 so the bar shows empty rather than busy.
  progressMax_ = 100;
  ProgressBar1->setRange(0, progressMax_);
  ProgressBar1->setValue(0);
  PPr->clear();
}

void TformMain::ThreadProgressMax(int n) {
  // A negative maximum counts as 0; for n = 0 the bar gets range 0..1 and the text reads "0 из 0".
  progressMax_ = std::max(n, 0);
  // A bar whose maximum equals its minimum would show "busy" instead of empty.
  ProgressBar1->setRange(0, std::max(progressMax_, 1));
  ProgressBar1->setValue(0);
  PPr->setText(QString("0 из %1").arg(progressMax_));
}

void TformMain::ThreadProgressStep(int n) {
  // Steps stop at the maximum: value 95, step 10, maximum 100 gives 100. The text reads the value
  // back, so it shows the capped number.
  ProgressBar1->setValue(std::min(ProgressBar1->value() + n, progressMax_));
  PPr->setText(QString("%1 из %2").arg(ProgressBar1->value()).arg(progressMax_));
}

void TformMain::ThreadConnected(bool b) {
  // A device connection and a file load are exclusive: loading from a file is enabled only while
  // disconnected, the history buttons only while connected.
  tbConnect->setEnabled(!b);
  mnuConnect->setEnabled(!b);
  tbDisconnect->setEnabled(b);
  mnuDisconnect->setEnabled(b);
  btnLoadHistoryToDB->setEnabled(b);
  btnLoadHistoryToFile->setEnabled(b);
  btnLoadHistoryFromFile->setEnabled(!b);
}

void TformMain::SetMenusState(bool b, bool connectionMenuToo) {
  // Disabling also turns off the action buttons, but enabling restores only the top menus; the
  // buttons come back through ThreadConnected.
  if (!b) {
    tbConnect->setEnabled(false);
    mnuConnect->setEnabled(false);
    btnLoadHistoryToDB->setEnabled(false);
    btnLoadHistoryToFile->setEnabled(false);
    btnLoadHistoryFromFile->setEnabled(false);
  }
  N1->menuAction()->setEnabled(b);
  N5->menuAction()->setEnabled(b);
  N3->menuAction()->setEnabled(b);
  if (connectionMenuToo) N6->menuAction()->setEnabled(b);
}

// The connection menu is left as it is, so Disconnect stays usable while a session has the other
// menus off.
void TformMain::ThreadMenus(bool b) { SetMenusState(b, false); }

void TformMain::FileThreadMenus(bool b) { SetMenusState(b, true); }
