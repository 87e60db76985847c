#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway MariaDB and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
source scripts/test-mariadb.sh
testdb_start
trap testdb_stop EXIT
export KORTEST_REQUIRE_DB=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
