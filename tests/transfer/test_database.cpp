/*
 * Builds a throwaway MariaDB database for each test from the KORTEST_MYSQL_* environment
 * variables, fills it from the schema file and drops it again in the destructor. The constructor
 * connects, creates a uniquely named cp1251 database, selects it, then runs each statement of
 * KOR_SCHEMA_FILE in turn. Exec, Rows, Scalar and AddObject all work on that one open connection
 * held in mysql_, which lives until destruction. Options hands the same server settings, with this
 * database's name, to the code under test so both sides see the same data.
 */
#include "test_database.h"

#include <mysql.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {
// An unset variable reads as empty: the connect then fails with a message.
const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

MYSQL* Handle(void* p) { return static_cast<MYSQL*>(p); }

void Check(MYSQL* db, int rc, const std::string& what) {
  if (rc != 0) throw std::runtime_error(what + ": " + mysql_error(db));
}
}  // namespace

// Only the port variable decides availability; host, user and password may stay unset and then
// read as empty.
bool TTestDatabase::Available() { return std::getenv("KORTEST_MYSQL_PORT") != nullptr; }
bool TTestDatabase::Required() { return std::getenv("KORTEST_REQUIRE_DB") != nullptr; }

TTestDatabase::TTestDatabase() {
  static std::atomic<int> counter{0};
  // The process id plus a per-process counter keeps names distinct across parallel test processes
  // and across databases in one process, e.g. kortest_4321_0 then kortest_4321_1.
  name_ = "kortest_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  MYSQL* db = mysql_init(nullptr);
  mysql_ = db;
  // An unset or non-numeric port reads as 0 through atoi.
  unsigned port = static_cast<unsigned>(std::atoi(Env("KORTEST_MYSQL_PORT")));
  if (!mysql_real_connect(db, Env("KORTEST_MYSQL_HOST"), Env("KORTEST_MYSQL_USER"),
                          Env("KORTEST_MYSQL_PASSWORD"), nullptr, port, nullptr, 0))
    throw std::runtime_error(std::string("test server: ") + mysql_error(db));
  mysql_set_character_set(db, "utf8mb4");
  // A leftover database of the same name is dropped first, so the create below cannot fail on it.
  Exec("DROP DATABASE IF EXISTS " + name_);
  Exec("CREATE DATABASE " + name_ + " CHARACTER SET cp1251");
  Check(db, mysql_select_db(db, name_.c_str()), "use");

  std::ifstream in(KOR_SCHEMA_FILE);
  if (!in) throw std::runtime_error("cannot read " KOR_SCHEMA_FILE);
  std::stringstream text;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("--", 0) != 0) text << line << '\n';
  std::string all = text.str();
  size_t pos = 0;
  for (size_t end; (end = all.find(';', pos)) != std::string::npos; pos = end + 1) {
    std::string statement = all.substr(pos, end - pos);
    // Fragments of whitespace only, such as the tail after the last ';', are not sent.
    if (statement.find_first_not_of(" \r\n\t") != std::string::npos) Exec(statement);
  }
}

TTestDatabase::~TTestDatabase() {
  MYSQL* db = Handle(mysql_);
  if (!db) return;
  // The result is not checked, since a destructor cannot report a failure by throwing.
  mysql_query(db, ("DROP DATABASE IF EXISTS " + name_).c_str());
  mysql_close(db);
}

TMSOpt TTestDatabase::Options() const {
  TMSOpt opt;
  opt.Host = Env("KORTEST_MYSQL_HOST");
  opt.Port = std::atoi(Env("KORTEST_MYSQL_PORT"));
  opt.User = Env("KORTEST_MYSQL_USER");
  opt.Password = Env("KORTEST_MYSQL_PASSWORD");
  opt.BaseName = name_;
  opt.Charset = "cp1251";
  return opt;
}

void TTestDatabase::Exec(const std::string& sql) {
  MYSQL* db = Handle(mysql_);
  Check(db, mysql_query(db, sql.c_str()), sql);
  // A statement that yields a result set must have it consumed before the next query on this
  // connection, so freeing it here lets Exec run selects too.
  if (MYSQL_RES* res = mysql_store_result(db)) mysql_free_result(res);
}

std::vector<std::vector<std::string>> TTestDatabase::Rows(const std::string& sql) {
  MYSQL* db = Handle(mysql_);
  Check(db, mysql_query(db, sql.c_str()), sql);
  std::vector<std::vector<std::string>> rows;
  MYSQL_RES* res = mysql_store_result(db);
  if (!res) return rows;
  unsigned columns = mysql_num_fields(res);
  while (MYSQL_ROW row = mysql_fetch_row(res)) {
    unsigned long* lengths = mysql_fetch_lengths(res);
    std::vector<std::string> values;
    for (unsigned c = 0; c < columns; ++c)
      values.push_back(row[c] ? std::string(row[c], lengths[c]) : "NULL");
    rows.push_back(std::move(values));
  }
  mysql_free_result(res);
  return rows;
}

std::string TTestDatabase::Scalar(const std::string& sql) {
  auto rows = Rows(sql);
  // An empty result or a row without columns gives "".
  return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

void TTestDatabase::AddObject(int id, const std::string& password) {
  // Test data only; the password may hold a quote, so it goes in escaped.
  MYSQL* db = Handle(mysql_);
  // Escaping can at most double the input plus a terminator; the call returns the escaped length,
  // and the resize trims the buffer to it, e.g. ab'cd becomes ab\'cd, 6 bytes.
  std::string escaped(password.size() * 2 + 1, '\0');
  escaped.resize(mysql_real_escape_string(db, escaped.data(), password.data(),
                                          static_cast<unsigned long>(password.size())));
  Exec("INSERT INTO obj (id, INETPASSWORD) VALUES (" + std::to_string(id) + ", '" + escaped + "')");
}
