#pragma once
// Kortrans' only door to the MySQL/MariaDB database: one connection, prepared
// statements only, one routine per statement on tables `obj` and `records`
// (see db/kortrans_schema.sql). Every value goes in as a bound parameter.
//
// Date-time values are day counts since 30.12.1899 (0 = the zero date that an
// unreadable record carries), as the rest of the program keeps them.
//
// A record the table holds already for the object, with the same record number
// and date, is not stored again (a retried transfer, a file loaded twice): the
// rows to insert are checked with one select per run of record numbers.
//
// Transactions: between BeginTransaction and CommitTransaction the inserts and
// SetLocalRID only queue their rows (and return True); CommitTransaction sends
// them as batched multi-row statements together with the last Local_RID and
// commits, or rolls everything back and returns False. So a page's rows and its
// Local_RID reach the table together or not at all. Outside a transaction every
// routine runs its statement at once.
//
// One object is used by one thread at a time; it has no lock.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

struct TNMEA;  // position sentence record (transfer/core/nmea.h)
namespace kortrans {
struct TRecordRow;  // one row of table records (link/history_record.h)
}

// How long the connection waits for the server, in seconds: to connect (the
// server's greeting included), and for each read and write of a statement, so
// that a server that stops answering mid-transfer fails the statement instead
// of holding the transfer, Disconnect and Close. Not kept in Kortrans.ini; tests
// shorten them.
struct TMyDBTimeouts {
  unsigned ConnectS = 15;
  unsigned ReadS = 30;
  unsigned WriteS = 30;
};

// Database settings (section "connect" of Kortrans.ini). The password has no
// built-in default: it comes from Kortrans.default.ini beside the program.
struct TMSOpt {
  std::string BaseName = "Korvant";
  std::string User = "root";
  std::string Password;
  std::string Charset = "cp1251";
  std::string Host = "localhost";
  int32_t Port = 3306;
  TMyDBTimeouts Timeouts;
};

// A statement that must not fail silently failed (SetLocalRID outside a
// transaction). Its text never holds a password.
class EMyDBError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TMyDB {
 public:
  // Connects at once; a failed connection only leaves Connected() false. The
  // port is used (for "localhost" too, when it is not the default 3306).
  explicit TMyDB(const TMSOpt& opt);
  ~TMyDB();
  TMyDB(const TMyDB&) = delete;
  TMyDB& operator=(const TMyDB&) = delete;

  void ConnectDatabase(const TMSOpt& opt);
  void ReconnectDatabase(const TMSOpt& opt);
  bool Connected() const { return connected_; }
  // The server's text for the last failure ("" when none); never the password.
  const std::string& LastError() const { return last_error_; }

  // One row of table records for object id_obj, its columns as
  // transfer/core/record_columns.h names them (a short row only its own).
  // With `tally`, the row counts in TalliedRowsStored once it is in the table.
  bool InsertRow(int id_obj, const kortrans::TRecordRow& row, bool tally = false);
  // Rows not inserted (and committed) because their record was stored already,
  // and the log line that tells the user so.
  int RecordsStoredAlready() const;
  // Rows inserted with `tally` that reached the table (committed); one whose
  // record was stored already does not count.
  int TalliedRowsStored() const;
  static std::string StoredAlreadyText(int count);
  // True; outside a transaction a failure throws EMyDBError.
  bool SetLocalRID(int obj, int rid);
  bool SetRemoteRID(int obj, int rid);
  // Fills obj's LAT/LON/POINT_DATE from its newest stored fix (highest record
  // number) when the object has no position yet; never reports. POINT_DATE is
  // the record's UTC date in local time, the time base UpdateObjectFix uses.
  void FillObjectPosition(int obj, int rid, int wrapped);
  bool UpdateObjectFix(int obj, const TNMEA& sentence);
  // True when obj exists with exactly that password (case and trailing blanks
  // count; object 9999 is always refused). False with LastError() empty for a
  // wrong object or password, with the server's text there when the query failed.
  bool CheckObjectPassword(int obj, const std::string& password);

  bool BeginTransaction();
  bool CommitTransaction();
  void RollbackTransaction();
  bool InTransaction() const { return in_transaction_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool connected_ = false;
  bool in_transaction_ = false;
  std::string last_error_;
};

// The log line after a failed CheckObjectPassword: a wrong object or password,
// or the query's own failure with the server's text.
std::string PasswordCheckFailure(const TMyDB& db);
