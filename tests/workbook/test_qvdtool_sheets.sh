#!/bin/bash
# qvdtool sheets: the list of a workbook's sheets and one sheet as TSV; a
# file that is no workbook gives one line on stderr.
# Usage: test_qvdtool_sheets.sh QVDTOOL
set -u
tool=$1
data=$(dirname "$0")/data
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

"$tool" sheets "$data/sheetjs.xlsb" >"$dir/list" || fail "list: exit code $?"
grep -q '^Zeta .* 5 rows  5 columns  15 cells$' "$dir/list" || fail "list: $(cat "$dir/list")"
grep -q '^Alpha .* 2 rows  2 columns  4 cells$' "$dir/list" || fail "list: $(cat "$dir/list")"

"$tool" sheets "$data/sheetjs.xlsb" Alpha >"$dir/alpha" || fail "dump: exit code $?"
printf '1\t2\n3\t4\n' | cmp -s - "$dir/alpha" || fail "dump: $(cat "$dir/alpha")"
"$tool" sheets "$data/sheetjs.xlsb" Zeta | sed -n 4p >"$dir/zeta"
printf '\\N\t3\tz\t\\N\t\\N\n' | cmp -s - "$dir/zeta" || fail "dump of a gap: $(cat "$dir/zeta")"

# formulas without stored results are empty, as openpyxl reads them
"$tool" sheets "$data/openpyxl-formulas.xlsx" Sums >"$dir/sums" || fail "formulas: exit code $?"
printf 'a\tb\tsum\t\\N\n1\t2\t\\N\t\\N\n3\t4.5\t\\N\t\\N\n\\N\t\\N\t\\N\tafter\n' | cmp -s - "$dir/sums" ||
  fail "formulas: $(cat "$dir/sums")"

"$tool" sheets "$data/sheetjs.xlsb" Nope >"$dir/out" 2>"$dir/err" && fail "unknown sheet: exit code 0"
printf 'no workbook' >"$dir/t.xlsx"
"$tool" sheets "$dir/t.xlsx" >"$dir/out" 2>"$dir/err" && fail "no workbook: exit code 0"
[ "$(wc -l <"$dir/err")" -eq 1 ] || fail "no workbook: stderr is not one line: $(cat "$dir/err")"
grep -q 'not an Excel workbook' "$dir/err" || fail "no workbook: $(cat "$dir/err")"

[ $fails -eq 0 ] && echo "qvdtool sheets: all passed"
exit $((fails > 0))
