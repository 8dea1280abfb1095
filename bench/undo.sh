#!/bin/bash
# Undo and redo on the generated 10,000,000 x 12 table, and edits with and
# without a history in alternating rounds (medians).
#
#   bench/undo.sh BENCH_DIR [ROUNDS] [WORK_DIR]
#
# BENCH_DIR holds bench_paths and qvdtool of one build; WORK_DIR (default
# /tmp/orvo-paired) gets the table from qvdtool gen unless it is there.
set -euo pipefail
dir=$1 rounds=${2:-5} work=${3:-/tmp/orvo-paired}
mkdir -p "$work"
qvd=$work/t10m.qvd
[ -f "$qvd" ] || "$dir/qvdtool" gen "$qvd" --rows 10000000 --fields 12 --types 1,2,4,5,6 \
    --distinct 2,10,100,1000,10000,100000,1000000 --order random >/dev/null
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/time -f 'steps.peak %M KiB' "$dir/bench_paths" undo "$qvd"
source "$(dirname "$0")/stats.sh"
off="" on=""
for r in $(seq "$rounds"); do
    off="$off $("$dir/bench_paths" edits "$qvd" off | awk '$1 == "edits" { print $2 }')"
    on="$on $("$dir/bench_paths" edits "$qvd" on | awk '$1 == "edits" { print $2 }')"
done
mo=$(echo "$off" | median) mn=$(echo "$on" | median)
printf '%-44s %10.3f\n' "200,000 edits without history (s)" "$mo"
printf '%-44s %10.3f   (x %.3f)\n' "200,000 edits, each a step kept (s)" "$mn" "$(echo "$mn / $mo" | bc -l)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
