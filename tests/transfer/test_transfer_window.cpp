// The Kortrans window offscreen: settings in Kortrans.ini, the database dialog
// with its recently used values, and connecting to the virtual panel with the
// three transfer buttons into a real MariaDB and a history text file.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <utility>
#include <thread>

#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "test_database.h"
#include "transfer/core/db_thread.h"
#include "transfer/window/form_connect.h"
#include "transfer/window/form_db.h"
#include "transfer/window/form_main.h"
#include "transfer/core/history_decode.h"
#include "transfer/core/history_file_writer.h"
#include "transfer/core/kortrans_settings.h"
#include "virtual_panel.h"

namespace fs = std::filesystem;

namespace {

// Serves the window's events until cond holds or the time is up.
bool ServeUntil(const std::function<bool()>& cond, int ms = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Runs f on the next modal dialog of type T once it is shown (while exec runs).
template <class T>
void OnModal(std::function<void(T*)> f) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, f] {
    if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      f(dialog);
    }
  });
  timer->start();
}

// The file's bytes as they are.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Items(const QComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

class KortransWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("kortrans_window_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy_file(KOR_DEFAULT_INI, folder_ / "Kortrans.default.ini");
    OverrideProgramFolder(folder_.string());
  }
  void TearDown() override {
    OverrideProgramFolder("");
    fs::remove_all(folder_);
  }

  // Confirms the database dialog with these values.
  static void SetDatabase(TformMain& w, const TMSOpt& opt) {
    OnModal<TformDB>([opt](TformDB* d) {
      d->cbName->setEditText(QString::fromStdString(opt.BaseName));
      d->cbServer->setEditText(QString::fromStdString(opt.Host));
      d->cbUser->setEditText(QString::fromStdString(opt.User));
      d->etPassword->setText(QString::fromStdString(opt.Password));
      d->etPort->setText(QString::number(opt.Port));
      d->accept();
    });
    w.mnuConnectDBClick();
  }

  fs::path folder_;
};

TEST_F(KortransWindow, FirstStartTakesTheShippedDefaults) {
  TformMain w;
  const TMSOpt& s = w.Settings();
  EXPECT_EQ(s.BaseName, "Korvant");
  EXPECT_EQ(s.User, "root");
  EXPECT_EQ(s.Password, "plumtrees");  // from Kortrans.default.ini, not from the code
  EXPECT_EQ(s.Charset, "cp1251");
  EXPECT_EQ(s.Host, "localhost");
  EXPECT_EQ(s.Port, 3306);
  // Not connected.
  EXPECT_TRUE(w.tbConnect->isEnabled());
  EXPECT_FALSE(w.tbDisconnect->isEnabled());
  EXPECT_FALSE(w.btnLoadHistoryToDB->isEnabled());
  EXPECT_FALSE(w.btnLoadHistoryToFile->isEnabled());
  EXPECT_TRUE(w.btnLoadHistoryFromFile->isEnabled());
  EXPECT_EQ(w.findChild<QPushButton*>("btnLoadHistoryToDB"), w.btnLoadHistoryToDB);
  // The password edit shows one "*" per character.
  QLineEdit* password = w.formDB->etPassword;
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
            '*');

  // The connection dialog proposes " " until a port was chosen; Cancel keeps
  // the text as it stands, the lone blank too.
  OnModal<TFormConnect>([](TFormConnect* d) {
    EXPECT_EQ(d->ComPorts->currentText(), " ");
    d->reject();
  });
  w.tbConnectClick();
  EXPECT_EQ(w.Session(), nullptr);
  EXPECT_NE(FileText(KortransIniPath()).find("[Connect]\r\nComPort= \r\n"), std::string::npos)
      << FileText(KortransIniPath());
  OnModal<TFormConnect>([](TFormConnect* d) {
    d->ComPorts->setEditText("ttyUSB7");
    d->reject();
  });
  w.tbConnectClick();
  EXPECT_EQ(w.Session(), nullptr);
  EXPECT_EQ(ReadComPort(TIniFile(KortransIniPath())), "ttyUSB7");
}

// The first start proposes a lone blank: a port typed into the field must not
// keep it in front (" /dev/pts/9" names no device), nor blanks pasted around it.
TEST_F(KortransWindow, PortNameDropsBlanksAroundIt) {
  TformMain w;
  OnModal<TFormConnect>([](TFormConnect* d) {
    for (const QChar ch : QString("/dev/pts/9")) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(d->ComPorts->lineEdit(), &press);
    }
    EXPECT_EQ(d->PortName(), "/dev/pts/9");
    d->ComPorts->setEditText(" ttyUSB1\t ");
    EXPECT_EQ(d->PortName(), "ttyUSB1");
    d->reject();
  });
  w.tbConnectClick();
  // Cancel wrote the text as it stood; read back, the blanks around it are gone.
  EXPECT_NE(FileText(KortransIniPath()).find("ComPort= ttyUSB1\t \r\n"), std::string::npos);
  EXPECT_EQ(ReadComPort(TIniFile(KortransIniPath())), "ttyUSB1");
}

// The file dialogs speak Russian like the rest of the program: once the window
// is made, Qt's own texts come from its Russian translations.
TEST_F(KortransWindow, FileDialogsAreRussian) {
  TformMain w;
  std::vector<std::string> texts;
  OnModal<QFileDialog>([&](QFileDialog* d) {
    for (const QLabel* label : d->findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
    for (const QAbstractButton* b : d->findChildren<QAbstractButton*>())
      texts.push_back(b->text().toStdString());
    texts.push_back(d->windowTitle().toStdString());
    d->reject();
  });
  w.btnLoadHistoryFromFileClick();
  auto shown = [&texts](const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  std::string all;
  for (const auto& t : texts) all += "[" + t + "]";
  // In English: "Open", "Cancel", "Look in:", "File &name:".
  for (const char* text : {"Открыть", "Отмена", "Перейти к:", "&Имя файла:"})
    EXPECT_TRUE(shown(text)) << text << " not among " << all;
}

TEST_F(KortransWindow, SettingsAreKeptInKortransIniForTheOwnerOnly) {
  TMSOpt opt;
  opt.BaseName = "Fleet";
  opt.Host = "db.local";
  opt.User = "oper";
  opt.Password = "pa'ss=;x";
  opt.Port = 3307;
  // An older file, readable by all, with one key of its own.
  const std::string ini = KortransIniPath();
  std::ofstream(ini, std::ios::binary) << "[Connect]\r\nms_charset=utf8mb4\r\n";
  chmod(ini.c_str(), 0644);
  const std::string factory = FileText(KortransDefaultsIniPath());
  {
    TformMain w;
    EXPECT_EQ(w.Settings().Charset, "utf8mb4");
    EXPECT_EQ(w.Settings().Password, "plumtrees");
    SetDatabase(w, opt);
    EXPECT_EQ(w.Settings().Password, opt.Password);
    w.close();
  }
  struct stat st{};
  ASSERT_EQ(stat(ini.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_NE(FileText(ini).find("ms_password=pa'ss=;x"), std::string::npos);
  // The factory values, readable by all, never get the user's password.
  EXPECT_EQ(FileText(KortransDefaultsIniPath()), factory);

  TformMain again;
  const TMSOpt& s = again.Settings();
  EXPECT_EQ(s.BaseName, "Fleet");
  EXPECT_EQ(s.Host, "db.local");
  EXPECT_EQ(s.User, "oper");
  EXPECT_EQ(s.Password, "pa'ss=;x");
  EXPECT_EQ(s.Port, 3307);
  EXPECT_EQ(s.Charset, "utf8mb4");
}

TEST_F(KortransWindow, DatabaseDialogKeepsRecentlyUsedValues) {
  TformMain w;
  TMSOpt opt = w.Settings();
  for (const char* name : {"b1", "b2", "b3", "b4", "b5", "b6"}) {
    opt.BaseName = name;
    SetDatabase(w, opt);
  }
  // Each opening puts the current name first; six names in, the oldest is out.
  EXPECT_EQ(ReadMRUList(TIniFile(KortransIniPath()), "name"),
            (std::vector<std::string>{"b5", "b4", "b3", "b2", "b1"}));

  // A listed name keeps its place; a cancelled dialog writes nothing; an empty
  // port confirms as 0.
  opt.BaseName = "b3";
  opt.Port = 0;
  OnModal<TformDB>([](TformDB* d) {
    EXPECT_EQ(Items(d->cbName), (std::vector<std::string>{"b6", "b5", "b4", "b3", "b2"}));
    d->cbName->setEditText("b3");
    d->etPort->setText("");
    d->accept();
  });
  w.mnuConnectDBClick();
  EXPECT_EQ(w.Settings().Port, 0);
  OnModal<TformDB>([](TformDB* d) {
    EXPECT_EQ(Items(d->cbName), (std::vector<std::string>{"b6", "b5", "b4", "b3", "b2"}));
    d->reject();
  });
  w.mnuConnectDBClick();
  EXPECT_EQ(ReadMRUList(TIniFile(KortransIniPath()), "name"),
            (std::vector<std::string>{"b6", "b5", "b4", "b3", "b2"}));
  EXPECT_EQ(ReadMRUList(TIniFile(KortransIniPath()), "server"),
            (std::vector<std::string>{"localhost"}));

  // A port too large for a number: an error box; the texts before it were taken,
  // the port and the lists were not.
  OnModal<TformDB>([](TformDB* d) {
    d->cbName->setEditText("b7");
    d->etPort->setText("99999999999");
    OnModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
    d->accept();
  });
  w.mnuConnectDBClick();
  EXPECT_EQ(w.Settings().BaseName, "b7");
  EXPECT_EQ(w.Settings().Port, 0);
  EXPECT_EQ(ReadMRUList(TIniFile(KortransIniPath()), "name"),
            (std::vector<std::string>{"b6", "b5", "b4", "b3", "b2"}));
}

// The port is a TCP port: the highest one is kept (and reaches Kortrans.ini),
// a number beyond it gets the error box of a text that is no number.
TEST_F(KortransWindow, DatabasePortOutsideTheTcpRangeIsRefused) {
  const struct {
    const char* text;
    bool refused;
  } cases[] = {{"65535", false}, {"65536", true}, {"99999", true}};
  TformMain w;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    bool boxShown = false;
    OnModal<TformDB>([&](TformDB* d) {
      d->etPort->setText(c.text);
      if (c.refused) OnModal<QMessageBox>([&](QMessageBox* box) {
          boxShown = true;
          box->accept();
        });
      d->accept();
    });
    w.mnuConnectDBClick();
    EXPECT_EQ(boxShown, c.refused);
    EXPECT_EQ(w.Settings().Port, c.refused ? 65535 : std::stoi(c.text));
  }
  w.close();
  EXPECT_EQ(TIniFile(KortransIniPath()).ReadInteger("connect", "ms_port", 0), 65535);
}

// A damaged Kortrans.ini: a list count in the billions (which once hung the
// window and grew without end), a negative one, and texts of 70,000 characters.
TEST_F(KortransWindow, DamagedSettingsFileIsCutToSize) {
  const std::string huge(70000, 'h');
  {
    std::ofstream ini(KortransIniPath(), std::ios::binary);
    ini << "[connect]\r\nnameNum=2000000000\r\nnameN0=first\r\nnameN6=seventh\r\nserverNum=-7\r\n"
        << "userNum=2\r\nuserN0=" << huge << "\r\nms_host=" << huge << "\r\nms_user=oper\r\n"
        << "[Connect]\r\nComPort=" << huge << "\r\n";
  }
  TformMain w;
  EXPECT_EQ(w.Settings().Host, std::string(255, 'h'));
  EXPECT_EQ(w.Settings().User, "oper");
  const auto start = std::chrono::steady_clock::now();
  OnModal<TformDB>([](TformDB* d) {
    EXPECT_EQ(d->cbName->count(), 5);  // the five a list holds, the current name first
    EXPECT_EQ(d->cbName->itemText(1).toStdString(), "first");
    EXPECT_EQ(d->cbServer->count(), 1);
    ASSERT_EQ(d->cbUser->count(), 3);
    EXPECT_EQ(d->cbUser->itemText(1).toStdString(), std::string(255, 'h'));
    d->reject();
  });
  w.mnuConnectDBClick();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  OnModal<TFormConnect>([](TFormConnect* d) {
    EXPECT_EQ(d->ComPorts->currentText().toStdString(), std::string(255, 'h'));
    d->reject();
  });
  w.tbConnectClick();
}

TEST_F(KortransWindow, ProgressCountsUpToItsMaximumAndNeverShowsBusy) {
  TformMain w;
  // Equal bounds would make the bar an endless "busy" animation.
  EXPECT_LT(w.ProgressBar1->minimum(), w.ProgressBar1->maximum());
  w.ThreadProgressMax(0);
  EXPECT_EQ(w.PPr->text(), "0 из 0");
  EXPECT_LT(w.ProgressBar1->minimum(), w.ProgressBar1->maximum());
  EXPECT_EQ(w.ProgressBar1->value(), 0);

  w.ThreadProgressMax(25);
  EXPECT_EQ(w.PPr->text(), "0 из 25");
  w.ThreadProgressStep(10);
  EXPECT_EQ(w.PPr->text(), "10 из 25");
  w.ThreadProgressStep(10);
  w.ThreadProgressStep(10);  // never past the maximum
  EXPECT_EQ(w.PPr->text(), "25 из 25");
  EXPECT_EQ(w.ProgressBar1->value(), 25);
}

TEST(KortransRecentList, AddToMRU) {
  struct Case {
    std::vector<std::string> before;
    std::string text;
    std::vector<std::string> after;
  } cases[] = {
      {{}, "a", {"a"}},
      {{"a"}, "", {"a"}},
      {{"a", "b"}, "b", {"a", "b"}},
      {{"a", "b"}, "B", {"B", "a", "b"}},
      {{"1", "2", "3", "4"}, "5", {"5", "1", "2", "3", "4"}},
      {{"1", "2", "3", "4", "5"}, "6", {"6", "1", "2", "3", "4"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> items = c.before;
    AddToMRU(items, c.text);
    EXPECT_EQ(items, c.after) << c.text;
  }
}

TEST_F(KortransWindow, ConnectAndTheThreeTransfers) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase base;
  base.AddObject(50, "12345678");
  VirtualPanel panel;
  panel.FillHistory(25);
  panel.Start();

  TformMain w;
  SetDatabase(w, base.Options());
  auto connectToPanel = [&] {
    OnModal<TFormConnect>([&](TFormConnect* d) {
      d->ComPorts->setEditText(QString::fromStdString(panel.DevicePath()));
      d->accept();
    });
    w.tbConnectClick();
    ASSERT_NE(w.Session(), nullptr);
    ASSERT_TRUE(ServeUntil([&] { return w.btnLoadHistoryToDB->isEnabled(); }))
        << w.log->toPlainText().toStdString();
    EXPECT_FALSE(w.tbConnect->isEnabled());
    EXPECT_TRUE(w.tbDisconnect->isEnabled());
    EXPECT_FALSE(w.btnLoadHistoryFromFile->isEnabled());
    EXPECT_EQ(w.statusPanels[0]->text().toStdString(), panel.DevicePath());
    EXPECT_EQ(w.statusPanels[1]->text(), "07.502.146");
  };
  auto waitForEnd = [&] {
    ASSERT_TRUE(ServeUntil([&] { return w.tbConnect->isEnabled(); }))
        << w.log->toPlainText().toStdString();
    EXPECT_EQ(w.statusPanels[0]->text(), "Com-порт:");
    EXPECT_FALSE(w.btnLoadHistoryToDB->isEnabled());
    EXPECT_TRUE(w.N5->menuAction()->isEnabled());
  };

  // Panel to database.
  connectToPanel();
  w.btnLoadHistoryToDBClick();
  ASSERT_TRUE(ServeUntil([&] { return !w.N5->menuAction()->isEnabled(); }));
  EXPECT_TRUE(w.tbDisconnect->isEnabled());
  waitForEnd();
  EXPECT_EQ(w.PPr->text(), "25 из 25");
  EXPECT_EQ(w.ProgressBar1->value(), 25);
  EXPECT_EQ(w.pOBJ->text(), "50");
  EXPECT_EQ(base.Scalar("select count(*) from records"), "25");
  EXPECT_EQ(base.Rows("select Remote_RID, Local_RID from obj")[0],
            (std::vector<std::string>{"25", "24"}));

  // Panel to file.
  const std::string file = (folder_ / "history.txt").string();
  connectToPanel();
  OnModal<QFileDialog>([&](QFileDialog* d) {
    d->selectFile(QString::fromStdString(file));
    static_cast<QDialog*>(d)->accept();
  });
  w.btnLoadHistoryToFileClick();
  waitForEnd();
  ASSERT_TRUE(fs::exists(file));
  std::ifstream in(file);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(lines, 5 + 25);

  // File to database: the same rows again, now from the file.
  OnModal<QFileDialog>([&](QFileDialog* d) {
    d->selectFile(QString::fromStdString(file));
    static_cast<QDialog*>(d)->accept();
  });
  w.btnLoadHistoryFromFileClick();
  ASSERT_NE(w.Loader(), nullptr);
  ASSERT_TRUE(ServeUntil([&] { return w.Loader()->Finished(); }));
  ServeUntil([&] { return w.N6->menuAction()->isEnabled(); }, 2000);
  EXPECT_TRUE(w.N6->menuAction()->isEnabled());
  EXPECT_TRUE(w.tbConnect->isEnabled());
  EXPECT_EQ(w.PPr->text(), "25 из 25");
  // The file holds the records the panel's transfer stored: none is stored twice.
  EXPECT_EQ(base.Scalar("select count(*) from records"), "25");
  EXPECT_NE(w.log->toPlainText().toStdString().find(
                "Записи, уже сохранённые в БД, не записаны повторно: 25."),
            std::string::npos);

  // The next session starts with no progress: one that fails on the password
  // shows none of the last one's "25 из 25".
  base.Exec("update obj set INETPASSWORD='other123'");
  connectToPanel();
  EXPECT_EQ(w.PPr->text(), "");
  EXPECT_EQ(w.ProgressBar1->value(), 0);
  w.btnLoadHistoryToDBClick();
  waitForEnd();
  EXPECT_NE(w.log->toPlainText().toStdString().find("Ошибка! Неверные номер объекта и пароль!"),
            std::string::npos);
  EXPECT_EQ(w.PPr->text(), "");
  EXPECT_EQ(w.ProgressBar1->value(), 0);
  w.close();
}

// A TCP listener that takes connections into its backlog and never answers them:
// a database server that has stopped.
class SilentListener {
 public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), size) != 0 || listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      throw std::runtime_error("no listener");
    port_ = ntohs(a.sin_port);
  }
  ~SilentListener() { close(fd_); }
  int Port() const { return port_; }
  // A client has connected and waits for the greeting that never comes.
  bool ClientWaiting() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
  }
  // Hangs up on the waiting client: its connect fails at once.
  void DropClient() {
    const int client = accept(fd_, nullptr, nullptr);
    if (client >= 0) close(client);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Connect, settings OK and file load each connect to the database; against a
// server that never answers, the window serves its events meanwhile, says what
// it waits for, and the handler comes back at the connect's time limit.
// Points the window's database settings at the server, with a one-second
// connect limit; no session yet, so nothing connects.
TMSOpt UseServer(TformMain& w, const SilentListener& server) {
  w.DatabaseTimeouts.ConnectS = 1;
  TMSOpt opt = w.Settings();
  opt.Host = "127.0.0.1";
  opt.Port = server.Port();
  OnModal<TformDB>([opt](TformDB* d) {
    d->cbServer->setEditText(QString::fromStdString(opt.Host));
    d->etPort->setText(QString::number(opt.Port));
    d->accept();
  });
  w.mnuConnectDBClick();
  return opt;
}

TEST_F(KortransWindow, DatabaseConnectToASilentServerKeepsTheWindowLive) {
  SilentListener server;
  TformMain w;
  const TMSOpt opt = UseServer(w, server);
  const std::string history = (folder_ / "history.txt").string();
  ASSERT_TRUE(SaveListToFile({"VER>07.502.146", "ID>50", "PSWD>12345678", "PGPS>$GP", "RID>1",
                              "0000>" + EmptyRecordText()},
                             history));

  int ticks = 0;
  bool shown = false;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    shown = shown || w.statusPanels[2]->text() == "Подключение к БД 127.0.0.1…";
  });
  timer.start();
  const std::pair<const char*, std::function<void()>> actions[] = {
      {"connect",
       [&] {
         OnModal<TFormConnect>([](TFormConnect* d) {
           d->ComPorts->setEditText("/dev/kortrans-no-such-port");
           d->accept();
         });
         w.tbConnectClick();
       }},
      {"settings OK", [&] { SetDatabase(w, opt); }},  // the session's connection again
      {"file load",
       [&] {
         OnModal<QFileDialog>([&](QFileDialog* d) {
           d->selectFile(QString::fromStdString(history));
           static_cast<QDialog*>(d)->accept();
         });
         w.btnLoadHistoryFromFileClick();
       }},
  };
  for (const auto& [what, action] : actions) {
    SCOPED_TRACE(what);
    ticks = 0;
    shown = false;
    const auto start = std::chrono::steady_clock::now();
    action();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(900));  // it did wait for the server
    EXPECT_LT(took, std::chrono::seconds(8));
    EXPECT_GE(ticks, 10);  // about 50 in a second, unless the machine is very busy
    EXPECT_TRUE(shown);
    EXPECT_EQ(w.statusPanels[2]->text(), "");
  }
  ASSERT_NE(w.Session(), nullptr);
  EXPECT_FALSE(w.Session()->DatabaseConnected());
  ASSERT_NE(w.Loader(), nullptr);
  ASSERT_TRUE(ServeUntil([&] { return w.Loader()->Finished(); }));
  EXPECT_NE(w.log->toPlainText().toStdString().find(
                "Не удалось подключиться к БД. Измените настройки подключения!"),
            std::string::npos);
}

// Closing the window while a connect waits closes it once the connect is back.
TEST_F(KortransWindow, CloseDuringADatabaseConnectWaitsForIt) {
  SilentListener server;
  TformMain w;
  UseServer(w, server);
  // Time enough for the close to come inside the connect on any machine; the
  // server hangs up once it has come, so the connect ends at once.
  w.DatabaseTimeouts.ConnectS = 60;
  w.show();
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (!server.ClientWaiting()) return;
    closer.stop();
    w.close();
    server.DropClient();
  });
  closer.start();
  OnModal<TFormConnect>([](TFormConnect* d) {
    d->ComPorts->setEditText("/dev/kortrans-no-such-port");
    d->accept();
  });
  w.tbConnectClick();
  EXPECT_TRUE(w.isVisible());  // the close waited for the handler
  ASSERT_TRUE(ServeUntil([&] { return !w.isVisible(); }, 5000));
  EXPECT_TRUE(fs::exists(KortransIniPath()));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
