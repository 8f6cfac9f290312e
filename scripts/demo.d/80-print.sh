#!/usr/bin/env bash
# Prints a sample page through the print system, the driver QMV73v and the
# language monitor to a printer whose port is a file, and decodes what the
# port received. Outputs: $OUT/print/.
set -euo pipefail
out="$OUT/print"
mkdir -p "$out"
printer="Halvard Tessel-730 (file port)"
"$BIN/tessel-root" --root "$ROOT" add-printer "$printer" --port USB009 \
  --driver "Halvard Tessel-730" --data-file QMV73ed.qld --attributes 0x800
"$BIN/tessel-root" --root "$ROOT" port-device USB009 "$out/usb009.prn"
"$BIN/tessel-root" --root "$ROOT" printer-data "$printer" LanguageMonitor sz:QMV73l.dll --key Spooler
rm -f "$out/usb009.prn"

# The sample page: 480 x 320 grey pixels, a frame, a black bar and a grey ramp.
page="$out/sample-page.pgm"
{
  printf 'P5\n480 320\n255\n'
  black=$(printf '\\000%.0s' $(seq 480)); white=$(printf '\\377%.0s' $(seq 480))
  framed=$(printf '\\000%.0s' $(seq 8))$(printf '\\377%.0s' $(seq 464))$(printf '\\000%.0s' $(seq 8))
  bar=$(printf '\\000%.0s' $(seq 8))$(printf '\\377%.0s' $(seq 40))$(printf '\\000%.0s' $(seq 384))$(printf '\\377%.0s' $(seq 40))$(printf '\\000%.0s' $(seq 8))
  ramp=$(printf '\\000%.0s' $(seq 8)); for v in $(seq 0 463); do ramp+=$(printf '\\%03o' $((v * 255 / 463))); done
  ramp+=$(printf '\\000%.0s' $(seq 8))
  for y in $(seq 0 319); do
    if [ "$y" -lt 8 ] || [ "$y" -ge 312 ]; then printf "$black"
    elif [ "$y" -ge 60 ] && [ "$y" -lt 140 ]; then printf "$bar"
    elif [ "$y" -ge 200 ] && [ "$y" -lt 280 ]; then printf "$ramp"
    else printf "$framed"; fi
  done
} > "$page"

"$BIN/tessel-print" --root "$ROOT" --printer "$printer" --doc "Sample page" --copies 2 "$page"
echo "port received $(stat -c %s "$out/usb009.prn") bytes: $out/usb009.prn"
"$BIN/tessel-print" --decode "$out/usb009.prn" --png "$out/label"
