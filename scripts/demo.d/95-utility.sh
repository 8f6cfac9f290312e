#!/usr/bin/env bash
# The printer settings utility's command-line mode against the printer
# emulator on the default printer's port: it reads the printer's settings,
# applies two of them with a read-back, and the emulator shows what it holds.
set -euo pipefail
printer="Halvard Tessel-730"
utility="$ROOT/drivers/3/QMV73ut"
[ -x "$utility" ] || { echo "no settings utility in $ROOT/drivers/3"; exit 1; }
port=$("$BIN/tessel-root" show | sed -n "s/^printer \"$printer\": port=\([^ ]*\) .*/\1/p")
state="$OUT/utility-emulator"
rm -rf "$state"

"$BIN/tessel-printer" --port "$port" --state "$state" > "$OUT/utility-emulator.log" &
pid=$!
trap 'kill -TERM $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q "^$port=/" "$ROOT/ports.ini" 2>/dev/null && break
  sleep 0.1
done

echo "settings of \"$printer\" as the utility reads them (KEY=list index):"
"$utility" --printer "$printer" --read 2>&1
echo "applying Density=7 (+2) and Clear=0, read back:"
"$utility" --printer "$printer" --apply Density=7 Clear=0 2>&1
echo "what the printer now holds:"
"$BIN/tessel-printer" show --port "$port" --state "$state" | sed -n '1,14p'
