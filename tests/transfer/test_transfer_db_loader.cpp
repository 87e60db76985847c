// The file loader: history text files (as the file transfer writes them) into a
// real MariaDB, with their header checks, stops and store failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "test_database.h"
#include "transfer/core/db_thread.h"
#include "transfer/core/history_decode.h"
#include "transfer/core/history_file_writer.h"
#include "transfer/core/korvant_thread.h"
#include "transfer/core/my_db.h"
#include "virtual_panel.h"

namespace {

// Sentence written as the PGPS header line; the loader keeps it in obj.S23 and takes the object's
// first latitude from it, which the wrapped-ring test checks as 4807.038.
const char* const kSentence = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

// A sound record for number n: position and speed vary with n, type byte cycles;
// extraSpeed gives another sound record for the same number.
std::string RecordText(int n, int extraSpeed = 0) {
  // The format gives 8+8+6+6+8+4+4+4+2+2 = 52 hex digits, so 64 bytes hold it with the terminating
  // null; the two checksum digits make every record text 54 characters, the length the cut-file
  // test counts.
  char body[64];
  std::snprintf(body, sizeof body, "%08X%08X%06X%06X%08X%04X%04X%04X%02X%02X",
                0x004C4B40 + n, 0x002DC6C0 + 3 * n, 150612, 102030 + n % 20, 70000 + n + extraSpeed,
                n & 0xFFFF, 1110, 12345, 0x3B, 1 + n % 3);
  std::string text = body;
  // The sum starts from both bytes of the record number and adds every hex byte of the body; the
  // last byte is chosen so the total is a multiple of 256. For n=100 the start is 0x00+0x64, which
  // is why the text "9C" alone passes.
  unsigned sum = ((n >> 8) & 0xFF) + (n & 0xFF);
  for (size_t i = 0; i < text.size(); i += 2) sum += std::stoi(text.substr(i, 2), nullptr, 16);
  char check[3];
  std::snprintf(check, sizeof check, "%02X", (256 - sum % 256) % 256);
  return text + check;
}

// Header and record layout of one history file; the defaults match the object SetUp adds, so a
// file written from them passes the object and password check.
struct History {
  std::string version = "07.502.146";
  int obj = 4242;
  std::string password = "pa'ss\"1;";
  // The ring pointer: records 0..rid-1 are written, and with wrapped also rid..kMaxRecordIndex
  // ahead of them.
  int rid = 25;
  bool wrapped = false;
  std::function<bool(int)> keep;  // the record lines the file holds (all when empty)
};

// Writes the file as a file transfer does: header, then record lines in read order.
void WriteHistoryFile(const std::string& path, const History& h) {
  // Five header lines in fixed order VER, ID, PSWD, PGPS, RID; HeaderFaultsAreReported breaks each
  // in turn.
  ASSERT_TRUE(SaveListToFile({"VER>" + h.version, "ID>" + std::to_string(h.obj),
                              "PSWD>" + h.password, std::string("PGPS>") + kSentence,
                              "RID>" + std::to_string(h.rid)},
                             path));
  TRecordList page;
  // Record lines are appended in pages of ten; the closing flush writes the last page, which may
  // be partial or empty.
  auto flush = [&] {
    ASSERT_TRUE(AppendPairsToFile(page, path));
    page.clear();
  };
  auto add = [&](int n) {
    // A record excluded by keep leaves no line at all, so the loader finds it missing from the
    // file.
    if (h.keep && !h.keep(n)) return;
    page.push_back({RecordNumberText(n), RecordText(n)});
    if (page.size() == 10) flush();
  };
  // A wrapped ring is written oldest first: from the pointer to the ring's end, then from 0 up to
  // the pointer. With rid 7 that is 7..65503 then 0..6, 65504 lines.
  if (h.wrapped)
    for (int n = h.rid; n <= kMaxRecordIndex; ++n) add(n);
  for (int n = 0; n < h.rid; ++n) add(n);
  flush();
}

class FileLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep this file apart from other runs and from the other tests of
    // this suite.
    path_ = (std::filesystem::temp_directory_path() /
             ("kortrans_load_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt"))
                .string();
    // Without a test database base_ stays null; only the connection test works without one.
    if (!TTestDatabase::Available()) return;
    base_ = std::make_unique<TTestDatabase>();
    base_->AddObject(4242, "pa'ss\"1;");
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // Runs a loader over the file to its end and keeps what it reported.
  void Load(const TMSOpt& opt, int pagesPerTransaction = 100,
            const std::function<void(TDBThread&, int)>& onStep = {}) {
    // A fresh loader per call, so only the database and the log carry over between two loads of
    // one test.
    TDBThread loader(opt);
    loader.SetPagesPerTransaction(pagesPerTransaction);
    // Callbacks can arrive from the loader's own thread, which is why Keep locks the mutex.
    loader.Events.OnMessage = [this](const std::string& t) { Keep(t); };
    loader.Events.OnProgressMax = [this](int n) { Keep("max " + std::to_string(n)); };
    // steps_ counts every progress step, logged or not; onStep gets the loader and this count so a
    // test can stop the load or break the database at an exact step. Full steps of 10 records stay
    // out of the log: 25 records give steps 10, 10 and 5, and only "step 5" is kept.
    loader.Events.OnProgressStep = [&, this](int n) {
      ++steps_;
      if (onStep) onStep(loader, steps_);
      if (n != 10) Keep("step " + std::to_string(n));
    };
    loader.Events.OnMenus = [this](bool b) { Keep(b ? "menus on" : "menus off"); };
    loader.Events.OnConnected = [this](bool b) { Keep(b ? "connected" : "not connected"); };
    loader.SetFileName(path_);
    loader.Start();
    // WaitFor blocks until the loader thread ends, so the log and the database are complete once
    // Load returns.
    loader.WaitFor();
    EXPECT_TRUE(loader.Finished());
  }
  void Keep(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(line);
  }
  bool Logged(const std::string& line) const {
    return std::find(log_.begin(), log_.end(), line) != log_.end();
  }
  std::string LogText() const {
    std::string all;
    for (const auto& l : log_) all += l + "\n";
    return all;
  }
  // rows of records as the direct path would store them
  std::vector<std::vector<std::string>> StoredRows() {
    // Ordered by rid so two databases compare row by row.
    return base_->Rows(
        "select rid, rec_type, lat, lon, SPD, rec_date, AN1, AN2, CAR_POWER, D1, D2, D3, D4, D5, "
        "D6, power from records order by rid");
  }

  std::string path_;
  std::unique_ptr<TTestDatabase> base_;
  std::mutex mutex_;
  std::vector<std::string> log_;
  int steps_ = 0;
};

TEST_F(FileLoader, RingNotWrappedLoadsEveryRecord) {
  KOR_REQUIRE_TEST_DB();
  History h;
  WriteHistoryFile(path_, h);
  Load(base_->Options());

  auto rows = StoredRows();
  ASSERT_EQ(rows.size(), 25u) << LogText();
  // Every row equals a direct insert of the decoded record.
  TTestDatabase direct;
  // A separate database gets the same 25 records through MakeRecordRow and TMyDB, with firmware
  // 502.146 from the header version; the loader's rows must match these exactly.
  TMyDB db(direct.Options());
  for (int n = 0; n < 25; ++n) db.InsertRow(4242, MakeRecordRow(502, 146, n, RecordText(n)));
  EXPECT_EQ(rows, direct.Rows("select rid, rec_type, lat, lon, SPD, rec_date, AN1, AN2, CAR_POWER, "
                              "D1, D2, D3, D4, D5, D6, power from records order by rid"));

  // Remote_RID is the header's RID, Local_RID the last record stored (24), FIX_GPS set, S23 the
  // PGPS sentence.
  EXPECT_EQ(base_->Rows("select Remote_RID, Local_RID, FIX_GPS, S23 from obj")[0],
            (std::vector<std::string>{"25", "24", "1", kSentence}));
  EXPECT_EQ(steps_, 3);
  EXPECT_TRUE(Logged("max 25"));
  EXPECT_TRUE(Logged("step 5"));
  EXPECT_TRUE(Logged("Версия Korvant из файла = 07.502.146"));
  EXPECT_TRUE(Logged("Номер объекта = 4242"));
  EXPECT_TRUE(Logged("Пароль = ********"));  // never in clear
  EXPECT_EQ(LogText().find("pa'ss"), std::string::npos);
  // The loader closes by turning menus back on and then reporting the disconnection, in that
  // order.
  EXPECT_EQ(log_.back(), "not connected");
  EXPECT_EQ(log_[log_.size() - 2], "menus on");
}

// Reads the whole file (CP1251 bytes as they are).
std::string ReadAll(const std::string& path) {
  // Binary mode keeps the CR LF pairs the next test splits on.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(FileLoader, AnyLineEndAndRecordOrder) {
  KOR_REQUIRE_TEST_DB();
  History h;
  WriteHistoryFile(path_, h);
  std::string crlf = ReadAll(path_);
  std::vector<std::string> lines;
  // Splits the CR LF file written above into its 5 header lines and 25 record lines.
  for (size_t pos = 0, end; (end = crlf.find("\r\n", pos)) != std::string::npos; pos = end + 2)
    lines.push_back(crlf.substr(pos, end - pos));
  ASSERT_EQ(lines.size(), 5u + 25u);
  // Records after the first found by number: reversed, a later second line for
  // record 3 that must not win, a record beyond the pointer that is not read.
  std::vector<std::string> shuffled(lines.begin(), lines.begin() + 6);
  shuffled.insert(shuffled.end(), lines.rbegin(), lines.rend() - 6);
  // The all-zero line for record 3 sums to 0x03, not a multiple of 256, and comes after record 3's
  // sound line.
  shuffled.push_back("0003>" + std::string(54, '0'));
  // Record 0x100 lies past pointer 25, so it must not be stored.
  shuffled.push_back("0100>" + RecordText(0x100));
  auto join = [&](const char* end) {
    std::string text;
    for (const std::string& l : shuffled) text += l + end;
    return text;
  };
  const char* rows =
      "select rid, rec_type, lat, lon, SPD, rec_date, AN1, AN2, CAR_POWER, D1, D2, D3, D4, D5, D6, "
      "power from records order by rid";
  std::vector<std::vector<std::string>> first;
  // The same lines with CR LF, LF and bare CR endings, each into a fresh database; all three must
  // store the same 25 rows.
  for (const char* end : {"\r\n", "\n", "\r"}) {
    std::ofstream(path_, std::ios::binary) << join(end);
    TTestDatabase db;
    db.AddObject(4242, h.password);
    log_.clear();
    Load(db.Options());
    auto stored = db.Rows(rows);
    EXPECT_EQ(stored.size(), 25u) << LogText();
    // A negative rec_type marks a record stored as empty, damaged or undecodable.
    EXPECT_EQ(db.Scalar("select count(*) from records where rec_type < 0"), "0");
    if (first.empty()) first = stored;
    EXPECT_EQ(stored, first);
  }
}

TEST_F(FileLoader, WrappedFullRingLoadsOldestFirst) {
  KOR_REQUIRE_TEST_DB();
  History h;
  h.version = "07.503.080";
  h.rid = 7;
  h.wrapped = true;
  WriteHistoryFile(path_, h);
  Load(base_->Options());
  // Ring positions 0..65503, each rid once.
  EXPECT_EQ(base_->Scalar("select count(*) from records"), "65504") << LogText();
  EXPECT_EQ(base_->Scalar("select count(distinct rid) from records"), "65504");
  EXPECT_EQ(base_->Scalar("select count(*) from records where rec_type < 0"), "0");
  // Pointer 7 makes Local_RID 6, the newest record.
  EXPECT_EQ(base_->Rows("select Remote_RID, Local_RID from obj")[0],
            (std::vector<std::string>{"7", "6"}));
  // The progress maximum is the highest ring index, one less than the 65504 records.
  EXPECT_TRUE(Logged("max 65503"));
  // The position comes from the newest record, the one before the pointer.
  TRecordRow newest = MakeRecordRow(503, 80, 6, RecordText(6));
  EXPECT_EQ(std::stod(base_->Scalar("select LAT from obj")), 4807.038);  // fix of the sentence
  // Once the position is cleared, FillObjectPosition for pointer 7 must yield record 6's latitude
  // as decoded for 503.80.
  base_->Exec("update obj set LAT=0, LON=0");
  TMyDB(base_->Options()).FillObjectPosition(4242, 7, 1);
  EXPECT_DOUBLE_EQ(std::stod(base_->Scalar("select LAT from obj")), newest.Lat);
}

TEST_F(FileLoader, HeaderFaultsAreReported) {
  KOR_REQUIRE_TEST_DB();
  // Each case breaks one header field; "too short" gets no record lines, every other file has
  // records 0 and 1 after its header. The password must match exactly: another letter case, a
  // trailing blank or a quoted string each count as a wrong password.
  struct Case {
    const char* what;
    std::vector<std::string> header;
    const char* message;
  } cases[] = {
      {"too short", {"VER>07.502.146", "ID>4242", "PSWD>pa'ss\"1;", "PGPS>$GP", "RID>0"},
       "Не удалось прочитать историю!"},
      {"no VER", {"VERS>07.502.146", "ID>4242", "PSWD>pa'ss\"1;", "PGPS>$GP", "RID>1"},
       "Не удалось прочитать историю!"},
      {"bad version", {"VER>07.5x2.146", "ID>4242", "PSWD>pa'ss\"1;", "PGPS>$GP", "RID>1"},
       "Не удалось прочитать версию!"},
      {"unknown firmware", {"VER>07.501.146", "ID>4242", "PSWD>pa'ss\"1;", "PGPS>$GP", "RID>1"},
       "Ошибка! Версия прошивки 07.501.146 не поддерживается: история в БД не записана."},
      {"object not a number", {"VER>07.502.146", "ID>42x", "PSWD>pa'ss\"1;", "PGPS>$GP", "RID>1"},
       "Ошибка! Не удалось прочитать номер объекта и пароль!"},
      {"wrong password", {"VER>07.502.146", "ID>4242", "PSWD>pa'ss\"2;", "PGPS>$GP", "RID>1"},
       "Ошибка! Неверные номер объекта и пароль!"},
      {"quote in password", {"VER>07.502.146", "ID>4242", "PSWD>x' or '1'='1", "PGPS>$GP", "RID>1"},
       "Ошибка! Неверные номер объекта и пароль!"},
      {"password in another case", {"VER>07.502.146", "ID>4242", "PSWD>PA'SS\"1;", "PGPS>$GP", "RID>1"},
       "Ошибка! Неверные номер объекта и пароль!"},
      {"password with a trailing blank", {"VER>07.502.146", "ID>4242", "PSWD>pa'ss\"1; ", "PGPS>$GP", "RID>1"},
       "Ошибка! Неверные номер объекта и пароль!"},
      {"unknown object", {"VER>07.502.146", "ID>4243", "PSWD>pa'ss\"1;", "PGPS>$GP", "RID>1"},
       "Ошибка! Неверные номер объекта и пароль!"},
      {"no PGPS", {"VER>07.502.146", "ID>4242", "PSWD>pa'ss\"1;", "GPS>$GP", "RID>1"},
       "Ошибка! Не удалось прочитать PGPS."},
      {"RID not a number", {"VER>07.502.146", "ID>4242", "PSWD>pa'ss\"1;", "PGPS>$GP", "RID>1a"},
       "Ошибка! Не могу прочитать RID."},
      {"RID beyond the ring", {"VER>07.502.146", "ID>4242", "PSWD>pa'ss\"1;", "PGPS>$GP", "RID>70000"},
       "Ошибка! Не могу прочитать RID."},
  };
  // Each case rewrites the file and must log its message, end disconnected and store no record.
  for (const Case& c : cases) {
    std::vector<std::string> lines = c.header;
    if (std::string(c.what) != "too short")
      for (int n : {0, 1}) lines.push_back(RecordNumberText(n) + ">" + RecordText(n));
    ASSERT_TRUE(SaveListToFile(lines, path_));
    log_.clear();
    Load(base_->Options());
    EXPECT_TRUE(Logged(c.message)) << c.what << "\n" << LogText();
    EXPECT_EQ(log_.back(), "not connected") << c.what;
    EXPECT_EQ(base_->Scalar("select count(*) from records"), "0") << c.what;
  }
  // No case passed the header check, so the object's Remote_RID was never set.
  EXPECT_EQ(base_->Scalar("select Remote_RID from obj"), "NULL");
}

TEST_F(FileLoader, NoDatabaseConnectionIsReported) {
  History h;
  WriteHistoryFile(path_, h);
  TMSOpt opt;
  // Port 1 on the loopback address is expected to refuse the connection; this test needs no test
  // database.
  opt.Host = "127.0.0.1";
  opt.Port = 1;
  Load(opt);
  EXPECT_TRUE(Logged("Не удалось подключиться к БД. Измените настройки подключения!")) << LogText();
}

// What a file holds is stored, and only that; Local_RID is the last record
// stored, and records the header promises but the file lacks are reported.
TEST_F(FileLoader, TheRecordsTheFileHolds) {
  KOR_REQUIRE_TEST_DB();
  // rid, wrapped and keep describe the file; stored and localRid are the expected outcome. Cut
  // short: 25 promised, 10 present, 15 missing, Local_RID 9. Missing 0 and 5: 10 of 12 stored, and
  // Local_RID is still 11 despite the gaps. Wrapped with pointer 0: the first loop writes 0..65503
  // and the second writes nothing.
  struct Case {
    const char* what;
    int rid;
    bool wrapped;
    std::function<bool(int)> keep;
    int stored;
    const char* localRid;
    const char* missing;  // the report, "" when none
  } cases[] = {
      {"wrapped ring with pointer 0", 0, true, {}, 65504, "65503", ""},
      {"one record", 1, false, {}, 1, "0", ""},
      {"cut short", 25, false, [](int n) { return n < 10; }, 10, "9",
       "Ошибка! В файле нет 15 из 25 записей истории: в БД записаны только записи из файла."},
      {"records 0000 and 0005 missing", 12, false, [](int n) { return n != 0 && n != 5; }, 10, "11",
       "Ошибка! В файле нет 2 из 12 записей истории: в БД записаны только записи из файла."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTestDatabase db;
    db.AddObject(4242, "pa'ss\"1;");
    History h;
    h.rid = c.rid;
    h.wrapped = c.wrapped;
    h.keep = c.keep;
    WriteHistoryFile(path_, h);
    log_.clear();
    Load(db.Options());
    EXPECT_EQ(db.Scalar("select count(*) from records"), std::to_string(c.stored)) << LogText();
    EXPECT_EQ(db.Scalar("select count(*) from records where rec_type < 0"), "0");
    EXPECT_EQ(db.Rows("select Remote_RID, Local_RID from obj")[0],
              (std::vector<std::string>{std::to_string(c.rid), c.localRid}));
    // An empty report means no missing-records message may appear at all.
    if (*c.missing) {
      EXPECT_TRUE(Logged(c.missing)) << LogText();
    } else {
      EXPECT_EQ(LogText().find("В файле нет"), std::string::npos) << LogText();
    }
  }
}

// Several lines for one record number. The first line that decodes is the
// record, wherever a damaged one (garbage, a failed checksum, a text too short
// to decode) stands; a damaged line is stored as damaged only when no line for
// its number decodes, and the closing memo counts the records so stored.
TEST_F(FileLoader, ADamagedLineNeverHidesASoundOne) {
  KOR_REQUIRE_TEST_DB();
  const std::string sound = RecordText(100);
  const std::string otherSound = RecordText(100, 1);
  const std::string garbage = "GARBAGE";
  // The body starts with 0x004C4B40+n, so the first digit is '0'; making it '1' shifts the first
  // byte by 0x10 and breaks the sum.
  std::string badSum = sound;
  badSum[0] = '1';
  const std::string tooShort = "9C";  // 0x64 + 0x9C: the checksum holds, no field converts
  const std::string damagedMemo = "Записи истории, повреждённые в файле, записаны в БД как повреждённые";
  History h;
  // Records 0..100 are promised, but record 100 gets no line from WriteHistoryFile; load appends
  // the lines under test for it after the others.
  h.rid = 101;
  h.keep = [](int n) { return n != 100; };
  // Record 100's row after loading a file whose lines for it are these, in order.
  auto load = [&](const std::vector<std::string>& lines) {
    // A fresh database per call, so rows of one file never meet another's.
    TTestDatabase db;
    db.AddObject(4242, h.password);
    WriteHistoryFile(path_, h);
    TRecordList record100;
    for (const std::string& text : lines) record100.push_back({"0064", text});
    EXPECT_TRUE(AppendPairsToFile(record100, path_));
    log_.clear();
    Load(db.Options());
    // Record 100 yields exactly one row, whatever its lines.
    EXPECT_EQ(db.Scalar("select count(*) from records"), "101") << LogText();
    const auto rows = db.Rows("select rec_type, lat, lon, SPD, rec_date, AN1, AN2, CAR_POWER, D1, D2, "
                              "D3, D4, D5, D6, power from records where rid=100");
    return rows.empty() ? std::vector<std::string>() : rows[0];
  };

  // Each line alone, as it is stored.
  const auto soundRow = load({sound});
  // Each line loaded alone gives the expected row for the multi-line cases below.
  ASSERT_FALSE(soundRow.empty()) << LogText();
  EXPECT_EQ(soundRow[0], "1");
  EXPECT_EQ(soundRow[4], "2012-06-15 10:20:30");
  const auto otherRow = load({otherSound});
  // The extra speed must change the row, so the case with two sound lines can show which line won.
  EXPECT_NE(otherRow, soundRow);
  const struct {
    const char* what;
    std::string text;
    const char* recType;
  } damaged[] = {{"garbage", garbage, "-2"}, {"a failed checksum", badSum, "-2"},
                 {"a text too short", tooShort, "-3"}};
  std::map<std::string, std::vector<std::string>> damagedRow;
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.what);
    damagedRow[d.text] = load({d.text});
    ASSERT_FALSE(damagedRow[d.text].empty()) << LogText();
    EXPECT_EQ(damagedRow[d.text][0], d.recType);
    // A damaged row carries the zero date, and the memo counts it as one damaged record.
    EXPECT_EQ(damagedRow[d.text][4], "1899-12-30 00:00:00");
    EXPECT_TRUE(Logged("Ошибка! " + damagedMemo + ": 1.")) << LogText();
  }

  const struct {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> row;  // record 100 as stored
  } cases[] = {
      {"garbage before the record", {garbage, sound}, soundRow},
      {"a failed checksum before the record", {badSum, garbage, sound}, soundRow},
      {"a text too short before the record", {tooShort, sound}, soundRow},
      {"garbage after the record", {sound, garbage}, soundRow},
      {"two sound lines: the first", {otherSound, badSum, sound}, otherRow},
      {"damaged lines only: the first", {badSum, garbage}, damagedRow[badSum]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(load(c.lines), c.row) << LogText();
    // Only expected rows with a negative rec_type are damaged ones, and only they may bring the
    // damaged memo.
    const bool storedDamaged = c.row[0][0] == '-';
    EXPECT_EQ(Logged("Ошибка! " + damagedMemo + ": 1."), storedDamaged) << LogText();
    if (!storedDamaged) {
      EXPECT_EQ(LogText().find(damagedMemo), std::string::npos) << LogText();
    }
  }
}

// Loading one file twice stores its records once.
TEST_F(FileLoader, AFileLoadedTwiceStoresItsRecordsOnce) {
  KOR_REQUIRE_TEST_DB();
  History h;
  h.rid = 1234;
  WriteHistoryFile(path_, h);
  Load(base_->Options());
  const auto first = StoredRows();
  ASSERT_EQ(first.size(), 1234u) << LogText();
  log_.clear();
  // The second load uses 7 pages per transaction; rows must stay identical and all 1234 be
  // reported as already stored.
  Load(base_->Options(), 7);
  EXPECT_TRUE(StoredRows() == first) << LogText();
  EXPECT_TRUE(Logged("Записи, уже сохранённые в БД, не записаны повторно: 1234.")) << LogText();
  EXPECT_EQ(base_->Scalar("select Local_RID from obj"), "1233");
}

// The closing memo counts the damaged records this load stored: none when
// the file is loaded again, only the new ones when some were stored before.
TEST_F(FileLoader, DamagedRecordsAreCountedOnlyWhereThisLoadStoredThem) {
  KOR_REQUIRE_TEST_DB();
  History h;
  h.rid = 40;
  // Records 10 and 20 get no sound line; the appended lines give 0x000A garbage and 0x0014 a
  // failed checksum.
  h.keep = [](int n) { return n != 10 && n != 20; };
  WriteHistoryFile(path_, h);
  std::string badSum = RecordText(20);
  // Whatever the first digit is, it is swapped for a different one, so the sum fails.
  badSum[0] = badSum[0] == '1' ? '2' : '1';
  ASSERT_TRUE(AppendPairsToFile({{"000A", "GARBAGE"}, {"0014", badSum}}, path_));
  const auto damagedLine = [](int n) {
    return "Ошибка! Записи истории, повреждённые в файле, записаны в БД как повреждённые: " + std::to_string(n) + ".";
  };
  const auto damagedRows = [this] { return base_->Scalar("select count(*) from records where rec_type=-2"); };

  Load(base_->Options());
  const auto first = StoredRows();
  ASSERT_EQ(first.size(), 40u) << LogText();
  EXPECT_EQ(damagedRows(), "2");
  EXPECT_TRUE(Logged(damagedLine(2))) << LogText();

  log_.clear();
  // All 40 records are already stored, so no damaged memo may appear.
  Load(base_->Options());
  EXPECT_TRUE(StoredRows() == first) << LogText();
  EXPECT_TRUE(Logged("Записи, уже сохранённые в БД, не записаны повторно: 40.")) << LogText();
  EXPECT_EQ(LogText().find("повреждённые"), std::string::npos) << LogText();

  // With record 20 deleted only it is stored again, as damaged: the memo counts 1 and 39 are
  // reported as already stored, here at 3 pages per transaction.
  base_->Exec("delete from records where rid=20");
  log_.clear();
  Load(base_->Options(), 3);
  EXPECT_TRUE(StoredRows() == first) << LogText();
  EXPECT_EQ(damagedRows(), "2");
  EXPECT_TRUE(Logged("Записи, уже сохранённые в БД, не записаны повторно: 39.")) << LogText();
  EXPECT_TRUE(Logged(damagedLine(1))) << LogText();
}

TEST_F(FileLoader, FailedStoreStopsWithAMessageAndKeepsLocalRidTrue) {
  KOR_REQUIRE_TEST_DB();
  History h;
  h.rid = 3000;
  WriteHistoryFile(path_, h);
  // Setting Local_RID to -1 first shows that its final value was written by this load.
  base_->Exec("update obj set Local_RID=-1");
  // The table goes away in the middle of the load.
  Load(base_->Options(), 10, [&](TDBThread&, int step) {
    // At 10 pages of 10 a commit covers 100 records; the table is renamed at step 150, about 1500
    // records in.
    if (step == 150) base_->Exec("rename table records to records_gone");
  });
  EXPECT_NE(LogText().find("Ошибка! Не удалось записать историю в БД: "), std::string::npos)
      << LogText();
  // 3000 records take 300 steps of 10, so fewer steps mean the load stopped at the failure.
  EXPECT_LT(steps_, 300);
  const int stored = std::stoi(base_->Scalar("select count(*) from records_gone"));
  // Only whole transactions survive, so the count is a multiple of 100, and Local_RID names the
  // last record stored.
  EXPECT_EQ(stored % 100, 0);
  EXPECT_GT(stored, 0);
  EXPECT_EQ(base_->Scalar("select Local_RID from obj"), std::to_string(stored - 1));
}

TEST_F(FileLoader, StopKeepsWhatWasReadAndLocalRidMatches) {
  KOR_REQUIRE_TEST_DB();
  History h;
  h.rid = 5000;
  WriteHistoryFile(path_, h);
  // Stopped at step 123, after 1230 records; with 7 pages per transaction that is no transaction
  // boundary, yet all records read, 0..1229, are stored.
  Load(base_->Options(), 7, [](TDBThread& loader, int step) {
    if (step == 123) loader.Terminate();
  });
  EXPECT_EQ(base_->Scalar("select count(*) from records"), "1230") << LogText();
  EXPECT_EQ(base_->Scalar("select max(rid) from records"), "1229");
  EXPECT_EQ(base_->Scalar("select Local_RID from obj"), "1229");
  EXPECT_EQ(log_.back(), "not connected");
}

TEST_F(FileLoader, UnreadableFileEndsQuietly) {
  KOR_REQUIRE_TEST_DB();
  // No file was written, so only the closing pair of events appears.
  Load(base_->Options());
  EXPECT_EQ(log_, (std::vector<std::string>{"menus on", "not connected"}));
}

// One device session over the virtual panel: connect, one transfer, end.
void RunSession(VirtualPanel& panel, const TMSOpt& opt, uint8_t command, const std::string& file) {
  // The fast timings shorten the RTS pulse and the idle sleep so sessions against the virtual
  // panel run quickly.
  TNewInDcb dcb;
  dcb.PortName = panel.DevicePath();
  TKorvantTimings fast;
  fast.RtsPulseMs = 1;
  fast.IdleSleepMs = 5;
  TKorvantThread session(dcb, opt, fast);
  std::atomic<bool> connected{false};
  // The OR keeps connected true once it has been seen, even if a later event reports false.
  session.Events.OnConnected = [&](bool b) { connected = connected || b; };
  session.Start();
  // Up to 6000 polls of 5 ms, 30 s, ending early if the session finishes.
  for (int i = 0; i < 6000 && !connected && !session.Finished(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(connected);
  // Destination and file name are set before the command is given.
  session.SetToDB(command == TKorvantThread::kToDatabase);
  session.SetFileName(file);
  session.SetCommand(command);
  // A whole wrapped ring takes 20 s or more on a loaded two-core machine.
  for (int i = 0; i < 30000 && !session.Finished(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Reached after up to 30000 polls of 10 ms, 300 s.
  ASSERT_TRUE(session.Finished());
  session.WaitFor();
}

TEST_F(FileLoader, WrappedRingFromTheFileEqualsTheDirectTransfer) {
  KOR_REQUIRE_TEST_DB();
  VirtualPanel panel;
  panel.SetValue("object", "4242");
  panel.SetValue("servpswd", "pa'ss\"1;");
  // More records than the ring holds, so it wraps, and Local_RID 1233 is expected; record 77 gets
  // the empty text, which both paths must store alike.
  panel.FillHistory(kMaxRecordIndex + 1 + 1234);
  panel.SetRecordText(77, EmptyRecordText());
  panel.Start();

  TTestDatabase direct;
  direct.AddObject(4242, "pa'ss\"1;");
  // The direct transfer fills a separate database, and the file transfer writes path_, which Load
  // then stores into base_; records and object row must agree.
  RunSession(panel, direct.Options(), TKorvantThread::kToDatabase, "");
  RunSession(panel, base_->Options(), TKorvantThread::kToFile, path_);
  Load(base_->Options());

  const char* rows =
      "select rid, rec_type, lat, lon, SPD, rec_date, AN1, AN2, CAR_POWER, D1, D2, D3, D4, D5, D6, "
      "power from records order by rid";
  const auto fromFile = base_->Rows(rows);
  EXPECT_EQ(fromFile.size(), 65504u) << LogText();
  EXPECT_TRUE(fromFile == direct.Rows(rows));
  const char* object = "select Remote_RID, Local_RID, LAT, LON, POINT_DATE, S23, FIX_GPS from obj";
  EXPECT_EQ(base_->Rows(object), direct.Rows(object));
  EXPECT_EQ(base_->Scalar("select Local_RID from obj"), "1233");
}

// A transfer to file cut short in the middle of a record line (a full disk):
// loading that file stores the whole records before the cut and nothing made
// up for the cut one, so the panel's own transfer into the same database
// afterwards adds just what is missing, one row per record.
TEST_F(FileLoader, AFileCutMidLineAndThenThePanelStoreEachRecordOnce) {
  KOR_REQUIRE_TEST_DB();
  VirtualPanel panel;
  panel.SetValue("object", "4242");
  panel.SetValue("servpswd", "pa'ss\"1;");
  panel.FillHistory(1700);
  panel.Start();
  RunSession(panel, base_->Options(), TKorvantThread::kToFile, path_);
  const std::string whole = ReadAll(path_);
  // 0x68C is record 1676; the file is cut after the CR LF, "068C>" and 31 of the record's 54
  // characters.
  const size_t cut = whole.find("\r\n068C>");
  ASSERT_NE(cut, std::string::npos);
  std::filesystem::resize_file(path_, cut + 2 + 5 + 31);  // "068C>" and 31 of its 54 letters
  ASSERT_EQ(ReadAll(path_).substr(cut + 2), "068C>" + panel.RecordText(0x68C).substr(0, 31));

  Load(base_->Options());
  // Records 0..1675 are stored; the cut record and the 23 after it, 24 of 1700, are reported
  // missing.
  EXPECT_EQ(base_->Scalar("select count(*) from records"), "1676") << LogText();
  EXPECT_EQ(base_->Scalar("select max(rid) from records"), "1675");
  EXPECT_TRUE(Logged("Ошибка! В файле нет 24 из 1700 записей истории: в БД записаны только записи "
                     "из файла."))
      << LogText();

  // The panel's own transfer then adds the missing 24; 1700 distinct rids and no negative type or
  // pre-2000 date show no duplicate and no row made up for the cut line.
  RunSession(panel, base_->Options(), TKorvantThread::kToDatabase, "");
  EXPECT_EQ(base_->Scalar("select count(*) from records"), "1700");
  EXPECT_EQ(base_->Scalar("select count(distinct rid) from records"), "1700");
  EXPECT_EQ(base_->Scalar("select count(*) from records where rec_type < 0"), "0");
  EXPECT_EQ(base_->Scalar("select count(*) from records where rec_date < '2000-01-01'"), "0");
}

}  // namespace
