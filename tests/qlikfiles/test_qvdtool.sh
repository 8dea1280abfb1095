#!/bin/bash
# qvdtool's commands: dump escapes and nulls, exit codes and one-line errors,
# gen options, an unedited rewrite. Usage: test_qvdtool.sh QVDTOOL [FIXTURES_DIR]
set -u
tool=$1
fixtures=${2:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# expects: exit code not 0, nothing on stdout, exactly one line on stderr
expect_error() {
    local what=$1
    shift
    "$@" >"$dir/out" 2>"$dir/err"
    local rc=$?
    [ $rc -ne 0 ] || fail "$what: exit code 0"
    [ ! -s "$dir/out" ] || fail "$what: output on stdout"
    [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "$what: stderr is not one line: $(cat "$dir/err")"
}

# A one-field table whose texts hold a tab, a line feed, a backslash and a
# carriage return, then a null; the name holds an entity.
syms='\004a\tb\000\004c\nd\000\004e\\f\000\004\r\000'
printf '%s' '<QvdTableHeader><QvBuildNo>1</QvBuildNo><TableName>T</TableName><Fields><QvdFieldHeader>'\
'<FieldName>n&amp;m</FieldName><BitOffset>0</BitOffset><BitWidth>8</BitWidth><Bias>-2</Bias><NumberFormat>'\
'<Type>UNKNOWN</Type><nDec>0</nDec><UseThou>0</UseThou><Fmt></Fmt><Dec></Dec><Thou></Thou></NumberFormat>'\
'<NoOfSymbols>4</NoOfSymbols><Offset>0</Offset><Length>18</Length><Comment></Comment><Tags></Tags>'\
'</QvdFieldHeader></Fields><Compression></Compression><RecordByteSize>1</RecordByteSize>'\
'<NoOfRecords>5</NoOfRecords><Offset>18</Offset><Length>5</Length></QvdTableHeader>' >"$dir/esc.qvd"
printf "\\000$syms\\002\\003\\004\\005\\000" >>"$dir/esc.qvd"
"$tool" dump "$dir/esc.qvd" >"$dir/esc.tsv" 2>"$dir/err" || fail "dump of esc.qvd: $(cat "$dir/err")"
printf '%s\n' 'n&m' 'a\tb' 'c\nd' 'e\\f' '\r' '\N' >"$dir/want.tsv"
cmp -s "$dir/esc.tsv" "$dir/want.tsv" || fail "dump escapes: $(od -c "$dir/esc.tsv" | head -5)"

# the rewritten file dumps the same
"$tool" rewrite "$dir/esc.qvd" "$dir/esc2.qvd" >/dev/null 2>&1 || fail "rewrite of esc.qvd"
"$tool" dump "$dir/esc2.qvd" 2>/dev/null | cmp -s - "$dir/want.tsv" || fail "rewrite changed the cells"
# rewrite saves in the format of the target's extension, as Save As does
"$tool" rewrite "$dir/esc.qvd" "$dir/esc.qvx" >"$dir/out" 2>&1 || fail "rewrite to .qvx: $(cat "$dir/out")"
grep -q 'QVX' "$dir/out" || fail "rewrite to .qvx does not name the format: $(cat "$dir/out")"
head -c 200 "$dir/esc.qvx" | grep -q '<QvxTableHeader>' || fail "rewrite to .qvx did not write a QVX file"
"$tool" dump "$dir/esc.qvx" 2>/dev/null | cmp -s - "$dir/want.tsv" || fail "rewrite to .qvx changed the cells"
"$tool" rewrite "$dir/esc.qvx" "$dir/esc3.qvd" >/dev/null 2>&1 || fail "rewrite of a QVX"
head -c 200 "$dir/esc3.qvd" | grep -q '<QvdTableHeader>' || fail "rewrite of a QVX to .qvd did not write a QVD file"
"$tool" dump "$dir/esc3.qvd" 2>/dev/null | cmp -s - "$dir/want.tsv" || fail "rewrite of a QVX changed the cells"
"$tool" rewrite "$dir/esc.qvd" "$dir/esc.txt" >/dev/null 2>&1 || fail "rewrite to .txt"
head -1 "$dir/esc.txt" | grep -q '"n&m"' || fail "rewrite to .txt did not write the text export"
expect_error "rewrite of a missing file" "$tool" rewrite "$dir/missing.qvd" "$dir/never.qvd"
[ ! -e "$dir/never.qvd" ] || fail "a failed rewrite wrote its target"
# a failed save names its target, not the file read
"$tool" rewrite "$dir/esc.qvd" /proc/never.qvd >/dev/null 2>"$dir/err" && fail "a failed save exits 0"
grep -q '^qvdtool: /proc/never.qvd: ' "$dir/err" || fail "a failed save does not name its target: $(cat "$dir/err")"

# files that cannot be read
expect_error "missing file" "$tool" dump "$dir/missing.qvd"
expect_error "folder" "$tool" dump "$dir"
head -c 100 "$dir/esc.qvd" >"$dir/cut.qvd"
expect_error "truncated file" "$tool" dump "$dir/cut.qvd"
printf '<QvdTableHeader><QvBuildNo>1</QvBuildNo><Fields><QvdFieldHeader><FieldName>a\nb</FieldName>'\
'<BitOffset>x</BitOffset></QvdFieldHeader></Fields></QvdTableHeader>\000' >"$dir/name.qvd"
expect_error "line feed in a field name of the message" "$tool" dump "$dir/name.qvd"
if [ -n "$fixtures" ] && [ -f "$fixtures/qvd/qvd4js_damaged.qvd" ]; then
    expect_error "damaged fixture" "$tool" dump "$fixtures/qvd/qvd4js_damaged.qvd"
fi
if [ -w /dev/full ]; then
    "$tool" dump "$dir/esc.qvd" >/dev/full 2>"$dir/err" && fail "a failed write of the dump exits 0"
fi

# gen: bad options are refused, good ones give the rows asked for
for opts in "--rows abc" "--rows -1" "--rows 5x" "--fields 0" "--distinct 4,-1" "--types 3" "--types 258" \
            "--nulls 2" "--nulls x" "--order up" "--seed" "--bogus 1"; do
    # shellcheck disable=SC2086
    expect_error "gen $opts" "$tool" gen "$dir/bad.qvd" $opts
done
[ ! -e "$dir/bad.qvd" ] || fail "a refused gen wrote a file"
"$tool" gen "$dir/g.qvd" --rows 37 --fields 5 --types 1,2,4,5,6 --distinct 3,1,500 --nulls 0.3 \
    --order sorted --seed 4 >/dev/null 2>"$dir/err" || fail "gen: $(cat "$dir/err")"
[ "$(grep -c '' <("$tool" dump "$dir/g.qvd"))" -eq 38 ] || fail "gen --rows 37 does not dump 37 rows"
[ "$(head -1 <("$tool" dump "$dir/g.qvd") | tr '\t' '\n' | wc -l)" -eq 5 ] || fail "gen --fields 5"
grep -q '\\N' <("$tool" dump "$dir/g.qvd") || fail "gen --nulls 0.3 wrote no null"

# usage
"$tool" >/dev/null 2>&1
[ $? -eq 2 ] || fail "no arguments: exit code not 2"
"$tool" frobnicate x >/dev/null 2>&1
[ $? -eq 2 ] || fail "unknown command: exit code not 2"

[ $fails -eq 0 ] && echo "all qvdtool checks passed"
exit $((fails > 0))
