#!/usr/bin/env bash
# The driver's settings for the default printer: the device mode as device
# enable builds it, the selected paper and the page geometry; then the same
# with an application's device mode asking for 62 mm roll paper, 80 mm long,
# in portrait.
set -euo pipefail
sub="$ROOT/drivers/3"
# The preset tables of the build stand in when no module installed any.
for f in QMV73i6.so QMV73ed.qld; do
  [ -e "$sub/$f" ] || cp "$BIN/3/$f" "$sub/$f"
done
out="$OUT/devmode"; mkdir -p "$out"
"$BIN/tessel-devmode" --out "$out/default.bin" > "$out/default.txt"
grep -E '^(printer|dmPaperSize|dmPaperWidth|dmPaperLength|dmOrientation|Feed|entry\.name|surface\.(width|height)|PrintTimeOut)=' "$out/default.txt"

# An application's device mode: the default one, with paper size 256 (a
# user-defined size) 620 x 800 tenths of a millimetre and portrait set.
cp "$out/default.bin" "$out/app-62mm.bin"
put() { printf "$2" | dd of="$out/app-62mm.bin" bs=1 seek="$1" conv=notrunc status=none; }
put 72 '\x0f\x00\x00\x00'                  # dmFields: orientation, paper size, length, width
put 76 '\x01\x00\x00\x01\x20\x03\x6c\x02'  # portrait, 256, 800, 620
echo "-- with an application's device mode (62 mm x 80 mm, portrait):"
"$BIN/tessel-devmode" --in "$out/app-62mm.bin" --out "$out/app-62mm-merged.bin" > "$out/app-62mm.txt"
grep -E '^(dmPaperSize|dmPaperLength|dmOrientation|entry\.name|surface\.(width|height))=' "$out/app-62mm.txt"
echo "(all fields: $out/*.txt; device modes: $out/*.bin)"
