#!/usr/bin/env bash
# The capabilities library QMV74F lives beside the paper table library in the
# driver subfolder 3.
set -euo pipefail
mkdir -p "$ROOT/drivers/3"
cp "$BIN/QMV74F.so" "$ROOT/drivers/3/QMV74F.so"
