#!/usr/bin/env bash
# The capabilities library answers capability 257 (the papers of the second
# model's preset table) through the caller tool.
set -uo pipefail
out="$OUT/devcaps-257.txt"
if "$BIN/devcaps" --root "$ROOT" 257 >"$out" 2>&1; then
  head -n 5 "$out"
  echo "... all $(grep -c '^paper ' "$out") papers in $out"
  "$BIN/devcaps" --root "$ROOT" 278 | tail -n 1
else
  cat "$out"
  echo "(capability 257 needs QMV74i3.so and QMV74ad.qld in $ROOT/drivers/3)"
fi
