#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for a given time.
#   scripts/fuzz.sh [SECONDS] [NAME...]     default: 300 s, every target
# NAME is a target without its "fuzz_" prefix (reply, nmea, ...); a new
# tests/fuzz/fuzz_<name>.cpp is picked up by itself. Each run starts from the
# target's seeds (tests/fuzz/corpus/<name>/, never changed here) and what earlier
# runs kept (build-fuzz/corpus/<name>/), with tests/fuzz/<name>.dict when there is
# one. KOR_FUZZ_JOBS targets run at once (default: half the cores).
# Any finding (crash, sanitizer report, failed property, time-out, memory limit)
# fails the script; its input is in build-fuzz/findings/, its report in
# build-fuzz/logs/<name>.log. Add the input to the target's seeds once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
seconds="${1:-300}"
(($# > 0)) && shift
names=("$@")
if ((${#names[@]} == 0)); then
  for src in tests/fuzz/fuzz_*.cpp; do
    n="$(basename "$src" .cpp)"
    names+=("${n#fuzz_}")
  done
fi
jobs="${KOR_FUZZ_JOBS:-$(( $(nproc) / 2 ))}"
((jobs >= 1)) || jobs=1

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DKOR_FUZZ=ON >/dev/null
cmake --build build-fuzz --parallel "${KOR_JOBS:-$(nproc)}" --target fuzz_targets
source scripts/sanitizer-options.sh
mkdir -p build-fuzz/logs build-fuzz/findings

# One target: its line of figures, or FOUND with the reason; non-zero on a finding.
run_target() {
  local name="$1" exe="$root/build-fuzz/tests/fuzz/fuzz_$1"
  local corpus="$root/build-fuzz/corpus/$name" log="$root/build-fuzz/logs/$name.log"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$root/build-fuzz/findings/$name-")
  [ -f "tests/fuzz/$name.dict" ] && args+=(-dict="$root/tests/fuzz/$name.dict")
  mkdir -p "$corpus"
  if [ ! -x "$exe" ]; then
    echo "fuzz $name: no such target" >&2
    return 1
  fi
  local status=0
  # Run from the findings folder: libFuzzer may drop files in the current folder.
  (cd build-fuzz/findings && "$exe" "${args[@]}" "$corpus" "$root/tests/fuzz/corpus/$name") \
    >"$log" 2>&1 || status=$?
  local runs cov ft rate
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  cov="$(grep -Eo 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$log" | tail -1)"
  if ((status == 0)); then
    echo "fuzz $name: clean, ${runs:-0} runs (${rate:-0}/s), $cov"
  else
    echo "fuzz $name: FOUND after ${runs:-?} runs: $(grep -Em1 'ERROR|property failed|runtime error|Timeout|out-of-memory' "$log" || echo "exit $status")"
  fi
  return "$status"
}

echo "=== fuzzing ${#names[@]} targets for ${seconds} s each, $jobs at a time"
rm -f build-fuzz/logs/*.status
for name in "${names[@]}"; do
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || true; done
  (status=0; run_target "$name" || status=1; echo "$status" >"build-fuzz/logs/$name.status") &
done
wait
passed=0 failed=0
for name in "${names[@]}"; do
  if [ "$(cat "build-fuzz/logs/$name.status" 2>/dev/null)" = 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
((failed == 0)) || echo "a finding: see build-fuzz/logs/ and build-fuzz/findings/" >&2
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
