#!/usr/bin/env bash
# The compiler, the converter and qldump as programs: command lines, exit
# codes, the log, and no output left behind on failure.
set -u
bin=${1:?bin folder}; presets=${2:?preset folder}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset TESSEL_ROOT

cp "$presets/QMV73ed.txt" "$work/QMV73ed.txt"
# A user paper with a width that is not a number, over a stale output.
mkdir -p "$work/bad"
tr -d '\r' < "$presets/QMV73ad.txt" | sed -n '1,/^\[Paper01\]/p' | sed '$d' \
  | sed 's/^nPaperWidth=.*/nPaperWidth=12x/; s/$/\r/' > "$work/bad/QMV73ed.txt"
echo stale > "$work/bad/out.qld"
"$bin/QMV73pc" /S "/L=$work/log.txt" "/P=$presets/QMV73ad.txt" "$work/bad/QMV73ed.txt" "$work/bad/out.qld"
[ $? -eq 1 ] || fail "a bad source must exit 1"
[ -e "$work/bad/out.qld" ] && fail "a failed compile leaves no output"
grep -q '\[Paper00\] nPaperWidth: "12x" is not a number' "$work/log.txt" || fail "the log names section and key: $(cat "$work/log.txt")"

"$bin/QMV73pc" /X "$work/a" "$work/b" 2>/dev/null; [ $? -eq 2 ] || fail "an unknown switch exits 2"
"$bin/QMV73pc" /S "$work/QMV73ed.txt" 2>/dev/null; [ $? -eq 2 ] || fail "a missing argument exits 2"

# The initial user file merges the presets found beside the program... or named with /P.
"$bin/QMV73pc" /S "/L=$work/log.txt" "/P=$presets/QMV73ad.txt" "$work/QMV73ed.txt" "$work/QMV73ed.qld" || fail "compile"
grep -q 'compiled 17 paper(s), 17 of them presets' "$work/log.txt" || fail "log summary: $(cat "$work/log.txt")"

# Without /P, a source named QMV73ed.txt merges the QMV73ad.txt found beside the program.
mkdir -p "$work/tool" "$work/tmp"
cp -L "$bin/QMV73pc" "$work/tool/QMV73pc"; cp "$presets/QMV73ad.txt" "$work/tool/"
cp "$presets/QMV73ed.txt" "$work/tmp/QMV73ed.txt"
"$work/tool/QMV73pc" /S "/L=$work/log.txt" "$work/tmp/QMV73ed.txt" "$work/tmp/QMV73ed.qld" || fail "compile beside presets"
grep -q '17 of them presets' "$work/log.txt" || fail "presets beside the program: $(cat "$work/log.txt")"

# Converter: the library by file name only; the codes must match the table (0x65 'e', 0x92).
"$bin/QMV73cv" "$work/QMV73ed.qld" "$work/lxt9265.bin" QMV73i3.dll e "$(printf '\x92')" || fail "convert"
cmp -s "$work/lxt9265.bin" <(printf '\x1b\x69\x55\x77\x00') || fail "the initial user file converts to no records"
echo stale > "$work/x.bin"
"$bin/QMV73cv" "$work/QMV73ed.qld" "$work/x.bin" QMV73i3.dll f 2>/dev/null && fail "a wrong series code must fail"
[ -e "$work/x.bin" ] && fail "a failed conversion leaves no output"
"$bin/QMV73cv" "$work/QMV73ed.qld" "$work/x.bin" ../QMV73i3.dll 2>/dev/null && fail "a library path must be refused"
"$bin/QMV73cv" "$work/missing.qld" "$work/x.bin" QMV73i3.dll 2>/dev/null && fail "a missing table must fail"

# Through a system root: the library from the root's driver subfolder, a bare table name found there
# without regard to case.
mkdir -p "$work/root/drivers/3" "$work/elsewhere"
cp -L "$bin/QMV73cv" "$work/elsewhere/"; cp -L "$bin/QMV73i3.so" "$bin/3/QMV73ad.qld" "$work/root/drivers/3/"
(cd "$work" && TESSEL_ROOT="$work/root" "$work/elsewhere/QMV73cv" QMV73AD.QLD "$work/a.bin" QMV73i3.dll) \
  || fail "convert through the system root"
cmp -s "$work/a.bin" "$bin/3/lxt9265a.bin" || fail "the preset data file differs"

# qldump shows both kinds of file.
"$bin/qldump" "$bin/3/QMV73ad.qld" | grep -q '366 "102mm x 152mm"' || fail "qldump of a table"
"$bin/qldump" "$bin/3/lxt9265a.bin" | grep -q 'paper data file: 17 records' || fail "qldump of a data file"
"$bin/qldump" "$presets/QMV73ad.txt" >/dev/null 2>&1 && fail "qldump refuses other files"
echo "programs: all checks passed"
