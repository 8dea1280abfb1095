#!/bin/bash
# Paired runs of two builds on the same machine: each measure runs once per
# build per round, the builds alternating, and the median of each is printed
# with the ratio after/before. Other measures it needs (cp + sync, a QVX
# parse-only pass) run in the same rounds.
#
#   bench/paired.sh BEFORE_BENCH_DIR AFTER_BENCH_DIR [ROUNDS] [WORK_DIR] [FIXTURES_DIR]
#
# A bench dir holds bench_paths, qvdtool and bench_qvx of one build. WORK_DIR
# (default /tmp/orvo-paired) gets the 10,000,000 x 12 QVD from qvdtool gen and
# the 1,000,000-record QVX from bench_qvx unless they are there already, and
# from qvdtool genwide two QVX of 300,000 fields whose values take no bytes:
# without records, and with 2,000,000 one-byte records.
set -euo pipefail
before=$1 after=$2 rounds=${3:-5} work=${4:-/tmp/orvo-paired}
fixtures=${5:-$(dirname "$0")/../../shared/fixtures}
mkdir -p "$work"
qvd=$work/t10m.qvd qvx=$work/q1m.qvx empty=$fixtures/qvd/qvd4js_empty.qvd
[ -f "$qvd" ] || "$after/qvdtool" gen "$qvd" --rows 10000000 --fields 12 --types 1,2,4,5,6 \
    --distinct 2,10,100,1000,10000,100000,1000000 --order random >/dev/null
[ -f "$qvx" ] || "$after/bench_qvx" "$qvx" 1000000 >/dev/null
wide=$work/wide300k.qvx widerec=$work/wide300k-2m.qvx
[ -f "$wide" ] || "$after/qvdtool" genwide "$wide" 300000 0 >/dev/null
[ -f "$widerec" ] || "$after/qvdtool" genwide "$widerec" 300000 2000000 >/dev/null

source "$(dirname "$0")/stats.sh"
peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq "$rounds"); do
    for side in before after; do
        dir=${!side}
        add "$side.cells" "$("$dir/bench_paths" cells "$qvd" | pick cells)"
        out=$work/out-$side.qvd
        add "$side.save" "$("$dir/bench_paths" save "$qvd" "$out" | pick save)"
        rm -f "$out"
        add "$side.qvxopen" "$("$dir/bench_paths" open "$qvx" | pick open)"
        add "$side.qvdopen" "$("$dir/bench_paths" open "$qvd" | pick open)"
        for f in "$wide" "$widerec"; do
            k=$(basename "$f" .qvx)
            o=$("$dir/bench_paths" open "$f")
            add "$side.open.$k" "$(echo "$o" | pick open)"
            add "$side.peak.$k" "$(echo "$o" | pick peak)"
        done
        for f in empty "$fixtures/qvd/pyqvd_large_200k.qvd" "$fixtures/qvd/ecom_E-com-customer.qvd" "$qvd"; do
            [ "$f" = empty ] && f=$empty
            k=$(basename "$f" .qvd)
            add "$side.toolpeak.$k" "$(peak "$dir/qvdtool" load "$f")"
            add "$side.openpeak.$k" "$("$dir/bench_paths" open "$f" | pick peak)"
        done
    done
    t0=$(date +%s.%N)
    cp "$qvd" "$work/copy.qvd" && sync "$work/copy.qvd"
    t1=$(date +%s.%N)
    rm -f "$work/copy.qvd"
    add cpsync "$(echo "$t1 - $t0" | bc -l)"
    add qvxparse "$("$after/bench_paths" qvxparse "$qvx" | pick qvxparse)"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

size() { stat -c %s "$1"; }
qmb=$(echo "$(size "$qvd") / 1000000" | bc -l)
printf '%-44s %12s %12s %8s\n' measure before after after/before
row() { printf '%-44s %12.3f %12.3f %8.3f\n' "$1" "$2" "$3" "$(echo "$3 / $2" | bc -l)"; }
row "cell pass, 10M x 12 (s)" "$(m before.cells)" "$(m after.cells)"
row "save 10M QVD incl. fsync (s)" "$(m before.save)" "$(m after.save)"
cps=$(m cpsync)
printf '%-44s %12.3f   (%.0f MB/s)\n' "cp + sync of the same file (s)" "$cps" "$(echo "$qmb / $cps" | bc -l)"
printf '%-44s %12.0f %12.0f   MB/s\n' "save throughput" "$(echo "$qmb / $(m before.save)" | bc -l)" \
    "$(echo "$qmb / $(m after.save)" | bc -l)"
printf '%-44s %12.2f %12.2f\n' "save throughput / cp + sync" "$(echo "$cps / $(m before.save)" | bc -l)" \
    "$(echo "$cps / $(m after.save)" | bc -l)"
row "open 10M QVD (s)" "$(m before.qvdopen)" "$(m after.qvdopen)"
row "open 1M-record QVX (s)" "$(m before.qvxopen)" "$(m after.qvxopen)"
for k in wide300k wide300k-2m; do
    f=$work/$k.qvx
    row "open $k.qvx (s)" "$(m before.open.$k)" "$(m after.open.$k)"
    printf '%-44s %12.2f %12.2f   x file size\n' "peak, editor open, $k.qvx" \
        "$(echo "$(m before.peak.$k) * 1024 / $(size "$f")" | bc -l)" "$(echo "$(m after.peak.$k) * 1024 / $(size "$f")" | bc -l)"
done
qp=$(m qvxparse)
printf '%-44s %12.3f\n' "QVX parse-only pass (s)" "$qp"
printf '%-44s %12.2f %12.2f\n' "QVX open / parse-only" "$(echo "$(m before.qvxopen) / $qp" | bc -l)" \
    "$(echo "$(m after.qvxopen) / $qp" | bc -l)"
for k in pyqvd_large_200k ecom_E-com-customer t10m; do
    f=$fixtures/qvd/$k.qvd
    [ "$k" = t10m ] && f=$qvd
    kb=$(echo "$(size "$f") / 1024" | bc -l)
    e=qvd4js_empty
    for what in toolpeak openpeak; do
        b=$(echo "($(m before.$what.$k) - $(m before.$what.$e)) / $kb" | bc -l)
        a=$(echo "($(m after.$what.$k) - $(m after.$what.$e)) / $kb" | bc -l)
        label="qvdtool load"
        [ "$what" = openpeak ] && label="editor open"
        printf '%-44s %12.2f %12.2f   x file size\n' "peak above empty, $label, $k" "$b" "$a"
    done
done
