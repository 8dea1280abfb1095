#!/usr/bin/env bash
# Set up, build and run every test: the normal build, then the core again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz harness for
# 15 seconds (scripts/fuzz.sh).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"

"$root/scripts/setup.sh" "$root/build" || exit 1

# every tracked source as its .clang-format lays it out
(cd "$root" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror)
formatted=$?

ctest --test-dir "$root/build" -j "$jobs" --output-on-failure
normal=$?

"$root/scripts/setup.sh" "$root/build-asan" -DORVO_SANITIZE=ON -DORVO_BUILD_APP=OFF -DORVO_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug || exit 1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure
sanitized=$?

# every fuzz harness for a short while over its seeds
"$root/scripts/fuzz.sh" 15 "$jobs"
fuzzed=$?

[ $formatted -eq 0 ] && [ $normal -eq 0 ] && [ $sanitized -eq 0 ] && [ $fuzzed -eq 0 ]
