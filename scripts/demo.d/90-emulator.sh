#!/usr/bin/env bash
# The printer emulator on the default printer's port: a status request, a
# setting read back, a small raster job and the sample label (when the render
# step made its stream), then the sample page printed end to end through
# tessel-print, the driver and the spooler with the print log switched on,
# and the label images it printed with the print log's CSV line.
set -euo pipefail
printer="Halvard Tessel-730"
port=$("$BIN/tessel-root" show | sed -n "s/^printer \"$printer\": port=\([^ ]*\) .*/\1/p")
[ -n "$port" ] || { echo "no printer \"$printer\" in $ROOT"; exit 1; }
state="$OUT/emulator"
rm -rf "$state"

"$BIN/tessel-printer" --port "$port" --state "$state" > "$OUT/emulator.log" &
pid=$!
trap 'kill -TERM $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q "^$port=/" "$ROOT/ports.ini" 2>/dev/null && break
  sleep 0.1
done
echo "printer emulator on $port: $(sed -n "s/^$port=//p" "$ROOT/ports.ini")"

echo -n "status block: "
"$BIN/tessel-port" --port "$port" --hex "1B 40 1B 69 53" --reply 32
"$BIN/tessel-port" --port "$port" --hex "1B 69 61 01  1B 69 58 65 32 01 00 7E  1B 69 61 FF"
echo -n "density read back (3 bytes, value last): "
"$BIN/tessel-port" --port "$port" --hex "1B 69 58 65 31 01 00" --reply 3

# A die-cut label of 96 lines: a frame and diagonal bands, run-length coded.
job="$OUT/emulator-job.bin"
{
  printf '\x1b\x40\x1b\x69\x61\x01'
  printf '\x1b\x69\x7a\x8e\x0b\x66\x0c\x60\x00\x00\x00\x00\x00'
  printf '\x1b\x69\x4d\x00\x1b\x69\x64\x00\x00\x4d\x02'
  for y in $(seq 0 95); do
    if [ "$y" -lt 4 ] || [ "$y" -gt 91 ]; then
      printf '\x67\x00\x02\x99\xff'                      # a full line
    else
      band=$(( (y / 8) % 4 ))
      # literal first byte, a run of 102 bytes, literal last byte
      printf '\x67\x00\x06\x00\xf0\x9b'
      case $band in 0) printf '\x00';; 1) printf '\x0f';; 2) printf '\xf0';; 3) printf '\xff';; esac
      printf '\x00\x0f'
    fi
  done
  printf '\x1a'
} > "$job"
"$BIN/tessel-port" --port "$port" --file "$job"
labels=1
# The sample label as the render step made it for the spooler path.
sample="$OUT/sample-label.prn"
if [ -f "$sample" ]; then
  "$BIN/tessel-port" --port "$port" --timeout 5000 --file "$sample"
  labels=2
fi
sample_label=$(printf '%s/labels/label-%06d.png' "$state" "$labels")
wait_label() {
  for _ in $(seq 100); do
    [ -f "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
wait_label "$(printf '%s/labels/label-%06d.png' "$state" "$labels")" || true

# The sample page (made by the print step) end to end: tessel-print, the
# driver, the language monitor and the spooler's delivery to this port, with
# the driver's print log on for this one job.
page="$OUT/print/sample-page.pgm"
log="$OUT/print-log"
defaults="$ROOT/drivers/3/beQMV73.dat"
if [ -f "$page" ] && [ ! -e "$defaults" ]; then
  rm -rf "$log"
  printf '[Default Setting]\r\nLog_SaveDir=%s\r\nLog_SaveImage=1\r\n' "$log" > "$defaults"
  printed=0
  "$BIN/tessel-print" --root "$ROOT" --printer "$printer" --doc "Sample page" "$page" && printed=1
  rm -f "$defaults"
  if [ "$printed" = 1 ]; then
    labels=$((labels + 1))
    wait_label "$(printf '%s/labels/label-%06d.png' "$state" "$labels")" || echo "the printed page did not arrive"
  fi
fi
last=$(printf '%s/labels/label-%06d.png' "$state" "$labels")
kill -TERM $pid; wait $pid || true
trap - EXIT

"$BIN/tessel-printer" show --port "$port" --state "$state" | sed -n '1,2p;/printed/p'
echo "label images: $state/labels/label-000001.png ... $last"
if [ -f "$sample" ]; then
  if cmp -s "$sample_label" "$OUT/sample-label-0001.png"; then
    echo "the sample label printed by the emulator ($sample_label) equals the render step's decoded label"
  else
    echo "the sample label printed by the emulator ($sample_label) differs from the render step's decoded label"
  fi
fi
echo "label index: $state/labels/index.csv"
cut -d, -f1-9,18 "$state/labels/index.csv"
echo "emulator log: $OUT/emulator.log"
if [ -d "$log" ]; then
  echo "the sample page as the printer printed it: $last"
  echo "print log: $(find "$log" -name '*.csv' | head -1)"
  find "$log" -name '*.csv' -exec tail -n 1 {} \; | tr -d '\r'
  echo "print log label images: $(find "$log" -name '*.bmp' | sort | tr '\n' ' ')"
fi
