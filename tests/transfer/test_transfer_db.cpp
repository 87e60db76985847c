// The database access object against a real MariaDB: statements, bound values
// (quotes included), transactions and the connection settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "link/helpers.h"
#include "platform/datetime.h"
#include "test_database.h"
#include "transfer/core/history_decode.h"
#include "transfer/core/my_db.h"
#include "transfer/core/nmea.h"

namespace {

// Without a server SetUp returns early and leaves base_ and db_ null, so every test body has to
// begin with KOR_REQUIRE_TEST_DB, which skips or fails before they are used.
class DbAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TTestDatabase::Available()) return;
    base_ = std::make_unique<TTestDatabase>();
    db_ = std::make_unique<TMyDB>(base_->Options());
    ASSERT_TRUE(db_->Connected()) << db_->LastError();
  }
  std::unique_ptr<TTestDatabase> base_;
  std::unique_ptr<TMyDB> db_;
};

// Formats a date the way the server prints DATETIME values, so it compares directly with the text
// returned by Rows.
std::string Sql(TDateTime t) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", t); }

TEST(DbConnect, SettingsAreHonouredAndPasswordStaysOutOfErrors) {
  KOR_REQUIRE_TEST_DB();
  TTestDatabase base;
  TMSOpt opt = base.Options();
  EXPECT_TRUE(TMyDB(opt).Connected());

  TMSOpt wrongPassword = opt;
  wrongPassword.Password = "s3cr'et-value";
  TMyDB refused(wrongPassword);
  EXPECT_FALSE(refused.Connected());
  EXPECT_FALSE(refused.LastError().empty());
  // The wrong password holds a quote, and neither it nor any part of the rest may appear in the
  // error text.
  EXPECT_EQ(refused.LastError().find("s3cr'et-value"), std::string::npos);

  // The port is used: another port reaches no server.
  TMSOpt wrongPort = opt;
  // Picks a port that differs from the real one: 1, unless the real port is 1, then 2.
  wrongPort.Port = opt.Port == 1 ? 2 : 1;
  EXPECT_FALSE(TMyDB(wrongPort).Connected());

  // So is it with "localhost", which would otherwise mean the default local socket.
  TMSOpt local = opt;
  local.Host = "localhost";
  EXPECT_TRUE(TMyDB(local).Connected());

  // A reconnect takes the new settings.
  refused.ReconnectDatabase(opt);
  EXPECT_TRUE(refused.Connected());
  // After the reconnect, statements run on the new settings; SetRemoteRID is expected to succeed
  // even though no object row exists yet.
  EXPECT_TRUE(refused.SetRemoteRID(1, 5));
  EXPECT_TRUE(refused.InsertRow(1, {.Rid = 2, .RecType = -1}));
}

TEST(DbConnect, DefaultsWithoutABuiltInPassword) {
  TMSOpt opt;
  // The defaults hold no password; BaseName, user, charset, host and port have fixed values.
  EXPECT_EQ(opt.BaseName, "Korvant");
  EXPECT_EQ(opt.User, "root");
  EXPECT_EQ(opt.Password, "");
  EXPECT_EQ(opt.Charset, "cp1251");
  EXPECT_EQ(opt.Host, "localhost");
  EXPECT_EQ(opt.Port, 3306);
}

TEST_F(DbAccess, InsertsStoreEveryColumn) {
  KOR_REQUIRE_TEST_DB();
  const TDateTime when = EncodeDateTime(2012, 6, 15, 10, 20, 30);
  // Fields not named in the initializer keep the row type's defaults; this row names every column.
  ASSERT_TRUE(db_->InsertRow(7, {.Rid = 258, .RecType = 1, .Lat = 5956.12345, .Lon = -18456.29327,
                                 .SPD = 129.64, .RecDate = when, .AN1 = 291, .AN2 = 1110,
                                 .CAR_POWER = 12345, .D1 = 1, .D2 = 2, .D3 = 1, .D4 = 2, .D5 = 1,
                                 .D6 = 2, .Power = 2}));
  // A negative RecType with no other fields is a short row; its stored form is checked below.
  ASSERT_TRUE(db_->InsertRow(7, {.Rid = 259, .RecType = -2}));
  auto rows = base_->Rows(
      "select id_obj, rid, rec_type, lat, lon, SPD, rec_date, AN1, AN2, CAR_POWER, "
      "D1, D2, D3, D4, D5, D6, power from records order by rid");
  ASSERT_EQ(rows.size(), 2u);
  // Values come back as the server prints them: doubles with their stored digits, the date as
  // 2012-06-15 10:20:30.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"7", "258", "1", "5956.12345", "-18456.29327",
                                                "129.64", "2012-06-15 10:20:30", "291", "1110",
                                                "12345", "1", "2", "1", "2", "1", "2", "2"}));
  // A short row: the zero date and no inputs.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"7", "259", "-2", "0", "0", "0",
                                                "1899-12-30 00:00:00", "NULL", "NULL", "NULL",
                                                "NULL", "NULL", "NULL", "NULL", "NULL", "NULL",
                                                "NULL"}));
}

TEST_F(DbAccess, InsertRowTakesTheDecodedForm) {
  KOR_REQUIRE_TEST_DB();
  const std::string text = "238052B991FDEE71024C54018E8E000111700123045630393B03FC";
  // 0x0102 is rid 258 and 0x0103 is rid 259; the expected row for 258 matches the values written
  // directly in the previous test.
  ASSERT_TRUE(db_->InsertRow(3, MakeRecordRow(502, 100, 0x0102, text)));
  ASSERT_TRUE(db_->InsertRow(3, MakeRecordRow(502, 100, 0x0103, EmptyRecordText())));
  auto rows = base_->Rows("select rid, rec_type, lat, rec_date, CAR_POWER from records order by rid");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"258", "1", "5956.12345", "2012-06-15 10:20:30",
                                                "12345"}));
  // The empty record text gives rec_type -1, a zero position, the zero date and no CAR_POWER.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"259", "-1", "0", "1899-12-30 00:00:00", "NULL"}));
}

TEST_F(DbAccess, RidUpdatesAndTheirFailure) {
  KOR_REQUIRE_TEST_DB();
  base_->AddObject(12, "pass1234");
  EXPECT_TRUE(db_->SetLocalRID(12, 99));
  // 65535, the largest 16-bit unsigned value, is stored unchanged.
  EXPECT_TRUE(db_->SetRemoteRID(12, 65535));
  EXPECT_EQ(base_->Rows("select Local_RID, Remote_RID from obj where id=12")[0],
            (std::vector<std::string>{"99", "65535"}));

  base_->Exec("drop table obj");
  // With obj gone the two setters report failure differently: SetLocalRID throws EMyDBError, while
  // SetRemoteRID returns false and sets LastError.
  EXPECT_THROW(db_->SetLocalRID(12, 100), EMyDBError);
  EXPECT_FALSE(db_->SetRemoteRID(12, 1));
  EXPECT_FALSE(db_->LastError().empty());
}

TEST_F(DbAccess, ObjectPasswordIsCompared) {
  KOR_REQUIRE_TEST_DB();
  base_->AddObject(12, "pass1234");
  base_->AddObject(13, "ab'cd\"ef");
  base_->AddObject(15, "пароль12");
  // Object 9999 gets the matching password, yet its case below expects a refusal.
  base_->AddObject(9999, "pass1234");
  struct Case {
    int obj;
    std::string password;
    bool ok;
  } cases[] = {
      {12, "pass1234", true},
      {12, "pass1235", false},
      {14, "pass1234", false},  // no such object
      {9999, "pass1234", false},
      {13, "ab'cd\"ef", true},
      {12, "x') or ('1'='1", false},
      {12, "' or 1=1 or '", false},
      // Exactly: neither another case nor blanks around it pass.
      {12, "PASS1234", false},
      {12, "pass1234   ", false},
      {12, " pass1234", false},
      {15, "пароль12", true},
      {15, "ПАРОЛЬ12", false},
  };
  // Each case also checks that LastError stays empty, so a refused password is not treated as an
  // error.
  for (const Case& c : cases) {
    EXPECT_EQ(db_->CheckObjectPassword(c.obj, c.password), c.ok) << c.obj << " " << c.password;
    EXPECT_EQ(db_->LastError(), "");
  }
  // With no error recorded, the failure text is the one for a wrong object number and password.
  EXPECT_EQ(PasswordCheckFailure(*db_), "Ошибка! Неверные номер объекта и пароль!");

  // A query that fails says so, with the server's text.
  base_->Exec("rename table obj to obj_gone");
  // Renaming obj makes the query itself fail; the failure text then ends with the server's message
  // held in LastError.
  EXPECT_FALSE(db_->CheckObjectPassword(12, "pass1234"));
  EXPECT_NE(db_->LastError().find("obj"), std::string::npos) << db_->LastError();
  EXPECT_EQ(PasswordCheckFailure(*db_),
            "Ошибка! Не удалось проверить номер объекта и пароль в БД: " + db_->LastError());
}

TEST_F(DbAccess, PositionSentenceIsStoredAsItStands) {
  KOR_REQUIRE_TEST_DB();
  base_->AddObject(12, "pass1234");
  // The sentence carries an SQL-like tail after its checksum; the test expects it stored whole in
  // S23, which shows it is passed as a bound value and not spliced into the statement.
  const std::string text =
      "$GPRMC,123519,A,4807.038,S,01131.000,W,022.4,084.4,230394,003.1,W*6A'); drop table obj; --";
  const TNMEA sentence = TNMEA::FromText(text);
  double lat, lon, time;
  // ParseRMC also yields the sentence time, used below for the expected POINT_DATE.
  ASSERT_TRUE(sentence.ParseRMC(lat, lon, time));
  ASSERT_TRUE(db_->UpdateObjectFix(12, sentence));
  // The coordinates are stored in their ddmm.mmm form with the hemisphere as sign: S gives
  // -4807.038, and W with 01131.000 gives -1131.
  EXPECT_EQ(base_->Rows("select S23, LAT, LON, POINT_DATE, FIX_GPS from obj where id=12")[0],
            (std::vector<std::string>{text, "-4807.038", "-1131", Sql(time), "1"}));

  // No valid fix: only the flag changes.
  ASSERT_TRUE(db_->UpdateObjectFix(12, TNMEA::FromText("$GPRMC,123519,V,1,N,2,E,,,230394")));
  EXPECT_EQ(base_->Rows("select S23, LAT, FIX_GPS from obj where id=12")[0],
            (std::vector<std::string>{text, "-4807.038", "2"}));
}

TEST_F(DbAccess, PositionIsFilledFromTheNewestStoredFix) {
  KOR_REQUIRE_TEST_DB();
  base_->AddObject(1, "a");
  base_->AddObject(2, "b");
  base_->AddObject(3, "c");
  base_->Exec("update obj set LAT=1.5, LON=2.5 where id=3");
  const TDateTime d1 = EncodeDateTime(2020, 1, 1, 0, 0, 1), d2 = EncodeDateTime(2020, 1, 2, 0, 0, 2);
  // Each object gets rids 0, 1 and 3 with dates d1, d1, d2, an empty rid 4, and rids 10 and 11
  // with dates d1 and d2.
  for (int obj : {1, 2, 3}) {
    // Lower part 0..4 (newest), upper part 10..12 (oldest in a wrapped ring).
    db_->InsertRow(obj, {.Rid = 0, .RecType = 2, .Lat = 100, .Lon = 200, .RecDate = d1});
    db_->InsertRow(obj, {.Rid = 3, .RecType = 2, .Lat = 300, .Lon = 400, .RecDate = d2});
    db_->InsertRow(obj, {.Rid = 1, .RecType = 2, .Lat = 500, .Lon = 600, .RecDate = d1});
    db_->InsertRow(obj, {.Rid = 4, .RecType = -1});
    db_->InsertRow(obj, {.Rid = 11, .RecType = 2, .Lat = 700, .Lon = 800, .RecDate = d2});
    db_->InsertRow(obj, {.Rid = 10, .RecType = 2, .Lat = 900, .Lon = 950, .RecDate = d1});
  }
  db_->FillObjectPosition(1, 5, 0);   // newest below the pointer: rid 3
  db_->FillObjectPosition(2, 0, 1);   // nothing below 0, wrapped: newest of the upper part, rid 11
  db_->FillObjectPosition(3, 5, 0);   // has a position already
  auto rows = base_->Rows("select LAT, LON, POINT_DATE from obj order by id");
  // Record dates are UTC, so the expected POINT_DATE is d2 converted to local time.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"300", "400", Sql(UtcToLocal(d2))}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"700", "800", Sql(UtcToLocal(d2))}));
  // Object 3 already had LAT and LON, so it is left untouched and POINT_DATE stays NULL.
  EXPECT_EQ(rows[2], (std::vector<std::string>{"1.5", "2.5", "NULL"}));
}

// The zone pinned for one test through TZ.
class PinnedZone {
 public:
  // Saves the current TZ, if any, so the destructor can restore it or unset it; tzset makes the C
  // library reread the zone after each change.
  explicit PinnedZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~PinnedZone() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// POINT_DATE holds local time whether it comes from the position sentence or
// from the newest stored record (whose date is the panel's UTC).
TEST_F(DbAccess, PointDateIsLocalTimeFromBothPaths) {
  KOR_REQUIRE_TEST_DB();
  // In POSIX notation "<+03>-3" names a zone three hours east of UTC, so local time is UTC plus 3
  // hours.
  PinnedZone zone("<+03>-3");
  base_->AddObject(1, "a");
  base_->AddObject(2, "b");
  ASSERT_TRUE(db_->UpdateObjectFix(1, TNMEA::FromText(
      "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A")));
  db_->InsertRow(2, {.Rid = 0, .RecType = 2, .Lat = 100, .Lon = 200,
                     .RecDate = EncodeDateTime(1994, 3, 23, 12, 35, 19)});
  db_->FillObjectPosition(2, 1, 0);
  // Both paths give 12:35:19 UTC plus 3 hours, 15:35:19: the sentence time for object 1 and the
  // stored record date for object 2.
  EXPECT_EQ(base_->Scalar("select POINT_DATE from obj where id=1"), "1994-03-23 15:35:19");
  EXPECT_EQ(base_->Scalar("select POINT_DATE from obj where id=2"), "1994-03-23 15:35:19");
}

TEST_F(DbAccess, TransactionStoresRowsAndLocalRidTogether) {
  KOR_REQUIRE_TEST_DB();
  base_->AddObject(5, "p");
  // More rows than one statement carries.
  ASSERT_TRUE(db_->BeginTransaction());
  for (int n = 0; n < 1234; ++n)
    EXPECT_TRUE(n % 3 ? db_->InsertRow(5, {.Rid = n, .RecType = 2, .Lat = 1.0 * n, .Lon = -1.0 * n,
                                           .SPD = 1.5, .RecDate = 40000.5, .AN1 = n, .D2 = 2,
                                           .D4 = 2, .D6 = 2})
                      : db_->InsertRow(5, {.Rid = n, .RecType = -1}));
  db_->SetLocalRID(5, 1233);
  EXPECT_EQ(base_->Scalar("select count(*) from records"), "0");  // nothing sent yet
  ASSERT_TRUE(db_->CommitTransaction()) << db_->LastError();
  EXPECT_EQ(base_->Scalar("select count(*) from records"), "1234");
  EXPECT_EQ(base_->Scalar("select count(*) from records where AN1 is null"), "412");
  // The rids 0..1233 sum to 1233 * 1234 / 2 = 760761.
  EXPECT_EQ(base_->Scalar("select sum(rid) from records"), std::to_string(1233 * 1234 / 2));
  // 1000 is not divisible by 3, so rid 1000 is a full row with lon -1000.
  EXPECT_EQ(base_->Scalar("select lon from records where rid=1000"), "-1000");
  EXPECT_EQ(base_->Scalar("select Local_RID from obj"), "1233");

  // Rolled back: neither the rows nor the pointer.
  ASSERT_TRUE(db_->BeginTransaction());
  db_->InsertRow(5, {.Rid = 2000, .RecType = -1});
  db_->SetLocalRID(5, 2000);
  // After the rollback the count stays at 1234 and Local_RID at 1233, so neither the row nor the
  // pointer of the rolled-back transaction was kept.
  db_->RollbackTransaction();
  EXPECT_EQ(base_->Scalar("select count(*) from records"), "1234");
  EXPECT_EQ(base_->Scalar("select Local_RID from obj"), "1233");
}

// A record is the object, its number and its date: one stored before (by an
// earlier transfer or by another writer) is not stored again, and nothing that
// is there goes.
TEST_F(DbAccess, ARecordStoredBeforeIsNotStoredAgain) {
  KOR_REQUIRE_TEST_DB();
  const TDateTime d1 = EncodeDateTime(2020, 1, 1, 10, 0, 1), d2 = EncodeDateTime(2020, 1, 1, 10, 0, 2);
  // Rid 3 at d1 with AN1 777 stands for a row written by someone else; it must survive unchanged.
  base_->Exec("insert into records (id_obj, rid, rec_type, rec_date, AN1) values "
              "(5, 3, 2, '" + Sql(d1) + "', 777)");  // another writer's row
  ASSERT_TRUE(db_->InsertRow(5, {.Rid = 2, .RecType = 2, .Lat = 1, .Lon = 1, .RecDate = d1}));
  // again, outside a transaction
  ASSERT_TRUE(db_->InsertRow(5, {.Rid = 2, .RecType = 2, .Lat = 9, .Lon = 9, .RecDate = d1}));
  ASSERT_TRUE(db_->BeginTransaction());
  // Of rids 0..7 at d1, rids 2 and 3 already exist, so 0, 1, 4, 5, 6 and 7 are new.
  for (int n = 0; n < 8; ++n)  // 2 and 3 are there; 4 is there at another date below
    db_->InsertRow(5, {.Rid = n, .RecType = 2, .Lat = 1.0 * n, .Lon = 1.0 * n, .RecDate = d1});
  db_->InsertRow(5, {.Rid = 7, .RecType = -1});  // the same number at another date is another record
  db_->InsertRow(6, {.Rid = 3, .RecType = 2, .Lat = 3, .Lon = 3, .RecDate = d1});  // another object
  // across the ring's end
  db_->InsertRow(5, {.Rid = 65503, .RecType = 2, .Lat = 1, .Lon = 1, .RecDate = d2});
  ASSERT_TRUE(db_->CommitTransaction()) << db_->LastError();
  ASSERT_TRUE(db_->BeginTransaction());
  db_->InsertRow(5, {.Rid = 4, .RecType = 2, .Lat = 4, .Lon = 4, .RecDate = d2});
  db_->InsertRow(5, {.Rid = 65503, .RecType = 2, .Lat = 1, .Lon = 1, .RecDate = d2});
  db_->InsertRow(5, {.Rid = 0, .RecType = 2, .RecDate = d1});
  ASSERT_TRUE(db_->CommitTransaction()) << db_->LastError();

  // Object 5 ends with 11 rows: rids 2 and 3 from before, six new ones at d1, rid 7 at the zero
  // date, 65503 at d2, then rid 4 at d2; the repeated 65503 and rid 0 are skipped.
  EXPECT_EQ(base_->Scalar("select count(*) from records where id_obj=5"), "11");
  EXPECT_EQ(base_->Scalar("select count(*) from records where id_obj=5 and rid=2"), "1");
  EXPECT_EQ(base_->Scalar("select lat from records where id_obj=5 and rid=2"), "1");  // the first one stays
  EXPECT_EQ(base_->Scalar("select AN1 from records where id_obj=5 and rid=3"), "777");
  // Rid 4 exists at d1 and d2, and rid 7 at d1 and the zero date, so each counts 2.
  EXPECT_EQ(base_->Scalar("select count(*) from records where id_obj=5 and rid=4"), "2");
  EXPECT_EQ(base_->Scalar("select count(*) from records where id_obj=5 and rid=7"), "2");
  EXPECT_EQ(base_->Scalar("select count(*) from records where id_obj=6"), "1");
  // The count adds up across calls and transactions: the repeated rid 2 outside one, rids 2 and 3
  // in the first, and 65503 and 0 in the second make 5.
  EXPECT_EQ(db_->RecordsStoredAlready(), 5);
}

TEST_F(DbAccess, ShortRowsTakeTheTablesOwnInputDefaults) {
  KOR_REQUIRE_TEST_DB();
  // An existing installation may keep its inputs NOT NULL with a default; the
  // short rows name only their own columns, alone and in a transaction.
  base_->Exec("alter table records modify AN1 INT NOT NULL DEFAULT 0, "
              "modify D1 TINYINT NOT NULL DEFAULT 7, modify power TINYINT NOT NULL DEFAULT 0");
  ASSERT_TRUE(db_->InsertRow(5, {.Rid = 0, .RecType = -1})) << db_->LastError();
  ASSERT_TRUE(db_->BeginTransaction());
  // Rids 4, 8, 10, 11 and 12 are short rows, mixed with full ones in one transaction; rid 0 was
  // stored alone before it.
  for (int n = 1; n <= 12; ++n)
    if (n % 4 == 0 || n > 9)
      db_->InsertRow(5, {.Rid = n, .RecType = -2});
    else
      db_->InsertRow(5, {.Rid = n, .RecType = 2, .Lat = 1.0 * n, .Lon = 1.0 * n, .RecDate = 40000.5,
                         .AN1 = n, .D2 = 2, .D4 = 2, .D6 = 2});
  ASSERT_TRUE(db_->CommitTransaction()) << db_->LastError();
  auto rows = base_->Rows("select rid, rec_type, AN1, D1 from records order by rid");
  ASSERT_EQ(rows.size(), 13u);
  for (int n = 0; n <= 12; ++n) {
    const bool shortRow = n % 4 == 0 || n > 9;
    // Rid 0 keeps rec_type -1, the other short rows -2; short rows read the table defaults AN1 0
    // and D1 7, full rows AN1 n and D1 1.
    EXPECT_EQ(rows[n], (std::vector<std::string>{std::to_string(n), shortRow ? (n ? "-2" : "-1") : "2",
                                                 shortRow ? "0" : std::to_string(n),
                                                 shortRow ? "7" : "1"}));
  }
}

TEST_F(DbAccess, FailedCommitKeepsNeitherRowsNorLocalRid) {
  KOR_REQUIRE_TEST_DB();
  base_->AddObject(5, "p");
  db_->SetLocalRID(5, 9);
  ASSERT_TRUE(db_->BeginTransaction());
  db_->InsertRow(5, {.Rid = 10, .RecType = 2, .Lat = 1, .Lon = 1, .SPD = 1, .AN1 = 1, .AN2 = 1,
                     .CAR_POWER = 1});
  db_->SetLocalRID(5, 10);
  // The buffered insert names the power column, dropped meanwhile, so the commit is expected to
  // fail.
  base_->Exec("alter table records drop column power");
  EXPECT_FALSE(db_->CommitTransaction());
  EXPECT_FALSE(db_->LastError().empty());
  // After the failed commit no transaction stays open, and neither the row nor Local_RID 10 is
  // kept; Local_RID stays 9.
  EXPECT_FALSE(db_->InTransaction());
  EXPECT_EQ(base_->Scalar("select count(*) from records"), "0");
  EXPECT_EQ(base_->Scalar("select Local_RID from obj"), "9");
}

TEST(DbAccessOffline, EveryStatementFailsWithoutAConnection) {
  TMSOpt opt;
  opt.Host = "127.0.0.1";
  // Port 1 on the loopback address reaches no server, so the connect fails at construction.
  opt.Port = 1;
  TMyDB db(opt);
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(db.InsertRow(1, {.Rid = 1, .RecType = -1}));
  EXPECT_FALSE(db.SetRemoteRID(1, 1));
  EXPECT_FALSE(db.CheckObjectPassword(1, "x"));
  EXPECT_THROW(db.SetLocalRID(1, 1), EMyDBError);
  // FillObjectPosition returns nothing; the call only has to complete without a connection.
  db.FillObjectPosition(1, 1, 1);
}

}  // namespace
