# Sourced by the test and fuzz scripts: how the sanitized programs report. Every
# report ends the program with a failure; leaks are looked for (LeakSanitizer
# works on Linux x86-64, where these builds run); the suppressions file names the
# few reports that lie wholly outside our code.
_kor_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$_kor_root/scripts/lsan-suppressions.txt:print_suppressions=0"
unset _kor_root
