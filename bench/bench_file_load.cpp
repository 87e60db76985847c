// Loading a history text file of a full ring (65,504 records) into MariaDB with
// the file loader, against a plain bulk multi-row insert of the same rows; then
// the same file a second time, when every record is stored already.
// Needs the server of scripts/test-mariadb.sh (KORTEST_MYSQL_* variables).
#include <mysql.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "transfer/core/db_thread.h"
#include "transfer/core/history_decode.h"
#include "transfer/core/history_file_writer.h"
#include "transfer/core/my_db.h"
#include "transfer/core/record_columns.h"

namespace {

constexpr int kObject = 1001;
constexpr int kPointer = 12345;

const char* Env(const char* name) { return std::getenv(name); }

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void Fail(MYSQL* db, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), db ? mysql_error(db) : "");
  std::exit(1);
}

void Exec(MYSQL* db, const std::string& sql) {
  if (mysql_real_query(db, sql.data(), sql.size()) != 0) Fail(db, sql.substr(0, 60));
  if (MYSQL_RES* res = mysql_store_result(db)) mysql_free_result(res);
}

// A sound record for number n, with varying position, time, inputs and type.
std::string RecordText(int n) {
  char body[64];
  std::snprintf(body, sizeof body, "%08X%08X%06X%06X%08X%04X%04X%04X%02X%02X",
                0x004C4B40 + n, 0x002DC6C0 + 3 * n, 150612, 100000 + n % 2359, 1000 + n % 90000,
                n & 0x3FF, 1110, 12345, n & 0x7F, 1 + n % 3);
  std::string text = body;
  unsigned sum = ((n >> 8) & 0xFF) + (n & 0xFF);
  for (size_t i = 0; i < text.size(); i += 2) sum += std::stoi(text.substr(i, 2), nullptr, 16);
  char check[3];
  std::snprintf(check, sizeof check, "%02X", (256 - sum % 256) % 256);
  return text + check;
}

// A fresh database with the shipped tables; returns its connection.
MYSQL* FreshDatabase(const std::string& name) {
  MYSQL* db = mysql_init(nullptr);
  if (!mysql_real_connect(db, Env("KORTEST_MYSQL_HOST"), Env("KORTEST_MYSQL_USER"),
                          Env("KORTEST_MYSQL_PASSWORD"), nullptr,
                          static_cast<unsigned>(std::atoi(Env("KORTEST_MYSQL_PORT"))), nullptr, 0))
    Fail(db, "connect");
  Exec(db, "DROP DATABASE IF EXISTS " + name);
  Exec(db, "CREATE DATABASE " + name + " CHARACTER SET cp1251");
  if (mysql_select_db(db, name.c_str()) != 0) Fail(db, "use");
  const std::filesystem::path schema = KOR_SCHEMA_FILE;  // the shipped schema, wherever the bench runs from
  std::ifstream in(schema);
  if (!in) Fail(nullptr, "cannot read " + schema.string());
  std::stringstream text;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("--", 0) != 0) text << line << '\n';
  const std::string all = text.str();
  size_t pos = 0;
  for (size_t end; (end = all.find(';', pos)) != std::string::npos; pos = end + 1)
    if (all.find_first_not_of(" \r\n\t", pos) < end) Exec(db, all.substr(pos, end - pos));
  Exec(db, "INSERT INTO obj (id, INETPASSWORD) VALUES (" + std::to_string(kObject) + ", 'benchpw1')");
  return db;
}

// The row as the values of a literal insert naming every column; a short row's
// columns of its own aside are NULL.
std::string Value(const TRecordRow& r) {
  char buf[512];
  char* at = buf;
  char* const end = buf + sizeof buf;
  at += std::snprintf(at, static_cast<size_t>(end - at), "(%d", kObject);
  for (const TRecordColumn& c : RecordColumns()) {
    const size_t room = static_cast<size_t>(end - at);
    if (!c.WrittenFor(r.Short()))
      at += std::snprintf(at, room, ",NULL");
    else if (c.Type == TColumnType::Integer)
      at += std::snprintf(at, room, ",%d", r.*c.IntField);
    else if (c.Type == TColumnType::Real)
      at += std::snprintf(at, room, ",%.17g", r.*c.RealField);
    else
      at += std::snprintf(at, room, ",'%s'", FormatDateTime("yyyy-mm-dd hh:nn:ss", r.*c.RealField).c_str());
  }
  std::snprintf(at, static_cast<size_t>(end - at), ")");
  return buf;
}

}  // namespace

int main() {
  if (!Env("KORTEST_MYSQL_PORT") || !Env("KORTEST_MYSQL_HOST") || !Env("KORTEST_MYSQL_USER")) {
    std::printf("note: no test database (KORTEST_MYSQL_* unset); file load not measured\n");
    return 0;
  }
  const std::string tag = std::to_string(getpid());
  const auto dir = std::filesystem::temp_directory_path() / ("bench_file_load_" + tag);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "ring.txt").string();

  // The file a transfer of a wrapped full ring writes: header, then pages oldest first.
  std::vector<std::pair<int, std::string>> records;
  for (int n = kPointer; n <= kMaxRecordIndex; ++n) records.emplace_back(n, RecordText(n));
  for (int n = 0; n < kPointer; ++n) records.emplace_back(n, RecordText(n));
  SaveListToFile({"VER>07.502.146", "ID>" + std::to_string(kObject), "PSWD>benchpw1",
                  "PGPS>$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A",
                  "RID>" + std::to_string(kPointer)},
                 file);
  TRecordList page;
  for (const auto& [n, text] : records) {
    page.push_back({RecordNumberText(n), text});
    if (page.size() == 10) AppendPairsToFile(page, file), page.clear();
  }
  AppendPairsToFile(page, file);

  // Bulk baseline: the same rows, 1000 per statement, one transaction.
  const std::string bulkName = "bench_bulk_" + tag;
  MYSQL* bulk = FreshDatabase(bulkName);
  std::vector<TRecordRow> rows;
  rows.reserve(records.size());
  for (const auto& [n, text] : records) rows.push_back(MakeRecordRow(502, 146, n, text));
  auto start = std::chrono::steady_clock::now();
  Exec(bulk, "START TRANSACTION");
  const std::string& head = RecordInsertHead(false);
  for (size_t from = 0; from < rows.size(); from += 1000) {
    std::string sql = head;
    for (size_t i = from; i < std::min(rows.size(), from + 1000); ++i) {
      if (i != from) sql += ',';
      sql += Value(rows[i]);
    }
    Exec(bulk, sql);
  }
  Exec(bulk, "COMMIT");
  const double bulkSeconds = Seconds(start);

  // The loader: reads the file, checks, decodes and stores every record.
  const std::string loadName = "bench_load_" + tag;
  MYSQL* load = FreshDatabase(loadName);
  TMSOpt opt;
  opt.Host = Env("KORTEST_MYSQL_HOST");
  opt.Port = std::atoi(Env("KORTEST_MYSQL_PORT"));
  opt.User = Env("KORTEST_MYSQL_USER");
  opt.Password = Env("KORTEST_MYSQL_PASSWORD") ? Env("KORTEST_MYSQL_PASSWORD") : "";
  opt.BaseName = loadName;
  start = std::chrono::steady_clock::now();
  {
    TDBThread loader(opt);
    std::string lastMessage;
    loader.Events.OnMessage = [&](const std::string& text) { lastMessage = text; };
    loader.SetFileName(file);
    loader.Start();
    loader.WaitFor();
  }
  const double loadSeconds = Seconds(start);

  // The same file again: every record is there already, none is stored twice.
  start = std::chrono::steady_clock::now();
  {
    TDBThread loader(opt);
    loader.SetFileName(file);
    loader.Start();
    loader.WaitFor();
  }
  const double againSeconds = Seconds(start);

  int stored = 0;
  if (mysql_query(load, "SELECT count(*) FROM records") == 0)
    if (MYSQL_RES* res = mysql_store_result(load)) {
      if (MYSQL_ROW row = mysql_fetch_row(res)) stored = std::atoi(row[0]);
      mysql_free_result(res);
    }
  Exec(bulk, "DROP DATABASE " + bulkName);
  Exec(load, "DROP DATABASE " + loadName);
  mysql_close(bulk);
  mysql_close(load);
  std::filesystem::remove_all(dir);
  if (stored != static_cast<int>(records.size())) {
    std::fprintf(stderr, "loader stored %d of %zu records\n", stored, records.size());
    return 1;
  }
  std::printf("file_load_s: %.3f\n", loadSeconds);
  std::printf("file_load_ratio_to_bulk: %.2f\n", loadSeconds / bulkSeconds);
  std::printf("file_load_again_s: %.3f\n", againSeconds);
  return 0;
}
