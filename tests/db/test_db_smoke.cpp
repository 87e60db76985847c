// Proves the throwaway test server is up and reachable through Connector/C.
#include <gtest/gtest.h>
#include <mysql.h>
#include <cstdlib>
#include <string>

namespace {
// Returns null when the variable is unset.
const char* Env(const char* name) { return std::getenv(name); }
}

TEST(TestDatabase, ConnectsAndQueries) {
  // Without a port there is no server: the test is skipped, unless KORTEST_REQUIRE_DB demands one,
  // in which case it fails.
  if (!Env("KORTEST_MYSQL_PORT")) {
    if (Env("KORTEST_REQUIRE_DB")) FAIL() << "test database not started";
    GTEST_SKIP() << "no test database (run scripts/test.sh)";
  }
  MYSQL* db = mysql_init(nullptr);
  ASSERT_NE(db, nullptr);
  // Variable values are text; a port that does not parse as a number becomes 0.
  unsigned port = static_cast<unsigned>(std::atoi(Env("KORTEST_MYSQL_PORT")));
  ASSERT_NE(mysql_real_connect(db, Env("KORTEST_MYSQL_HOST"), Env("KORTEST_MYSQL_USER"),
                               Env("KORTEST_MYSQL_PASSWORD"), nullptr, port, nullptr, 0),
            nullptr)
      << mysql_error(db);
  ASSERT_EQ(mysql_query(db, "SELECT 40 + 2"), 0) << mysql_error(db);
  MYSQL_RES* res = mysql_store_result(db);
  ASSERT_NE(res, nullptr);
  MYSQL_ROW row = mysql_fetch_row(res);
  ASSERT_NE(row, nullptr);
  // Result fields arrive as text, so 40 + 2 reads back as the string "42".
  EXPECT_EQ(std::string(row[0]), "42");
  // The result is freed before the connection it came from is closed.
  mysql_free_result(res);
  mysql_close(db);
}
