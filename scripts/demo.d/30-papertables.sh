#!/usr/bin/env bash
# The default model's paper table, read back with qldump (full dumps in $OUT).
set -euo pipefail
dir="$ROOT/drivers/3"
"$BIN/qldump" "$dir/QMV73ed.qld" > "$OUT/QMV73ed.qld.txt"
"$BIN/qldump" "$dir/lxt9265a.bin" > "$OUT/lxt9265a.bin.txt"
head -3 "$OUT/QMV73ed.qld.txt"
grep -A4 '^\[13\]' "$OUT/QMV73ed.qld.txt"
echo "full dumps: $OUT/QMV73ed.qld.txt, $OUT/lxt9265a.bin.txt"
