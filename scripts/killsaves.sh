#!/bin/sh
# Kills saves of a large file at random moments, then saves once: no
# temporary file of the target may be left, however many saves died.
#   scripts/killsaves.sh [QVDTOOL] [KILLS] [ROWS] [EXT]
# QVDTOOL defaults to build/bench/qvdtool; 20 kills of a 3,000,000-row
# table saved as QVX.
set -eu
tool=${1:-build/bench/qvdtool}
kills=${2:-20}
rows=${3:-3000000}
ext=${4:-qvx}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$tool" gen "$dir/in.qvd" --rows "$rows" --fields 8 --types 1,2,4,5,6 --distinct 10,1000,100000 >/dev/null
out="$dir/out.$ext"

# one undisturbed save tells how long a save takes
start=$(date +%s%N)
"$tool" rewrite "$dir/in.qvd" "$out" >/dev/null
ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "a whole open and save: $ms ms"

left() { find "$dir" -maxdepth 1 -name ".out.$ext.*" | wc -l; }
most=0
i=0
while [ "$i" -lt "$kills" ]; do
    "$tool" rewrite "$dir/in.qvd" "$out" >/dev/null 2>&1 &
    pid=$!
    # at a random moment of the open and save
    wait_ms=$(awk -v seed="$i$$" -v ms="$ms" 'BEGIN { srand(seed); printf "%d", rand() * ms }')
    sleep "$(awk -v ms="$wait_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    n=$(left)
    [ "$n" -gt "$most" ] && most=$n
    i=$((i + 1))
done
echo "after $kills killed saves: $(left) temporary files beside the target (at most $most at once)"
"$tool" rewrite "$dir/in.qvd" "$out" >/dev/null
n=$(left)
echo "after one more save: $n temporary files"
[ "$n" -eq 0 ]
