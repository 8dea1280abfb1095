#!/bin/bash
# Memory a cell of a table of many fields of few values takes once opened:
# peak resident memory above that of opening an empty file, over fields x
# rows, for a QVD (packed rows) and a QVX (row pool) of 100 fields of 50
# values at 500,000, 1,000,000 and 2,000,000 rows. Two builds alternate in
# each round; the open's seconds are medians over the rounds.
#
#   bench/cellbytes.sh BEFORE_BENCH_DIR AFTER_BENCH_DIR [ROUNDS] [WORK_DIR] [FIXTURES_DIR]
#
# A bench dir holds bench_paths and qvdtool of one build. WORK_DIR (default
# /tmp/orvo-cellbytes) gets the tables unless they are there already.
set -euo pipefail
before=$1 after=$2 rounds=${3:-1} work=${4:-/tmp/orvo-cellbytes}
fixtures=${5:-$(dirname "$0")/../../shared/fixtures}
fields=100 sizes="500000 1000000 2000000"
mkdir -p "$work"
for n in $sizes; do
    [ -f "$work/f$n.qvd" ] || "$after/qvdtool" gen "$work/f$n.qvd" --rows "$n" --fields $fields \
        --types 1,2,4,5,6 --distinct 50 --order random >/dev/null
    [ -f "$work/f$n.qvx" ] || "$after/qvdtool" rewrite "$work/f$n.qvd" "$work/f$n.qvx" >/dev/null
done

source "$(dirname "$0")/stats.sh"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq "$rounds"); do
    for side in before after; do
        dir=${!side}
        add "$side.empty" "$("$dir/bench_paths" open "$fixtures/qvd/qvd4js_empty.qvd" | pick peak)"
        for n in $sizes; do
            for ext in qvd qvx; do
                out=$("$dir/bench_paths" open "$work/f$n.$ext")
                add "$side.$ext$n.peak" "$(echo "$out" | pick peak)"
                add "$side.$ext$n.open" "$(echo "$out" | pick open)"
            done
        done
    done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

printf '%-28s %14s %14s %10s %10s\n' "table ($fields fields)" "bytes/cell bef" "bytes/cell aft" "open s bef" "open s aft"
for ext in qvd qvx; do
    for n in $sizes; do
        cells=$((n * fields))
        b=$(echo "($(m before.$ext$n.peak) - $(m before.empty)) * 1024 / $cells" | bc -l)
        a=$(echo "($(m after.$ext$n.peak) - $(m after.empty)) * 1024 / $cells" | bc -l)
        printf '%-28s %14.2f %14.2f %10.3f %10.3f\n' "$ext $n rows" "$b" "$a" "$(m before.$ext$n.open)" \
            "$(m after.$ext$n.open)"
    done
done
