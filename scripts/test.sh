#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway MariaDB and runs every test,
# twice: plain (build/) and under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), where any sanitizer report fails its test.
#   scripts/test.sh              both
#   scripts/test.sh plain        the plain build only
#   scripts/test.sh sanitized    the sanitized build only
# KOR_JOBS sets how many compilers and tests run at once (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
modes=("$@")
((${#modes[@]})) || modes=(plain sanitized)
for m in "${modes[@]}"; do
  case "$m" in plain|sanitized) ;; *) echo "usage: $0 [plain] [sanitized]" >&2; exit 2 ;; esac
done

bash scripts/install-deps.sh
for m in "${modes[@]}"; do bash scripts/build.sh "$m"; done
source scripts/test-mariadb.sh
testdb_start
trap testdb_stop EXIT
export KORTEST_REQUIRE_DB=1
export QT_QPA_PLATFORM=offscreen
for m in "${modes[@]}"; do
  echo "=== tests: $m"
  if [ "$m" = plain ]; then
    ctest --test-dir build --output-on-failure --parallel "${KOR_JOBS:-$(nproc)}" --timeout 600
  else
    (source scripts/sanitizer-options.sh &&
       ctest --test-dir build-asan --output-on-failure --parallel "${KOR_JOBS:-$(nproc)}" --timeout 900)
  fi
done
