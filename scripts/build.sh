#!/usr/bin/env bash
# Configures and builds everything (programs, tests, benchmarks).
#   scripts/build.sh            into build/
#   scripts/build.sh sanitized  into build-asan/, with AddressSanitizer and
#                               UndefinedBehaviorSanitizer (for the tests)
# KOR_JOBS sets how many compilers run at once (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-plain}" in
  plain) dir=build; opts=() ;;
  sanitized) dir=build-asan; opts=(-DKOR_SANITIZE=ON) ;;
  *) echo "usage: $0 [plain|sanitized]" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${opts[@]}"
cmake --build "$dir" --parallel "${KOR_JOBS:-$(nproc)}"
