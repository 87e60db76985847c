#!/usr/bin/env bash
# A throwaway MariaDB server for the tests: own data folder under /tmp, own
# socket, loopback port. Source this file, then call testdb_start / testdb_stop.
# testdb_start exports KORTEST_MYSQL_HOST, _PORT, _USER, _PASSWORD, _SOCKET.

testdb_start() {
  local port="${KORTEST_MYSQL_PORT:-$((33060 + RANDOM % 2000))}"
  TESTDB_DIR="$(mktemp -d /tmp/kortest-mariadb.XXXXXX)"
  local user_opt=()
  [ "$(id -u)" -eq 0 ] && user_opt=(--user=root)
  # --skip-name-resolve: no lookup of the host's own name, which containers
  # often cannot resolve.
  mariadb-install-db --no-defaults "${user_opt[@]}" --datadir="$TESTDB_DIR/data" \
      --auth-root-authentication-method=normal --skip-name-resolve \
      >"$TESTDB_DIR/install.log" 2>&1 || {
    cat "$TESTDB_DIR/install.log"; return 1; }
  mariadbd --no-defaults "${user_opt[@]}" --datadir="$TESTDB_DIR/data" \
      --socket="$TESTDB_DIR/mysql.sock" --port="$port" --bind-address=127.0.0.1 \
      --pid-file="$TESTDB_DIR/mysqld.pid" --log-error="$TESTDB_DIR/error.log" \
      --skip-name-resolve --innodb-buffer-pool-size=128M \
      --innodb-flush-log-at-trx-commit=2 --max-connections=200 &
  TESTDB_PID=$!
  # Ready once the client gets an answer; a server that died is not waited for.
  local i ready=0
  for i in $(seq 1 120); do
    if mariadb --no-defaults --socket="$TESTDB_DIR/mysql.sock" -uroot -e "SELECT 1" >/dev/null 2>&1; then
      ready=1
      break
    fi
    kill -0 "$TESTDB_PID" 2>/dev/null || break
    sleep 0.25
  done
  if [ "$ready" -ne 1 ]; then
    echo "test MariaDB did not start:"; cat "$TESTDB_DIR/error.log"; return 1
  fi
  mariadb --no-defaults --socket="$TESTDB_DIR/mysql.sock" -uroot <<SQL || { cat "$TESTDB_DIR/error.log"; return 1; }
CREATE USER IF NOT EXISTS 'kortest'@'127.0.0.1' IDENTIFIED BY 'kortest';
CREATE USER IF NOT EXISTS 'kortest'@'localhost' IDENTIFIED BY 'kortest';
GRANT ALL PRIVILEGES ON *.* TO 'kortest'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO 'kortest'@'localhost';
FLUSH PRIVILEGES;
SQL
  export KORTEST_MYSQL_HOST=127.0.0.1 KORTEST_MYSQL_PORT="$port"
  export KORTEST_MYSQL_USER=kortest KORTEST_MYSQL_PASSWORD=kortest
  export KORTEST_MYSQL_SOCKET="$TESTDB_DIR/mysql.sock"
  echo "test MariaDB on 127.0.0.1:$port ($TESTDB_DIR)"
}

testdb_stop() {
  if [ -n "${TESTDB_PID:-}" ]; then
    kill "$TESTDB_PID" 2>/dev/null || true
    wait "$TESTDB_PID" 2>/dev/null || true
  fi
  [ -n "${TESTDB_DIR:-}" ] && rm -rf "$TESTDB_DIR"
  TESTDB_PID=""
}
