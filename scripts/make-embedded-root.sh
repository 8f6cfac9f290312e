#!/usr/bin/env bash
# Creates the embedded system root of a build: one default printer
# "Halvard Tessel-730" on port USB001, then lets each module install its
# files (scripts/root.d/*.sh, in name order, with BIN, ROOT and SRC set).
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
export SRC=$(cd "$(dirname "$0")/.." && pwd)
export BIN="$build/bin"
export ROOT="$build/root"
rm -rf "$ROOT"
"$BIN/tessel-root" --root "$ROOT" init --codepage 1252 --measurement metric --decimal .
"$BIN/tessel-root" --root "$ROOT" add-printer "Halvard Tessel-730" --port USB001 \
  --driver "Halvard Tessel-730" --data-file QMV73ed.qld --attributes 0x800
for step in "$SRC"/scripts/root.d/*.sh; do
  [ -e "$step" ] || continue
  bash "$step"
done
