#pragma once
// A fresh MariaDB database per test, made from db/kortrans_schema.sql on the
// throwaway server of scripts/test-mariadb.sh (KORTEST_MYSQL_* variables), and
// dropped again at the end. Plain SQL helpers for checking what was stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/core/my_db.h"

// In a test body: skips without a test server, fails when one is required.
#define KOR_REQUIRE_TEST_DB()                                                   \
  do {                                                                          \
    if (!TTestDatabase::Available()) {                                          \
      if (TTestDatabase::Required()) FAIL() << "test database not started";     \
      GTEST_SKIP() << "no test database (run scripts/test.sh)";                 \
    }                                                                           \
  } while (0)

class TTestDatabase {
 public:
  static bool Available();
  static bool Required();

  // Creates a database with a unique name and the Kortrans tables in it.
  TTestDatabase();
  ~TTestDatabase();
  TTestDatabase(const TTestDatabase&) = delete;
  TTestDatabase& operator=(const TTestDatabase&) = delete;

  // Settings that reach this database (TCP, the server's port).
  TMSOpt Options() const;
  const std::string& Name() const { return name_; }

  void Exec(const std::string& sql);
  // Every row of a select, each value as text ("NULL" for a null).
  std::vector<std::vector<std::string>> Rows(const std::string& sql);
  // The first value of the first row ("" when there is none).
  std::string Scalar(const std::string& sql);

  // An object row as Kortrans expects it to exist before a transfer.
  void AddObject(int id, const std::string& password);

 private:
  void* mysql_ = nullptr;
  std::string name_;
};
