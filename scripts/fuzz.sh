#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang under ASan and UBSan (build-fuzz)
# and runs each one over its seeds as a test.
# Usage: scripts/fuzz.sh [SECONDS_PER_HARNESS] [JOBS]
#   scripts/fuzz.sh             15 s each, what scripts/test.sh runs
#   scripts/fuzz.sh 7200 2      a long run: two hours each, two at a time
# The corpora grow in build-fuzz/fuzz/corpus/ and are kept for the next run;
# failing inputs land in build-fuzz/fuzz/findings/, and every run adds its
# executions to build-fuzz/fuzz/executions.log.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=${1:-15}
jobs=${2:-$(nproc)}

"$root/scripts/setup.sh" "$root/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DORVO_FUZZ=ON -DORVO_FUZZ_SECONDS="$seconds" \
  -DORVO_BUILD_APP=OFF -DORVO_BUILD_BENCH=OFF -DORVO_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo || exit 1
ctest --test-dir "$root/build-fuzz" -j "$jobs" --output-on-failure
