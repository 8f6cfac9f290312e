#!/usr/bin/env bash
# The paper size tool without its dialogs: adds a user paper through the real
# build (source, compiler, converter, copies into the driver folder), shows
# that the driver's compiled table now holds it, exports the list and deletes
# the paper again through the same build.
set -euo pipefail
tool="$ROOT/drivers/3/QMV73ps"
printer="Halvard Tessel-730"
out="$OUT/sizetool"; mkdir -p "$out"

records() {
  [ -x "$BIN/tessel-devmode" ] || return 0
  echo "   the driver reads: $("$BIN/tessel-devmode" --printer "$printer" | grep '^paperTable.records=')"
}
records
echo "-- add a die-cut label 40 x 25 mm with a 3 mm gap"
"$tool" "$printer" /m --add "Demo label 40x25" --type label --width 40.0 --length 25.0 --gap 3.0 \
  --margin-width 1.0 --margin-length 1.0
records
echo "-- a label of 20 mm with a 3 mm gap is refused"
"$tool" "$printer" /m --add "Too short" --type label --width 50.0 --length 20.0 --gap 3.0 || true
echo "-- the list in inches"
"$tool" "$printer" i --list | tail -4
echo "-- the driver's compiled table ($ROOT/drivers/3/QMV73ed.qld)"
if [ -x "$BIN/qldump" ]; then
  "$BIN/qldump" "$ROOT/drivers/3/QMV73ed.qld" | grep -A2 '"Demo label 40x25"' || echo "not in the table!"
fi
echo "-- its paper command file (header and printer data) in $out"
"$tool" "$printer" --save-command "Demo label 40x25" "$out/demo-label.bin"
od -A d -t x1 -N 16 "$out/demo-label.bin"
echo "-- export to $out"
"$tool" "$printer" --yes --export "$out"
ls "$out"
echo "-- delete it again, then import the exported list (it comes back)"
"$tool" "$printer" --yes --delete "Demo label 40x25"
"$tool" "$printer" --yes --import "$out/QMV73ed.txt"
"$tool" "$printer" --list | tail -1
