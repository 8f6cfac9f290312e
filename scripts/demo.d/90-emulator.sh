#!/usr/bin/env bash
# The printer emulator on the default printer's port: a status request, a
# setting read back, a small raster job, and the label image it printed.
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
for _ in $(seq 50); do
  [ -f "$state/labels/label-000001.png" ] && break
  sleep 0.1
done
kill -TERM $pid; wait $pid || true
trap - EXIT

"$BIN/tessel-printer" show --port "$port" --state "$state" | sed -n '1,2p;/printed/p'
echo "label image: $state/labels/label-000001.png"
echo "label index: $state/labels/index.csv"
cut -d, -f1-9,18 "$state/labels/index.csv"
echo "emulator log: $OUT/emulator.log"
