#!/usr/bin/env bash
# The system end to end on the embedded default: builds the embedded system
# root, shows it, then runs each module's demo step (scripts/demo.d/*.sh, in
# name order, with BIN, ROOT, SRC and OUT set). Outputs go to BUILD/demo-out.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
bash "$(dirname "$0")/make-embedded-root.sh" "$build"
export SRC=$(cd "$(dirname "$0")/.." && pwd)
export BIN="$build/bin" ROOT="$build/root" OUT="$build/demo-out"
export TESSEL_ROOT="$ROOT"
rm -rf "$OUT"; mkdir -p "$OUT"
echo "== system root $ROOT"
"$BIN/tessel-root" show
for step in "$SRC"/scripts/demo.d/*.sh; do
  [ -e "$step" ] || continue
  echo "== $(basename "$step" .sh)"
  bash "$step"
done
echo "== outputs are in $OUT"
