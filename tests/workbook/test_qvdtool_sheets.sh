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

# a LibreOffice XLS: formula results, booleans and errors, dates to 9999, as xlrd reads them
"$tool" sheets "$data/libreoffice.xls" Formulas >"$dir/formulas" || fail "xls formulas: exit code $?"
printf '5\txy\tTRUE\t#DIV/0!\t\nTRUE\tFALSE\t#N/A\t#VALUE!\t#VALUE!\n1.5\ttext\t\\N\t10\t1z\n' |
  cmp -s - "$dir/formulas" || fail "xls formulas: $(cat "$dir/formulas")"
"$tool" sheets "$data/libreoffice.xls" Dates | cut -f1 >"$dir/dates" || fail "xls dates: exit code $?"
printf '%s\n' 1900-01-01 1900-02-28 1900-03-01 2100-03-01 9999-12-31 '2024-03-05 03:04:05.678' 13:45:30 \
  '2024-03-05 10:20:00.000' | cmp -s - "$dir/dates" || fail "xls dates: $(cat "$dir/dates")"
head -c 3000 "$data/libreoffice.xls" >"$dir/cut.xls"
"$tool" sheets "$dir/cut.xls" >"$dir/out" 2>"$dir/err" && fail "cut xls: exit code 0"
[ "$(wc -l <"$dir/err")" -eq 1 ] && grep -q "\"$dir/cut.xls\"" "$dir/err" || fail "cut xls: $(cat "$dir/err")"
# formulas without stored results are empty, as openpyxl reads them
"$tool" sheets "$data/openpyxl-formulas.xlsx" Sums >"$dir/sums" || fail "formulas: exit code $?"
printf 'a\tb\tsum\t\\N\n1\t2\t\\N\t\\N\n3\t4.5\t\\N\t\\N\n\\N\t\\N\t\\N\tafter\n' | cmp -s - "$dir/sums" ||
  fail "formulas: $(cat "$dir/sums")"
# openpyxl's dates, 1900-01-01 to 9999-12-31, as openpyxl reads them
"$tool" sheets "$data/openpyxl-formulas.xlsx" Dates >"$dir/xdates" || fail "xlsx dates: exit code $?"
printf '%s\n' 1900-01-01 1900-02-28 1900-03-01 2100-03-01 9999-12-31 '2024-03-05 03:04:05.678' 13:45:30 |
  cmp -s - "$dir/xdates" || fail "xlsx dates: $(cat "$dir/xdates")"
# openpyxl's elapsed times show all their hours
"$tool" sheets "$data/openpyxl-durations.xlsx" Durations | head -2 >"$dir/durations" || fail "durations: exit code $?"
printf '36:00:00\n726:00:00\n' | cmp -s - "$dir/durations" || fail "durations: $(cat "$dir/durations")"

"$tool" sheets "$data/sheetjs.xlsb" Nope >"$dir/out" 2>"$dir/err" && fail "unknown sheet: exit code 0"
printf 'no workbook' >"$dir/t.xlsx"
"$tool" sheets "$dir/t.xlsx" >"$dir/out" 2>"$dir/err" && fail "no workbook: exit code 0"
[ "$(wc -l <"$dir/err")" -eq 1 ] || fail "no workbook: stderr is not one line: $(cat "$dir/err")"
grep -q 'not an Excel workbook' "$dir/err" || fail "no workbook: $(cat "$dir/err")"

[ $fails -eq 0 ] && echo "qvdtool sheets: all passed"
exit $((fails > 0))
