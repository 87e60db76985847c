// The device session end to end: over a pseudo-terminal against the virtual
// panel, into a real MariaDB database or a history text file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/program_process.h"
#include "test_database.h"
#include "transfer/core/history_decode.h"
#include "transfer/core/korvant_thread.h"
#include "transfer/core/my_db.h"
#include "virtual_panel.h"

namespace {

using namespace std::chrono_literals;

constexpr int kObject = 50;
const std::string kPassword = "pass1234";

// Short waits: the panel answers at once, so only silence costs time.
TKorvantTimings TestTimings() {
  TKorvantTimings t;
  t.CablePolls = 30;
  t.VersionPolls = 30;
  t.QueryPolls = 30;
  t.ReadPolls = 40;
  t.IdleSleepMs = 5;
  t.RtsPulseMs = 1;
  t.QuietGapMs = 30;  // the panel answers in one go; tests of stalled replies take longer
  return t;
}

// What a session reported through its events.
struct Report {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> messages;
  std::vector<bool> connected;
  std::vector<int> maxima, steps;
  int object = -1;
  int stepped = 0;

  bool Logged(const std::string& text) {
    std::lock_guard<std::mutex> g(lock);
    for (const auto& m : messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  std::string All() {
    std::lock_guard<std::mutex> g(lock);
    std::string s;
    for (const auto& m : messages) s += m + "\n";
    return s;
  }
};

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_.SetVersion("REV 07.502.146");
    panel_.SetValue("object", "0050");
    panel_.SetValue("servpswd", kPassword);
    panel_.SetPgpsSentence(kRmc);
    panel_.Start();
  }

  // Runs one session to its end: connect, one transfer (command 0 = none), end.
  // stopAt > 0 stops the session once that many records were read.
  // `during` runs on the test thread once the command was given.
  void Run(const TMSOpt& opt, uint8_t command, const std::string& file = "", int stopAt = 0,
           const std::function<void(TKorvantThread&)>& during = {}) {
    report_ = std::make_unique<Report>();
    Report& r = *report_;
    TNewInDcb dcb;
    dcb.PortName = panel_.DevicePath();
    TKorvantThread session(dcb, opt, timings_);
    TKorvantThread* s = &session;
    session.Events.OnMessage = [&r](const std::string& t) {
      std::lock_guard<std::mutex> g(r.lock);
      r.messages.push_back(t);
    };
    session.Events.OnConnected = [&r](bool b) {
      {
        std::lock_guard<std::mutex> g(r.lock);
        r.connected.push_back(b);
      }
      r.changed.notify_all();
    };
    session.Events.OnObject = [&r](int n) { r.object = n; };
    session.Events.OnProgressMax = [&r](int n) { r.maxima.push_back(n); };
    session.Events.OnProgressStep = [&r, s, stopAt](int n) {
      r.steps.push_back(n);
      r.stepped += n;
      if (stopAt > 0 && r.stepped >= stopAt) s->Terminate();
    };
    session.Start();
    {
      std::unique_lock<std::mutex> g(r.lock);
      r.changed.wait_for(g, 10s, [&r] { return !r.connected.empty(); });
    }
    if (command != TKorvantThread::kIdle && !r.connected.empty() && r.connected[0]) {
      session.SetToDB(command == TKorvantThread::kToDatabase);
      session.SetFileName(file);
      session.SetCommand(command);
      if (during) during(session);
    } else {
      session.Terminate();
    }
    // A whole wrapped ring takes a while on a busy machine: wait long, but not
    // for ever, so that a hung session still fails here with its log.
    for (int i = 0; i < 6000 && !session.Finished(); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(session.Finished()) << r.All();
    session.WaitFor();
  }

  // Rows of `records` for the object, by record number.
  struct Row {
    int rid, type;
    double lat, lon, spd;
    std::string an1, d1, power, date;
  };
  std::vector<Row> Rows(TTestDatabase& db) {
    std::vector<Row> rows;
    for (auto& v : db.Rows("select rid, rec_type, lat, lon, SPD, AN1, D1, power, rec_date from records "
                           "where id_obj=" + std::to_string(kObject) + " order by rid"))
      rows.push_back({std::stoi(v[0]), std::stoi(v[1]), std::stod(v[2]), std::stod(v[3]),
                      std::stod(v[4]), v[5], v[6], v[7], v[8]});
    return rows;
  }

  // Every row equals what the panel holds in that slot, decoded.
  void ExpectRowsMatchPanel(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      TRecordRow want = MakeRecordRow(502, 146, row.rid, panel_.RecordText(row.rid));
      ASSERT_EQ(row.type, want.RecType) << row.rid;
      ASSERT_NEAR(row.lat, want.Lat, 1e-6) << row.rid;
      ASSERT_NEAR(row.lon, want.Lon, 1e-6) << row.rid;
      ASSERT_NEAR(row.spd, want.SPD, 1e-6) << row.rid;
      if (!want.Short()) {
        ASSERT_EQ(row.an1, std::to_string(want.AN1)) << row.rid;
        ASSERT_EQ(row.d1, std::to_string(want.D1)) << row.rid;
        ASSERT_EQ(row.power, std::to_string(want.Power)) << row.rid;
      }
    }
  }

  int PanelCount(const std::string& line) {
    int n = 0;
    for (const auto& received : panel_.Received()) n += received.text == line;
    return n;
  }
  bool PanelGot(const std::string& prefix) {
    for (const auto& line : panel_.Received())
      if (line.text.rfind(prefix, 0) == 0) return true;
    return false;
  }

  std::string ObjField(TTestDatabase& db, const std::string& column) {
    return db.Scalar("select " + column + " from obj where id=" + std::to_string(kObject));
  }

  static inline const std::string kRmc =
      "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

  VirtualPanel panel_;
  TKorvantTimings timings_ = TestTimings();  // of the next Run
  std::unique_ptr<Report> report_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(Session, RingNotWrappedIntoTheDatabase) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase db;
  db.AddObject(kObject, kPassword);
  panel_.FillHistory(25);
  Run(db.Options(), TKorvantThread::kToDatabase);

  auto rows = Rows(db);
  ASSERT_EQ(rows.size(), 25u) << report_->All();
  for (int i = 0; i < 25; ++i) EXPECT_EQ(rows[i].rid, i);
  ExpectRowsMatchPanel(rows);
  EXPECT_EQ(report_->object, kObject);
  EXPECT_EQ(report_->maxima, std::vector<int>{25});
  EXPECT_EQ(report_->steps, (std::vector<int>{10, 10, 5}));
  EXPECT_EQ(ObjField(db, "Remote_RID"), "25");
  EXPECT_EQ(ObjField(db, "Local_RID"), "24");
  EXPECT_EQ(ObjField(db, "S23"), kRmc);
  EXPECT_EQ(ObjField(db, "FIX_GPS"), "1");
  EXPECT_NEAR(std::stod(ObjField(db, "LAT")), 4807.038, 1e-6);
  EXPECT_TRUE(PanelGot("CABLE DISCONNECT"));
  EXPECT_EQ(report_->connected, (std::vector<bool>{true, false}));
  // The identification password is no part of the log.
  EXPECT_TRUE(report_->Logged("servpswd>********"));
  EXPECT_FALSE(report_->Logged(kPassword));
}

TEST_F(Session, WrappedRingIntoTheDatabase) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase db;
  db.AddObject(kObject, kPassword);
  // Written from 65480 round the end to 15: the pointer is 16.
  panel_.SetWritePointer(65480);
  panel_.FillHistory(40);
  ASSERT_TRUE(panel_.Wrapped());
  Run(db.Options(), TKorvantThread::kToDatabase);

  auto rows = Rows(db);
  ASSERT_EQ(rows.size(), 65504u) << report_->All();
  for (int i = 0; i < 65504; ++i) ASSERT_EQ(rows[i].rid, i);
  ExpectRowsMatchPanel(rows);
  EXPECT_EQ(db.Scalar("select count(*) from records where rec_type=-1"), std::to_string(65504 - 40));
  EXPECT_EQ(report_->maxima, std::vector<int>{kMaxRecordIndex});
  EXPECT_EQ(ObjField(db, "Remote_RID"), "16");
  EXPECT_EQ(ObjField(db, "Local_RID"), "15");
}

TEST_F(Session, RingIntoAHistoryFile) {
  // Replies with an echo and "OK" on the value line change nothing.
  VirtualPanel::ReplyLayout layout;
  layout.echo = true;
  layout.okOnValueLine = true;
  panel_.SetLayout(layout);
  panel_.FillHistory(25);
  const std::string file = ::testing::TempDir() + "kortrans_session_" + std::to_string(getpid()) + ".txt";
  Run(TMSOpt(), TKorvantThread::kToFile, file);

  std::string expected = "VER>07.502.146\r\nID>50\r\nPSWD>" + kPassword + "\r\nPGPS>" + kRmc +
                         "\r\nRID>25\r\n";
  for (int i = 0; i < 25; ++i) expected += panel_.RecordLine(i) + "\r\n";
  EXPECT_EQ(ReadFile(file), expected) << report_->All();
  unlink(file.c_str());
}

TEST_F(Session, WrappedRingIntoAHistoryFileOldestFirst) {
  panel_.SetWritePointer(65480);
  panel_.FillHistory(40);
  const std::string file = ::testing::TempDir() + "kortrans_wrapped_" + std::to_string(getpid()) + ".txt";
  Run(TMSOpt(), TKorvantThread::kToFile, file);

  std::string expected = "VER>07.502.146\r\nID>50\r\nPSWD>" + kPassword + "\r\nPGPS>" + kRmc +
                         "\r\nRID>16\r\n";
  for (int i = 16; i <= kMaxRecordIndex; ++i) expected += panel_.RecordLine(i) + "\r\n";
  for (int i = 0; i < 16; ++i) expected += panel_.RecordLine(i) + "\r\n";
  EXPECT_TRUE(ReadFile(file) == expected) << report_->All();
  unlink(file.c_str());
}

TEST_F(Session, HistoryFileThatCannotBeWrittenIsReported) {
  panel_.FillHistory(5);
  const std::string file = "/nonexistent-kortrans-folder/history.txt";
  Run(TMSOpt(), TKorvantThread::kToFile, file);
  EXPECT_TRUE(report_->Logged("Ошибка! Не удалось создать файл истории " + file)) << report_->All();
  EXPECT_FALSE(PanelGot("+read"));
}

TEST_F(Session, HistoryFileLostMidTransferIsReported) {
  panel_.FillHistory(25);
  // The first page is held back long enough for the test to take the file
  // away, even on a loaded machine, and still comes within the page's wait.
  timings_.ReadPolls = 300;
  panel_.AddFault(VirtualPanel::Fault::Delay("+read00000009", 1500));
  const std::string file = ::testing::TempDir() + "kortrans_lost_" + std::to_string(getpid()) + ".txt";
  Run(TMSOpt(), TKorvantThread::kToFile, file, 0, [&](TKorvantThread&) {
    ASSERT_TRUE(panel_.WaitForLine("+read00000009", 5s));
    unlink(file.c_str());
    ASSERT_EQ(mkdir(file.c_str(), 0700), 0);  // its place can no longer be written as a file
  });
  EXPECT_TRUE(report_->Logged("Ошибка! Не удалось записать историю в файл " + file)) << report_->All();
  EXPECT_FALSE(PanelGot("+read000A"));
  rmdir(file.c_str());
}

TEST_F(Session, StoppedFileTransferKeepsTheHeaderAndThePagesRead) {
  panel_.FillHistory(200);
  const std::string file = ::testing::TempDir() + "kortrans_stopped_" + std::to_string(getpid()) + ".txt";
  Run(TMSOpt(), TKorvantThread::kToFile, file, 50);

  // The header still gives the panel's pointer, so the file shows by itself that
  // records are missing; those it holds are whole pages as the panel sent them.
  std::string expected = "VER>07.502.146\r\nID>50\r\nPSWD>" + kPassword + "\r\nPGPS>" + kRmc +
                         "\r\nRID>200\r\n";
  for (int i = 0; i < 50; ++i) expected += panel_.RecordLine(i) + "\r\n";
  EXPECT_EQ(ReadFile(file), expected) << report_->All();
  EXPECT_TRUE(PanelGot("CABLE DISCONNECT"));
  unlink(file.c_str());
}

TEST_F(Session, NoDatabaseLeavesTheSessionReadyForAnotherCommand) {
  const std::string noDatabase = "Не удалось подключиться к БД. Измените настройки подключения!";
  TMSOpt opt;
  opt.Host = "127.0.0.1";
  opt.Port = 1;  // nothing listens: the database stays unconnected
  panel_.FillHistory(5);
  const std::string file = ::testing::TempDir() + "kortrans_nodb_" + std::to_string(getpid()) + ".txt";
  Run(opt, TKorvantThread::kToDatabase, "", 0, [&](TKorvantThread& s) {
    for (int i = 0; i < 2000 && !report_->Logged(noDatabase); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(s.Finished());
    EXPECT_FALSE(PanelGot("+object"));
    s.SetToDB(false);
    s.SetFileName(file);
    s.SetCommand(TKorvantThread::kToFile);
  });
  EXPECT_TRUE(report_->Logged(noDatabase)) << report_->All();
  std::string records;
  for (int i = 0; i < 5; ++i) records += panel_.RecordLine(i) + "\r\n";
  EXPECT_NE(ReadFile(file).find("RID>5\r\n" + records), std::string::npos) << report_->All();
  unlink(file.c_str());
}

TEST_F(Session, WrongPasswordOrUnknownObjectIsRefused) {
  KOR_REQUIRE_TEST_DB();
  for (const char* stored : {"other123", "PASS1234", "pass1234  ", ""}) {
    SCOPED_TRACE(stored);
    const bool known = *stored != 0;
    TTestDatabase db;
    if (known) db.AddObject(kObject, stored);  // the panel's is "pass1234"
    db.AddObject(kObject + 1, kPassword);
    panel_.FillHistory(5);
    panel_.ClearReceived();
    Run(db.Options(), TKorvantThread::kToDatabase);
    EXPECT_TRUE(report_->Logged("Ошибка! Неверные номер объекта и пароль!")) << report_->All();
    EXPECT_EQ(db.Scalar("select count(*) from records"), "0");
    EXPECT_FALSE(PanelGot("+read"));
    EXPECT_TRUE(PanelGot("CABLE DISCONNECT"));
  }
}

TEST_F(Session, FailingPasswordQueryIsReportedWithTheServersText) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase db;
  db.AddObject(kObject, kPassword);
  db.Exec("alter table obj change INETPASSWORD PASSWORD_GONE VARCHAR(32)");
  panel_.FillHistory(5);
  Run(db.Options(), TKorvantThread::kToDatabase);
  EXPECT_TRUE(report_->Logged("Ошибка! Не удалось проверить номер объекта и пароль в БД: ")) << report_->All();
  EXPECT_TRUE(report_->Logged("INETPASSWORD")) << report_->All();  // the server names what it lacks
  EXPECT_FALSE(report_->Logged("Неверные номер объекта и пароль")) << report_->All();
  EXPECT_FALSE(PanelGot("+read"));
}

TEST_F(Session, QuotesFromThePanelStayData) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase db;
  const std::string password = "pa'ss\"1)";
  const std::string sentence = kRmc + "'";
  db.AddObject(kObject, password);
  panel_.SetValue("servpswd", password);
  panel_.SetPgpsSentence(sentence);
  panel_.FillHistory(3);
  Run(db.Options(), TKorvantThread::kToDatabase);
  EXPECT_EQ(db.Scalar("select count(*) from records"), "3") << report_->All();
  EXPECT_EQ(ObjField(db, "S23"), sentence);
}

// A transfer cut short, by a stop or by a panel that stops answering "+read"
// after 37 pages, keeps what it stored up to Local_RID; the one retried
// afterwards stores the rest, and nothing twice.
TEST_F(Session, CutTransferThenRetriedStoresEachRecordOnce) {
  KOR_REQUIRE_TEST_DB();
  struct Case {
    const char* what;
    int records;
    int stopAt;      // records read before the stop (0: no stop)
    int silentFrom;  // "+read" lines answered before the panel falls silent (0: never)
    int stored;      // what the cut transfer stored
  } cases[] = {
      {"stop", 200, 50, 0, 50},
      {"no reply after 37 pages", 500, 0, 38, 370},  // the wrap test and 37 pages
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTestDatabase db;
    db.AddObject(kObject, kPassword);
    panel_.ClearFaults();
    panel_.FillHistory(c.records - panel_.WritePointer());
    if (c.silentFrom) {
      VirtualPanel::Fault silent = VirtualPanel::Fault::NoReply("+read", 3);
      silent.skip = c.silentFrom;
      panel_.AddFault(silent);
    }
    Run(db.Options(), TKorvantThread::kToDatabase, "", c.stopAt);
    if (c.silentFrom) {
      EXPECT_TRUE(report_->Logged("Ошибка при чтении истории!")) << report_->All();
    }
    // Every row up to Local_RID is stored, nothing beyond it.
    EXPECT_EQ(ObjField(db, "Local_RID"), std::to_string(c.stored - 1));
    EXPECT_EQ(db.Scalar("select count(*) from records"), std::to_string(c.stored));
    EXPECT_EQ(db.Scalar("select max(rid) from records"), std::to_string(c.stored - 1));
    EXPECT_TRUE(PanelGot("CABLE DISCONNECT"));

    Run(db.Options(), TKorvantThread::kToDatabase);
    EXPECT_EQ(ObjField(db, "Local_RID"), std::to_string(c.records - 1));
    EXPECT_EQ(db.Scalar("select count(*) from records"), std::to_string(c.records)) << report_->All();
    EXPECT_EQ(db.Scalar("select count(distinct rid) from records"), std::to_string(c.records));
    ExpectRowsMatchPanel(Rows(db));
    EXPECT_TRUE(report_->Logged("Записи, уже сохранённые в БД, не записаны повторно: " +
                                std::to_string(c.stored) + "."))
        << report_->All();
  }
}

// A database server that stops answering mid-transfer (here: another client
// holds the records table locked) fails the statement at the connection's read
// time-out, so a Disconnect comes back.
TEST_F(Session, StalledServerMidTransferIsBoundedByTheReadTimeOut) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase db;
  db.AddObject(kObject, kPassword);
  panel_.FillHistory(300);
  VirtualPanel::Pacing pacing;
  pacing.emulateLine = true;  // a page every third of a second
  panel_.SetPacing(pacing);
  timings_.ReadPolls = 300;
  TMSOpt opt = db.Options();
  opt.Timeouts.ReadS = 1;
  opt.Timeouts.WriteS = 1;
  const std::string waiting = "select count(*) from information_schema.processlist where db='" + db.Name() +
                              "' and state like 'Waiting for table%'";
  std::chrono::steady_clock::time_point stopped;
  Run(opt, TKorvantThread::kToDatabase, "", 0, [&](TKorvantThread& s) {
    for (int i = 0; i < 1000 && std::stoi(db.Scalar("select count(*) from records")) < 20; ++i)
      std::this_thread::sleep_for(10ms);
    db.Exec("lock tables records write");
    bool blocked = false;
    for (int i = 0; i < 1000 && !(blocked = db.Scalar(waiting) != "0"); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(blocked) << "the session never waited for the table";
    s.Terminate();
    stopped = std::chrono::steady_clock::now();
  });
  const auto took = std::chrono::steady_clock::now() - stopped;
  db.Exec("unlock tables");
  EXPECT_LT(took, 10s) << report_->All();
  EXPECT_TRUE(PanelGot("CABLE DISCONNECT"));
  const int stored = std::stoi(db.Scalar("select count(*) from records"));
  EXPECT_EQ(stored % 10, 0);
  EXPECT_LT(stored, 300);
}

TEST_F(Session, DisconnectWhileWaitingForAPage) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase db;
  db.AddObject(kObject, kPassword);
  panel_.FillHistory(30);
  VirtualPanel::Fault slow = VirtualPanel::Fault::Delay("+read000A", 1500);
  panel_.AddFault(slow);
  Run(db.Options(), TKorvantThread::kToDatabase, "", 0, [this](TKorvantThread& s) {
    ASSERT_TRUE(panel_.WaitForLine("+read000A", 5s));
    s.Terminate();
  });
  int stopped = 0;
  for (const auto& m : report_->messages) stopped += m == "Поток работы с портом был остановлен";
  EXPECT_EQ(stopped, 2) << report_->All();
  EXPECT_TRUE(panel_.WaitForLine("CABLE DISCONNECT", 8s));  // once the slow reply is out
  EXPECT_EQ(db.Scalar("select count(*) from records"), "10");
  EXPECT_EQ(ObjField(db, "Local_RID"), "9");
}

TEST_F(Session, MissingRecordsAreAskedAgain) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase db;
  db.AddObject(kObject, kPassword);
  panel_.FillHistory(30);
  VirtualPanel::Fault missing = VirtualPanel::Fault::MissingLines(2, 2);
  missing.skip = 2;  // the wrap test and the first page pass
  panel_.AddFault(missing);
  Run(db.Options(), TKorvantThread::kToDatabase);
  EXPECT_EQ(db.Scalar("select count(distinct rid) from records"), "30") << report_->All();
  EXPECT_EQ(db.Scalar("select count(*) from records"), "30");
  EXPECT_TRUE(report_->Logged("Ошибка! В ответе нет 2 из 10"));
  EXPECT_EQ(ObjField(db, "Local_RID"), "29");
}

TEST_F(Session, RecordsThatNeverComeAreReported) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase db;
  db.AddObject(kObject, kPassword);
  panel_.FillHistory(30);
  VirtualPanel::Fault missing = VirtualPanel::Fault::MissingLines(1, -1);
  missing.skip = 2;
  panel_.AddFault(missing);
  Run(db.Options(), TKorvantThread::kToDatabase);
  EXPECT_TRUE(report_->Logged("Ошибка! Панель не прислала записи 000A..0013.")) << report_->All();
  EXPECT_EQ(PanelCount("+read000A0013"), 3);
  EXPECT_TRUE(report_->Logged("Ошибка при чтении истории!"));
  EXPECT_EQ(db.Scalar("select count(*) from records"), "10");
  EXPECT_EQ(ObjField(db, "Local_RID"), "9");
}

TEST_F(Session, PanelFallsSilentMidPage) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase db;
  db.AddObject(kObject, kPassword);
  panel_.FillHistory(40);
  VirtualPanel::Fault close = VirtualPanel::Fault::CloseMidReply("+read", 200);
  close.skip = 3;  // the wrap test and two pages pass
  panel_.AddFault(close);
  Run(db.Options(), TKorvantThread::kToDatabase);
  EXPECT_TRUE(report_->Logged("Ошибка при чтении истории!")) << report_->All();
  EXPECT_EQ(db.Scalar("select count(*) from records"), "20");
  EXPECT_EQ(ObjField(db, "Local_RID"), "19");
  EXPECT_EQ(report_->connected.back(), false);
}

TEST_F(Session, FailedInsertStopsWithTheWholePageLeftOut) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase db;
  db.AddObject(kObject, kPassword);
  db.Exec("ALTER TABLE records ADD CONSTRAINT rid_below_15 CHECK (rid < 15)");
  panel_.FillHistory(30);
  Run(db.Options(), TKorvantThread::kToDatabase);
  EXPECT_TRUE(report_->Logged("Ошибка! Не удалось записать записи 000A..0013 в БД")) << report_->All();
  EXPECT_EQ(db.Scalar("select count(*) from records"), "10");
  EXPECT_EQ(ObjField(db, "Local_RID"), "9");
  EXPECT_FALSE(PanelGot("+read00140"));  // no page after the failed one
}

TEST_F(Session, BadChecksumRecordIsMarked) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase db;
  db.AddObject(kObject, kPassword);
  panel_.FillHistory(20);
  VirtualPanel::Fault bad = VirtualPanel::Fault::BadChecksum("+read", 3);
  bad.skip = 1;  // the first page, not the wrap test
  panel_.AddFault(bad);
  Run(db.Options(), TKorvantThread::kToDatabase);
  auto rows = Rows(db);
  ASSERT_EQ(rows.size(), 20u) << report_->All();
  EXPECT_EQ(rows[3].type, -2);
  EXPECT_EQ(rows[3].lat, 0.0);
  rows.erase(rows.begin() + 3);
  ExpectRowsMatchPanel(rows);
}

TEST_F(Session, RefusalIsNoAcceptance) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase db;
  db.AddObject(kObject, kPassword);
  panel_.FillHistory(5);
  panel_.AddFault(VirtualPanel::Fault::Nok("+point", -1));
  Run(db.Options(), TKorvantThread::kToDatabase);
  EXPECT_TRUE(report_->Logged("Ошибка! Нет ответа на запрос RID.")) << report_->All();
  EXPECT_FALSE(PanelGot("+read"));
  EXPECT_EQ(db.Scalar("select count(*) from records"), "0");
}

TEST_F(Session, UnknownFirmwareIsRefusedBeforeTheRing) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase db;
  db.AddObject(kObject, kPassword);
  panel_.SetVersion("REV 07.504.146");
  panel_.FillHistory(5);
  Run(db.Options(), TKorvantThread::kToDatabase);
  EXPECT_TRUE(report_->Logged("Версия прошивки 07.504.146 не поддерживается")) << report_->All();
  EXPECT_FALSE(PanelGot("+point"));
  EXPECT_FALSE(PanelGot("+read"));
  EXPECT_EQ(db.Scalar("select count(*) from records"), "0");
}

// ---- values holding "OK" on a line at the panel's real speed

using NamedLayout = VirtualPanel::NamedLayout;

// History pages need line ends: every tested layout but the one without.
std::vector<NamedLayout> LayoutsWithLineEnds() {
  std::vector<NamedLayout> out;
  for (const NamedLayout& l : VirtualPanel::TestedLayouts())
    if (!l.layout.lineEnd.empty()) out.push_back(l);
  return out;
}

class PacedSession : public Session, public ::testing::WithParamInterface<NamedLayout> {
 protected:
  // The line must stay quiet this long before an "OK" at the end of the last
  // line ends a reply; stalled replies stall for kStallMs, well within it.
  static constexpr int kQuietGapMs = 200;
  static constexpr int kStallMs = 40;

  void SetUp() override {
    Session::SetUp();
    VirtualPanel::Pacing pacing;
    pacing.emulateLine = true;
    panel_.SetPacing(pacing);
    timings_.QuietGapMs = kQuietGapMs;
    timings_.ReadPolls = 300;
  }
};

// The identification password holds "OK"; its reply stalls right after those
// letters. The whole password is read, the next replies are their commands'
// own, and the password never shows in the log.
TEST_P(PacedSession, PasswordHoldingOkIntoAHistoryFile) {
  panel_.SetLayout(GetParam().layout);
  panel_.FillHistory(3);
  const std::string file =
      ::testing::TempDir() + "kortrans_paced_" + GetParam().name + "_" + std::to_string(getpid()) + ".txt";
  struct Value {
    const char* text;
    const char* stallAfter;
  } values[] = {{"BOOK1234", "BOOK"}, {"BOOKS", "BOOK"}, {"FACEBOOK", "FACEBOOK"}, {"ok", "ok"}, {"NOK", "NOK"}};
  for (const Value& v : values) {
    SCOPED_TRACE(v.text);
    panel_.SetValue("servpswd", v.text);
    panel_.AddFault(VirtualPanel::Fault::PauseInReply("+servpswd", v.stallAfter, kStallMs));
    Run(TMSOpt(), TKorvantThread::kToFile, file);
    std::string expected = "VER>07.502.146\r\nID>50\r\nPSWD>" + std::string(v.text) + "\r\nPGPS>" + kRmc +
                           "\r\nRID>3\r\n";
    for (int i = 0; i < 3; ++i) expected += panel_.RecordLine(i) + "\r\n";
    EXPECT_EQ(ReadFile(file), expected) << report_->All();
    EXPECT_FALSE(report_->Logged(v.text)) << report_->All();
  }
  unlink(file.c_str());
}

INSTANTIATE_TEST_SUITE_P(Layouts, PacedSession, ::testing::ValuesIn(LayoutsWithLineEnds()),
                         [](const ::testing::TestParamInfo<NamedLayout>& info) { return info.param.name; });

// The case as it was seen: "BOOK1234" stalls after "BOOK" on its way into the
// database; the rest of it must not become the position or the pointer.
TEST_F(PacedSession, PasswordHoldingOkIntoTheDatabase) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase db;
  db.AddObject(kObject, "BOOK1234");
  panel_.SetValue("servpswd", "BOOK1234");
  panel_.AddFault(VirtualPanel::Fault::PauseInReply("+servpswd", "BOOK", kStallMs));
  panel_.FillHistory(25);
  Run(db.Options(), TKorvantThread::kToDatabase);
  EXPECT_EQ(db.Scalar("select count(*) from records"), "25") << report_->All();
  EXPECT_EQ(ObjField(db, "Remote_RID"), "25");
  EXPECT_EQ(ObjField(db, "S23"), kRmc);
  EXPECT_FALSE(report_->Logged("1234")) << report_->All();
}

TEST_F(Session, DialogueFailuresEndTheTransfer) {
  using F = VirtualPanel::Fault;
  struct Case {
    F fault;
    const char* message;
    const char* notSent;
    int sent;  // how often the failing line went out
  } cases[] = {
      {F::BadValue("+object", "00x0"), "Ошибка! Некорректный номер объекта.", "+servpswd", 1},
      {F::NoReply("+object", -1), "Ошибка! Нет ответа на запрос номера объекта.", "+servpswd", 3},
      {F::NoReply("+servpswd", -1), "Ошибка! Нет ответа на запрос пароля.", "+PGPS", 3},
      {F::NoReply("+PGPS", -1), "Ошибка! Нет ответа на запрос PGPS.", "+point", 3},
      {F::NoReply("+point", -1), "Ошибка! Нет ответа на запрос RID.", "+read", 3},
      {F::BadValue("+point"), "Ошибка! Некорректный ответ на запрос RID.", "+read", 1},
      {F::BadValue("+point", "FFE0"), "Ошибка! Некорректный ответ на запрос RID.", "+read", 1},
  };
  const std::string file = ::testing::TempDir() + "kortrans_dialogue_" + std::to_string(getpid()) + ".txt";
  panel_.FillHistory(5);
  for (const Case& c : cases) {
    panel_.ClearFaults();
    panel_.AddFault(c.fault);
    panel_.ClearReceived();
    Run(TMSOpt(), TKorvantThread::kToFile, file);
    EXPECT_TRUE(report_->Logged(c.message)) << c.message << "\n" << report_->All();
    EXPECT_FALSE(PanelGot(c.notSent)) << c.message;
    EXPECT_EQ(PanelCount(c.fault.match), c.sent) << c.message;
    EXPECT_TRUE(PanelGot("CABLE DISCONNECT")) << c.message;
  }
  unlink(file.c_str());

  // No version: the session closes at once and never connects.
  panel_.ClearFaults();
  panel_.AddFault(F::NoReply("+v", -1));
  panel_.ClearReceived();
  Run(TMSOpt(), TKorvantThread::kToFile, file);
  EXPECT_EQ(report_->connected, std::vector<bool>{false});
  EXPECT_EQ(PanelCount("+v"), 3);
  EXPECT_EQ(PanelCount("CABLE DISCONNECT"), 1);
}

TEST_F(Session, LatePasswordReplyStaysOutOfTheLog) {
  // The password comes only after the last try gave up, while the session
  // already waits for the reply to "CABLE DISCONNECT": half a second after the
  // query's wait of 0.3 s, in the middle of the first disconnect wait of 1 s,
  // so that a late wake-up on a loaded machine changes nothing.
  timings_.CablePolls = 100;
  panel_.AddFault(VirtualPanel::Fault::NoReply("+servpswd", 2));
  panel_.AddFault(VirtualPanel::Fault::Delay("+servpswd", 800));
  Run(TMSOpt(), TKorvantThread::kToFile, ::testing::TempDir() + "kortrans_late_password.txt");
  EXPECT_TRUE(report_->Logged("Ошибка! Нет ответа на запрос пароля.")) << report_->All();
  EXPECT_TRUE(report_->Logged("servpswd>********")) << report_->All();
  EXPECT_FALSE(report_->Logged(kPassword)) << report_->All();
}

// Each set-up step of the port says that it was done, in the order taken.
TEST_F(Session, PortSetUpIsLoggedStepByStep) {
  Run(TMSOpt(), TKorvantThread::kIdle);
  const std::vector<std::string> setUp = {
      "Выбран порт " + panel_.DevicePath(),
      "Открыли порт",
      "Установили размер буфера",
      "BoudRate: 19200",
      "Parity: 0",
      "ByteSize: 8",
      "StopBits: 1",
      "Изменили настройки порта",
      "Порт без линий управления модемом: RTS не переключается",  // a pseudo-terminal
      "<<<< CABLE CONNECT",
  };
  ASSERT_GE(report_->messages.size(), setUp.size()) << report_->All();
  EXPECT_EQ(std::vector<std::string>(report_->messages.begin(), report_->messages.begin() + setUp.size()),
            setUp)
      << report_->All();
  EXPECT_EQ(report_->connected, (std::vector<bool>{true, false}));
}

// A set-up step that fails after the port was opened: its text, then the port
// closed, then the session's own line; the port is free for the next connection.
TEST_F(Session, FailedSetUpClosesThePortForTheNextConnection) {
  const struct {
    const char* what;
    std::string port;
    int baud;
    std::string failure;
  } cases[] = {
      {"a line speed the port has not", panel_.DevicePath(), 12345,
       "Не удалось изменить структуру DCB"},
      {"settings that cannot be read", "/dev/null", 19200, "Не удалось считать настройки порта"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> messages;
    TNewInDcb dcb;
    dcb.PortName = c.port;
    dcb.BaudRate = c.baud;
    {
      TKorvantThread session(dcb, TMSOpt(), TestTimings());
      session.Events.OnMessage = [&messages](const std::string& t) { messages.push_back(t); };
      session.Start();
      session.WaitFor();
    }
    ASSERT_GE(messages.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 2),
              (std::vector<std::string>{"Выбран порт " + c.port, "Открыли порт"}));
    EXPECT_EQ(std::vector<std::string>(messages.end() - 3, messages.end()),
              (std::vector<std::string>{c.failure, "Закрыли порт и остановили поток",
                                        "Не удалось открыть com-порт!"}));
  }
  Run(TMSOpt(), TKorvantThread::kIdle);
  EXPECT_EQ(report_->connected, (std::vector<bool>{true, false})) << report_->All();
}

// A transfer to file in a process set up as Kortrans sets up its own, whose
// files may not grow past a limit: the write at the limit fails as onto a full
// disk. The process lives on, the file ends with its last whole line, the
// failure is logged and the cable session is ended.
TEST(SessionFileLimit, TransferPastTheLimitFailsLikeAFullDisk) {
  const std::string rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
  VirtualPanel panel;  // its thread starts after the fork: the child has none of it
  panel.SetValue("object", "0050");
  panel.SetValue("servpswd", kPassword);
  panel.SetPgpsSentence(rmc);
  panel.FillHistory(100);
  const std::string file =
      ::testing::TempDir() + "kortrans_limit_" + std::to_string(getpid()) + ".txt";
  std::string kept = "VER>07.502.146\r\nID>50\r\nPSWD>" + kPassword + "\r\nPGPS>" + rmc +
                     "\r\nRID>100\r\n";
  for (int i = 0; i < 25; ++i) kept += panel.RecordLine(i) + "\r\n";
  const rlim_t limit = kept.size() + 20;  // 20 bytes into record 25, in the third page

  int logPipe[2];
  ASSERT_EQ(pipe(logPipe), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(logPipe[0]);
    alarm(120);  // a hung session ends the child, which the parent then reports
    SetUpProgramProcess();
    const rlimit fileSize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(2);
    std::string log;
    std::mutex lock;
    std::condition_variable changed;
    bool connected = false;
    TNewInDcb dcb;
    dcb.PortName = panel.DevicePath();
    TKorvantThread session(dcb, TMSOpt(), TestTimings());
    session.Events.OnMessage = [&](const std::string& t) {
      std::lock_guard<std::mutex> g(lock);
      log += t + "\n";
    };
    session.Events.OnConnected = [&](bool b) {
      {
        std::lock_guard<std::mutex> g(lock);
        connected = connected || b;
      }
      changed.notify_all();
    };
    session.Start();
    {
      std::unique_lock<std::mutex> g(lock);
      changed.wait_for(g, 10s, [&] { return connected; });
    }
    session.SetToDB(false);
    session.SetFileName(file);
    session.SetCommand(TKorvantThread::kToFile);
    session.WaitFor();
    for (size_t done = 0; done < log.size();) {
      const ssize_t n = write(logPipe[1], log.data() + done, log.size() - done);
      if (n <= 0) _exit(3);
      done += static_cast<size_t>(n);
    }
    _exit(connected && session.Finished() ? 0 : 4);
  }
  close(logPipe[1]);
  panel.Start();
  std::string log;
  char buf[4096];
  for (ssize_t n; (n = read(logPipe[0], buf, sizeof buf)) != 0;) {
    if (n > 0) log.append(buf, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  close(logPipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string written = ReadFile(file);
  unlink(file.c_str());
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << log;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  EXPECT_NE(log.find("Ошибка! Не удалось записать историю в файл " + file), std::string::npos) << log;
  EXPECT_EQ(written, kept);
  EXPECT_TRUE(panel.WaitForLine("CABLE DISCONNECT", 5s)) << log;
  for (const auto& line : panel.Received()) EXPECT_NE(line.text, "+read001E0027");
}

TEST(SessionPort, PortThatDoesNotExist) {
  Report r;
  TNewInDcb dcb;
  dcb.PortName = "/dev/kortrans-no-such-port";
  TMSOpt opt;
  opt.Host = "127.0.0.1";
  opt.Port = 1;  // nothing listens: the database stays unconnected
  TKorvantThread session(dcb, opt, TestTimings());
  session.Events.OnMessage = [&r](const std::string& t) { r.messages.push_back(t); };
  session.Events.OnConnected = [&r](bool b) { r.connected.push_back(b); };
  session.Start();
  session.WaitFor();
  EXPECT_TRUE(session.Finished());
  EXPECT_EQ(r.messages, (std::vector<std::string>{"Выбран порт /dev/kortrans-no-such-port",
                                                   "Ошибка при открытии порта",
                                                   "Не удалось открыть com-порт!"}));
  EXPECT_EQ(r.connected, std::vector<bool>{false});
}

}  // namespace
