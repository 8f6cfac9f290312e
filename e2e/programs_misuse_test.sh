#!/usr/bin/env bash
# What careless command lines do to the file programs: an input named as its
# own output is refused and kept, a missing folder or input is named, a
# damaged file or a picture that cannot be written ends with a non-zero
# status and a message on standard error.
set -u
bin=$(cd "${1:?bin folder}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export TESSEL_ROOT="$work/root"
status=0

# run NAME STATUS PATTERN COMMAND...: the command ends with STATUS and its
# standard error contains PATTERN (none when PATTERN is empty).
run() {
  local name=$1 want=$2 pattern=$3
  shift 3
  "$@" >out.txt 2>err.txt </dev/null
  local rc=$?
  if [ "$rc" -ne "$want" ]; then
    echo "FAIL $name: exit status $rc, not $want; standard error: $(head -c 300 err.txt)"
    status=1
  elif [ -n "$pattern" ] && ! grep -q -- "$pattern" err.txt; then
    echo "FAIL $name: no \"$pattern\" on standard error: $(head -c 300 err.txt)"
    status=1
  fi
}
# kept NAME FILE COPY: FILE still equals COPY.
kept() {
  cmp -s "$2" "$3" || { echo "FAIL $1: $2 was changed"; status=1; }
}

printf 'P5\n2 2\n255\n\0\377\377\0' >page.pgm
cp page.pgm page.orig
printf 'id,name\r\n1,"Ann, Bee"\r\n2,Cid\r\n' >data.csv
cp data.csv data.orig
# One label of two black lines, as a port receives it.
{
  printf '\x1b\x40\x1b\x69\x61\x01\x1b\x69\x7a\x8e\x0b\x66\x0c\x02\x00\x00\x00\x00\x00'
  printf '\x1b\x69\x4d\x00\x1b\x69\x64\x00\x00\x4d\x02\x67\x00\x02\x99\xff\x67\x00\x02\x99\xff\x1a'
} >port.prn

run "render: the page as output" 2 "both a page and the output" \
  "$bin/tessel-render" --printer P -o ./page.pgm page.pgm
kept "render: the page as output" page.pgm page.orig
run "render: a wrong value is named" 2 "^tessel-render: --copies" \
  "$bin/tessel-render" --printer P --copies 0 -o out.prn page.pgm

run "tmplconv: a code page that is no number" 2 "^tmplconv: --codepage" \
  "$bin/tmplconv" --codepage 1252x csv2lx3 data.csv data.lx3
run "tmplconv: the input as output" 1 "both the input and the output" \
  "$bin/tmplconv" csv2lx3 data.csv data.csv
kept "tmplconv: the input as output" data.csv data.orig
run "tmplconv: a missing output folder" 1 "does not exist" \
  "$bin/tmplconv" csv2lx3 data.csv no-folder/data.lx3
run "tmplconv: a missing template" 1 "the input file does not exist" \
  "$bin/tmplconv" tmf2lx3 missing.tmf label.lx3

run "tmplconv: a database" 0 "" "$bin/tmplconv" csv2lx3 data.csv data.lx3
run "lx3dump: a sound file" 0 "" "$bin/lx3dump" data.lx3
head -c -1 data.lx3 >short.lx3
run "lx3dump: a file one byte short" 1 "damaged" "$bin/lx3dump" short.lx3
{ head -c 200 data.lx3; printf 'Z'; tail -c +202 data.lx3; } >changed.lx3
run "lx3dump: a changed byte" 1 "damaged" "$bin/lx3dump" changed.lx3

run "tessel-print: labels decoded" 0 "" "$bin/tessel-print" --decode port.prn --png label
run "tessel-print: a picture that cannot be written" 1 "cannot write the label pictures" \
  "$bin/tessel-print" --decode port.prn --png no-folder/label
run "tessel-print: one port file to decode" 2 "one argument too many" \
  "$bin/tessel-print" --decode port.prn page.pgm
run "devcaps: a wrong value is named" 2 "^devcaps: --dpi" "$bin/devcaps" --root root 257 --dpi 0
exit $status
