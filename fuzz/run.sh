#!/usr/bin/env bash
# Runs one harness over its seeds for a bounded time.
# Usage: fuzz/run.sh HARNESS SECONDS DICT EXTENSIONS SEED_FOLDER...
#   DICT        a libFuzzer dictionary, or - for none
#   EXTENSIONS  the seed files to take from the folders ("qvd", "qvd,qvx"), or - for none
# The corpus grows in <harness folder>/corpus/<harness> and is kept between
# runs; an input that fails lands in <harness folder>/findings/. Each run
# adds a line with its executions to <harness folder>/executions.log.
set -uo pipefail
bin=$1 seconds=$2 dict=$3 exts=$4
shift 4
name=$(basename "$bin")
out=$(dirname "$bin")
corpus="$out/corpus/$name"
findings="$out/findings"
mkdir -p "$corpus" "$findings"
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
if [ "$exts" != "-" ]; then
  for folder in "$@"; do
    [ -d "$folder" ] || continue
    for ext in ${exts//,/ }; do
      # large files make slow inputs; the fuzzer reads at most 64 KiB of each anyway
      find "$folder" -maxdepth 1 -type f -name "*.$ext" -size -129k -exec cp {} "$seeds/" \;
    done
  done
fi
args=(-max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
      -artifact_prefix="$findings/$name-")
[ "$dict" = "-" ] || args+=(-dict="$dict")
log="$out/$name.log"
start=$SECONDS
"$bin" "${args[@]}" "$corpus" "$seeds" >"$log" 2>&1
rc=$?
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
echo "$(date -u +%Y-%m-%dT%H:%M:%SZ) $name ${runs:-0} executions in $((SECONDS - start)) s, exit $rc" | tee -a "$out/executions.log"
if [ $rc -ne 0 ]; then
  tail -n 80 "$log"
  ls -l "$findings"
fi
exit $rc
