#include "transfer/core/my_db.h"

#include <mysql.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <string_view>
#include <vector>

#include "link/helpers.h"
#include "platform/codepage.h"
#include "platform/datetime.h"
#include "transfer/core/history_decode.h"
#include "transfer/core/nmea.h"
#include "transfer/core/record_columns.h"

namespace {

constexpr unsigned kDefaultPort = 3306;
// Rows sent by one statement when a transaction holds many of them.
constexpr size_t kMaxRowsPerStatement = 500;
// Prepared statements of other row counts kept at once (pages are mostly full).
constexpr size_t kMaxCachedBatchSizes = 8;

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

MYSQL_TIME ToMysqlTime(TDateTime value) {
  MYSQL_TIME t{};
  int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, min, sec, msec);
  t.year = static_cast<unsigned>(year);
  t.month = static_cast<unsigned>(month);
  t.day = static_cast<unsigned>(day);
  t.hour = static_cast<unsigned>(hour);
  t.minute = static_cast<unsigned>(min);
  t.second = static_cast<unsigned>(sec);
  t.time_type = MYSQL_TIMESTAMP_DATETIME;
  return t;
}

TDateTime FromMysqlTime(const MYSQL_TIME& t) {
  TDateTime result = 0;
  if (!TryEncodeDateTime(static_cast<int>(t.year), static_cast<int>(t.month),
                         static_cast<int>(t.day), static_cast<int>(t.hour),
                         static_cast<int>(t.minute), static_cast<int>(t.second),
                         static_cast<int>(t.second_part / 1000), result))
    return 0;
  return result;
}

// One bound value; kept apart from its MYSQL_BIND so that a vector of them can grow.
struct Value {
  enum Kind { kInt, kDouble, kDate, kText } kind = kInt;
  int32_t i = 0;
  double d = 0;
  MYSQL_TIME t{};
  std::string s;
  unsigned long length = 0;
};

class Values {
 public:
  Values& Int(int v) {
    Add(Value::kInt).i = v;
    return *this;
  }
  Values& Double(double v) {
    Add(Value::kDouble).d = v;
    return *this;
  }
  Values& Date(TDateTime v) {
    Add(Value::kDate).t = ToMysqlTime(v);
    return *this;
  }
  Values& Text(std::string v) {
    Add(Value::kText).s = std::move(v);
    return *this;
  }
  void Reserve(size_t n) { items_.reserve(n); }
  size_t Size() const { return items_.size(); }

  // Binds pointing into the values; valid while the values are not changed.
  std::vector<MYSQL_BIND> Binds() {
    std::vector<MYSQL_BIND> binds(items_.size());
    for (size_t n = 0; n < items_.size(); ++n) {
      Value& v = items_[n];
      MYSQL_BIND& b = binds[n];
      std::memset(&b, 0, sizeof b);
      switch (v.kind) {
        case Value::kInt:
          b.buffer_type = MYSQL_TYPE_LONG;
          b.buffer = &v.i;
          break;
        case Value::kDouble:
          b.buffer_type = MYSQL_TYPE_DOUBLE;
          b.buffer = &v.d;
          break;
        case Value::kDate:
          b.buffer_type = MYSQL_TYPE_DATETIME;
          b.buffer = &v.t;
          break;
        case Value::kText:
          b.buffer_type = MYSQL_TYPE_STRING;
          b.buffer = v.s.data();
          v.length = static_cast<unsigned long>(v.s.size());
          b.buffer_length = v.length;
          b.length = &v.length;
          break;
      }
    }
    return binds;
  }

 private:
  Value& Add(Value::Kind kind) {
    Value& v = items_.emplace_back();
    v.kind = kind;
    return v;
  }
  std::vector<Value> items_;
};

// What a select hands back: doubles, integers and date-times by column.
struct ResultColumn {
  enum Kind { kInt, kDouble, kDate } kind;
  int32_t i = 0;
  double d = 0;
  MYSQL_TIME t{};
  my_bool is_null = 0;
  my_bool error = 0;
};

// One queued row of table records and the object it belongs to.
struct QueuedRow {
  int id_obj;
  TRecordRow row;
  bool tallied = false;  // counted in TalliedRowsStored once it is in the table
};

// Binds a row's values in the order of its insert's columns.
void BindRow(Values& values, const QueuedRow& r) {
  const bool shortRow = r.row.Short();
  values.Int(r.id_obj);
  for (const TRecordColumn& c : RecordColumns()) {
    if (!c.WrittenFor(shortRow)) continue;
    switch (c.Type) {
      case TColumnType::Integer: values.Int(r.row.*c.IntField); break;
      case TColumnType::Real: values.Double(r.row.*c.RealField); break;
      case TColumnType::DateTime: values.Date(r.row.*c.RealField); break;
    }
  }
}

}  // namespace

struct TMyDB::Impl {
  MYSQL* mysql = nullptr;
  bool cp1251 = false;
  std::map<std::string, MYSQL_STMT*> statements;  // by SQL text
  std::vector<std::string> batch_texts;           // multi-row inserts, oldest first
  std::vector<QueuedRow> rows;
  bool local_rid_pending = false;
  int skipped = 0;          // rows left out because their record was stored already
  int skippedPending = 0;   // ... of the rows not committed yet
  int tallied = 0;          // tallied rows inserted and committed
  int talliedPending = 0;   // ... inserted, not committed yet
  int local_rid_obj = 0, local_rid_value = 0;
  bool transaction_started = false;  // START TRANSACTION already sent

  ~Impl() { Close(); }

  void Close() {
    for (auto& [text, stmt] : statements) mysql_stmt_close(stmt);
    statements.clear();
    batch_texts.clear();
    if (mysql) mysql_close(mysql);
    mysql = nullptr;
  }

  std::string Encode(const std::string& utf8) const { return cp1251 ? Utf8ToCp1251(utf8) : utf8; }

  MYSQL_STMT* Prepare(const std::string& text, std::string& error) {
    auto it = statements.find(text);
    if (it != statements.end()) return it->second;
    if (!mysql) {
      error = "no database connection";
      return nullptr;
    }
    MYSQL_STMT* stmt = mysql_stmt_init(mysql);
    if (!stmt) {
      error = mysql_error(mysql);
      return nullptr;
    }
    if (mysql_stmt_prepare(stmt, text.data(), text.size()) != 0) {
      error = mysql_stmt_error(stmt);
      mysql_stmt_close(stmt);
      return nullptr;
    }
    statements.emplace(text, stmt);
    return stmt;
  }

  void Forget(const std::string& text) {
    auto it = statements.find(text);
    if (it == statements.end()) return;
    mysql_stmt_close(it->second);
    statements.erase(it);
  }

  // Runs a statement with its values; fills columns from the first row of a select
  // (found tells whether there was one). False with error on any failure.
  bool Run(const std::string& text, Values& values, std::string& error,
           std::vector<ResultColumn>* columns = nullptr, bool* found = nullptr) {
    if (found) *found = false;
    if (!columns) return Select(text, values, error, nullptr, {});
    return Select(text, values, error, columns, [found] {
      if (found) *found = true;
      return false;  // the first row is all that is wanted
    });
  }

  // Runs a statement; for a select, fills columns from each row in turn and calls
  // eachRow, which says whether to go on. A NULL reads as 0.
  bool Select(const std::string& text, Values& values, std::string& error,
              std::vector<ResultColumn>* columns, const std::function<bool()>& eachRow) {
    MYSQL_STMT* stmt = Prepare(text, error);
    if (!stmt) return false;
    std::vector<MYSQL_BIND> binds = values.Binds();
    if (mysql_stmt_param_count(stmt) != binds.size()) {
      error = "parameter count mismatch";
      return false;
    }
    if ((!binds.empty() && mysql_stmt_bind_param(stmt, binds.data())) ||
        mysql_stmt_execute(stmt) != 0) {
      error = mysql_stmt_error(stmt);
      return false;
    }
    if (columns) {
      std::vector<MYSQL_BIND> out(columns->size());
      for (size_t n = 0; n < columns->size(); ++n) {
        ResultColumn& c = (*columns)[n];
        MYSQL_BIND& b = out[n];
        std::memset(&b, 0, sizeof b);
        b.is_null = &c.is_null;
        b.error = &c.error;
        switch (c.kind) {
          case ResultColumn::kInt: b.buffer_type = MYSQL_TYPE_LONG; b.buffer = &c.i; break;
          case ResultColumn::kDouble: b.buffer_type = MYSQL_TYPE_DOUBLE; b.buffer = &c.d; break;
          case ResultColumn::kDate: b.buffer_type = MYSQL_TYPE_DATETIME; b.buffer = &c.t; break;
        }
      }
      if (mysql_stmt_bind_result(stmt, out.data()) != 0) {
        error = mysql_stmt_error(stmt);
        mysql_stmt_free_result(stmt);
        return false;
      }
      bool wanted = true;
      int rc;
      while ((rc = mysql_stmt_fetch(stmt)) == 0 || rc == MYSQL_DATA_TRUNCATED) {
        if (!wanted) continue;  // the rest is read and dropped
        for (ResultColumn& c : *columns)
          if (c.is_null) {
            c.i = 0;
            c.d = 0;
            c.t = MYSQL_TIME{};
          }
        wanted = eachRow();
      }
      if (rc == 1) {
        error = mysql_stmt_error(stmt);
        mysql_stmt_free_result(stmt);
        return false;
      }
    }
    mysql_stmt_free_result(stmt);
    return true;
  }

  bool Query(const char* text, std::string& error) {
    if (!mysql) {
      error = "no database connection";
      return false;
    }
    if (mysql_query(mysql, text) != 0) {
      error = mysql_error(mysql);
      return false;
    }
    return true;
  }

  // Inside a transaction the server transaction begins with the first statement sent.
  bool StartIfNeeded(bool in_transaction, std::string& error) {
    if (!in_transaction || transaction_started) return true;
    if (!Query("START TRANSACTION", error)) return false;
    transaction_started = true;
    return true;
  }

  const std::string& BatchText(bool shortRows, size_t count) {
    const std::string& values = RecordPlaceholders(shortRows);
    std::string text = RecordInsertHead(shortRows);
    text.reserve(text.size() + count * (values.size() + 1));
    for (size_t n = 0; n < count; ++n) {
      if (n) text += ',';
      text += values;
    }
    for (const std::string& known : batch_texts)
      if (known == text) return known;
    if (batch_texts.size() >= kMaxCachedBatchSizes) {
      Forget(batch_texts.front());
      batch_texts.erase(batch_texts.begin());
    }
    batch_texts.push_back(std::move(text));
    return batch_texts.back();
  }

  // Takes out of the queue every row whose record the table holds already: the
  // same object, record number and date (a transfer retried, a file loaded
  // twice). One select per run of consecutive record numbers, over the
  // table's (id_obj, rid) index.
  bool DropStoredRows(std::string& error) {
    if (rows.empty()) return true;
    std::vector<std::pair<int, int>> keys;  // (object, record number), sorted
    keys.reserve(rows.size());
    for (const QueuedRow& r : rows) keys.emplace_back(r.id_obj, r.row.Rid);
    std::sort(keys.begin(), keys.end());
    std::set<std::tuple<int, int, int64_t>> stored;  // object, record number, date
    for (size_t from = 0; from < keys.size();) {
      size_t to = from;
      while (to + 1 < keys.size() && keys[to + 1].first == keys[from].first &&
             keys[to + 1].second <= keys[to].second + 1)
        ++to;
      Values v;
      v.Int(keys[from].first).Int(keys[from].second).Int(keys[to].second);
      std::vector<ResultColumn> cols{{ResultColumn::kInt}, {ResultColumn::kDate}};
      const int obj = keys[from].first;
      if (!Select("select rid, rec_date from records where id_obj=? and rid between ? and ?", v, error,
                  &cols, [&] {
                    if (!cols[1].is_null) stored.emplace(obj, cols[0].i, DateKey(cols[1].t));
                    return true;
                  }))
        return false;
      from = to + 1;
    }
    std::vector<QueuedRow> fresh;
    fresh.reserve(rows.size());
    for (QueuedRow& r : rows) {
      // A record met twice in one queue is stored once, too.
      if (stored.emplace(r.id_obj, r.row.Rid, DateKey(ToMysqlTime(r.row.RecDate))).second) {
        fresh.push_back(r);
        talliedPending += r.tallied;
      } else {
        ++skippedPending;
      }
    }
    rows.swap(fresh);
    return true;
  }

  // A date-time to the second as one comparable number.
  static int64_t DateKey(const MYSQL_TIME& t) {
    return ((((static_cast<int64_t>(t.year) * 13 + t.month) * 32 + t.day) * 24 + t.hour) * 60 +
            t.minute) * 60 + t.second;
  }

  // Sends the queued rows in their order: each run of full or of short rows as
  // multi-row statements of at most kMaxRowsPerStatement rows. Rows of records
  // already stored are left out.
  bool FlushRows(std::string& error) {
    if (!DropStoredRows(error)) return false;
    size_t done = 0;
    while (done < rows.size()) {
      const bool shortRows = rows[done].row.Short();
      size_t count = 1;
      while (count < kMaxRowsPerStatement && done + count < rows.size() &&
             rows[done + count].row.Short() == shortRows)
        ++count;
      Values values;
      values.Reserve(count * RecordValueCount(shortRows));
      for (size_t n = done; n < done + count; ++n) BindRow(values, rows[n]);
      if (!Run(BatchText(shortRows, count), values, error)) return false;
      done += count;
    }
    rows.clear();
    return true;
  }

  // Outside a transaction a row goes out at once, by the same way as a queue.
  bool InsertAtOnce(std::string& error, const QueuedRow& row) {
    rows.assign(1, row);
    const bool ok = FlushRows(error);
    if (ok) {
      skipped += skippedPending;
      tallied += talliedPending;
    }
    DropQueued();
    return ok;
  }

  void DropQueued() {
    rows.clear();
    local_rid_pending = false;
    skippedPending = 0;
    talliedPending = 0;
  }
};

TMyDB::TMyDB(const TMSOpt& opt) : impl_(std::make_unique<Impl>()) { ConnectDatabase(opt); }

TMyDB::~TMyDB() {
  if (in_transaction_) RollbackTransaction();
}

void TMyDB::ConnectDatabase(const TMSOpt& opt) {
  connected_ = false;
  in_transaction_ = false;
  impl_->DropQueued();
  impl_->transaction_started = false;
  impl_->Close();
  // The library sets itself up once, before any thread makes a connection.
  static std::once_flag libraryReady;
  std::call_once(libraryReady, [] { mysql_library_init(0, nullptr, nullptr); });
  impl_->mysql = mysql_init(nullptr);
  if (!impl_->mysql) {
    last_error_ = "out of memory";
    return;
  }
  impl_->cp1251 = SameTextIgnoringCase(opt.Charset, "cp1251");
  if (!opt.Charset.empty()) mysql_options(impl_->mysql, MYSQL_SET_CHARSET_NAME, opt.Charset.c_str());
  // A server that does not answer fails the connect or the statement in time.
  const unsigned int connectTimeout = opt.Timeouts.ConnectS, readTimeout = opt.Timeouts.ReadS,
                     writeTimeout = opt.Timeouts.WriteS;
  mysql_options(impl_->mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  mysql_options(impl_->mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
  mysql_options(impl_->mysql, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
  unsigned port = opt.Port > 0 && opt.Port <= 65535 ? static_cast<unsigned>(opt.Port) : 0;
  // "localhost" would mean the server's default local socket, where no port
  // applies; a port other than the default one is reached over TCP instead.
  if (port != 0 && port != kDefaultPort && SameTextIgnoringCase(opt.Host, "localhost")) {
    unsigned int tcp = MYSQL_PROTOCOL_TCP;
    mysql_options(impl_->mysql, MYSQL_OPT_PROTOCOL, &tcp);
  }
  if (!mysql_real_connect(impl_->mysql, opt.Host.c_str(), opt.User.c_str(), opt.Password.c_str(),
                          opt.BaseName.c_str(), port, nullptr, 0)) {
    last_error_ = mysql_error(impl_->mysql);
    impl_->Close();
    return;
  }
  last_error_.clear();
  connected_ = true;
}

void TMyDB::ReconnectDatabase(const TMSOpt& opt) { ConnectDatabase(opt); }

bool TMyDB::InsertRow(int id_obj, const TRecordRow& row, bool tally) {
  if (in_transaction_) {
    impl_->rows.push_back(QueuedRow{id_obj, row, tally});
    return true;
  }
  return impl_->InsertAtOnce(last_error_, QueuedRow{id_obj, row, tally});
}

bool TMyDB::SetLocalRID(int obj, int rid) {
  if (in_transaction_) {
    impl_->local_rid_pending = true;
    impl_->local_rid_obj = obj;
    impl_->local_rid_value = rid;
    return true;
  }
  Values v;
  v.Int(rid).Int(obj);
  if (!impl_->Run("update obj set Local_RID=? where (id=?)", v, last_error_))
    throw EMyDBError(last_error_);
  return true;
}

bool TMyDB::SetRemoteRID(int obj, int rid) {
  if (!impl_->StartIfNeeded(in_transaction_, last_error_)) return false;
  Values v;
  v.Int(rid).Int(obj);
  return impl_->Run("update obj set Remote_RID=? where (id=?)", v, last_error_);
}

void TMyDB::FillObjectPosition(int obj, int rid, int wrapped) {
  std::string error;
  if (!impl_->StartIfNeeded(in_transaction_, error)) return;
  double lat0 = 0, lon0 = 0;
  {
    Values v;
    v.Int(obj);
    std::vector<ResultColumn> cols{{ResultColumn::kDouble}, {ResultColumn::kDouble}};
    bool found = false;
    if (impl_->Run("select LAT, LON from obj where id=?", v, error, &cols, &found) && found) {
      lat0 = cols[0].d;
      lon0 = cols[1].d;
    }
  }
  if (lat0 != 0 || lon0 != 0) return;

  // The newest fix is the one with the highest record number in the part searched.
  double lat = 0, lon = 0;
  TDateTime date = 0;
  auto newest = [&](const char* text, int bound) {
    Values v;
    v.Int(obj).Int(bound);
    std::vector<ResultColumn> cols{
        {ResultColumn::kDouble}, {ResultColumn::kDouble}, {ResultColumn::kDate}};
    bool found = false;
    if (impl_->Run(text, v, error, &cols, &found) && found) {
      lat = cols[0].d;
      lon = cols[1].d;
      date = cols[2].is_null ? 0 : FromMysqlTime(cols[2].t);
      // Records carry the panel's UTC; POINT_DATE holds local time, as the
      // position sentence gives it. The zero date stays as it is.
      if (date != 0) date = UtcToLocal(date);
    }
  };
  newest(
      "select lat, lon, rec_date from records where id_obj=? and rid<=? and lat<>0 and lon<>0 "
      "order by rid desc limit 1",
      rid - 1);
  if (wrapped == 1 && lat == 0 && lon == 0)
    newest(
        "select lat, lon, rec_date from records where id_obj=? and rid>=? and lat<>0 and lon<>0 "
        "order by rid desc limit 1",
        rid);
  if (lat != 0 && lon != 0) {
    Values v;
    v.Double(lat).Double(lon).Date(date).Int(obj);
    impl_->Run("update obj set LAT=?, LON=?, POINT_DATE=? where (id=?)", v, error);
  }
}

bool TMyDB::UpdateObjectFix(int obj, const TNMEA& sentence) {
  if (!impl_->StartIfNeeded(in_transaction_, last_error_)) return false;
  double lat = 0, lon = 0;
  TDateTime time = 0;
  Values v;
  if (sentence.ParseRMC(lat, lon, time)) {
    v.Text(impl_->Encode(sentence.ToText())).Double(lat).Double(lon).Date(time).Int(obj);
    return impl_->Run("update obj set S23=?, LAT=?, LON=?, POINT_DATE=?, FIX_GPS=1 where (id=?)",
                      v, last_error_);
  }
  v.Int(obj);
  return impl_->Run("update obj set FIX_GPS=2 where (id=?)", v, last_error_);
}

bool TMyDB::CheckObjectPassword(int obj, const std::string& password) {
  last_error_.clear();
  if (!impl_->StartIfNeeded(in_transaction_, last_error_)) return false;
  Values v;
  v.Int(obj).Text(impl_->Encode(password));
  std::vector<ResultColumn> cols{{ResultColumn::kInt}};
  bool found = false;
  // Compared byte for byte (as Unicode, whatever the column's and the
  // connection's character sets): the column's collation would let another
  // case and trailing blanks pass.
  if (!impl_->Run("select id from obj where ((id=?) and "
                  "(cast(convert(INETPASSWORD using utf8mb4) as binary) = "
                  "cast(convert(? using utf8mb4) as binary)))",
                  v, last_error_, &cols, &found)) {
    if (last_error_.empty()) last_error_ = "query failed";
    return false;
  }
  int id = found ? cols[0].i : 0;
  return id > 0 && id != 9999;
}

bool TMyDB::BeginTransaction() {
  if (in_transaction_) return false;
  if (!impl_->mysql) {
    last_error_ = "no database connection";
    return false;
  }
  impl_->DropQueued();
  impl_->transaction_started = false;
  in_transaction_ = true;
  return true;
}

bool TMyDB::CommitTransaction() {
  if (!in_transaction_) return false;
  if (!impl_->transaction_started && impl_->rows.empty() && !impl_->local_rid_pending) {
    in_transaction_ = false;  // nothing was sent, nothing to commit
    return true;
  }
  bool ok = impl_->StartIfNeeded(true, last_error_) && impl_->FlushRows(last_error_);
  if (ok && impl_->local_rid_pending) {
    Values v;
    v.Int(impl_->local_rid_value).Int(impl_->local_rid_obj);
    ok = impl_->Run("update obj set Local_RID=? where (id=?)", v, last_error_);
  }
  if (ok) ok = impl_->Query("COMMIT", last_error_);
  if (!ok) {
    std::string reason = last_error_;
    RollbackTransaction();
    last_error_ = reason;
    return false;
  }
  impl_->skipped += impl_->skippedPending;
  impl_->tallied += impl_->talliedPending;
  impl_->DropQueued();
  impl_->transaction_started = false;
  in_transaction_ = false;
  return true;
}

int TMyDB::RecordsStoredAlready() const { return impl_->skipped; }

int TMyDB::TalliedRowsStored() const { return impl_->tallied; }

std::string TMyDB::StoredAlreadyText(int count) {
  return "Записи, уже сохранённые в БД, не записаны повторно: " + std::to_string(count) + ".";
}

void TMyDB::RollbackTransaction() {
  if (impl_->transaction_started && impl_->mysql) mysql_rollback(impl_->mysql);
  impl_->DropQueued();
  impl_->transaction_started = false;
  in_transaction_ = false;
}

std::string PasswordCheckFailure(const TMyDB& db) {
  if (db.LastError().empty()) return "Ошибка! Неверные номер объекта и пароль!";
  return "Ошибка! Не удалось проверить номер объекта и пароль в БД: " + db.LastError();
}
