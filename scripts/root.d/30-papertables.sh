#!/usr/bin/env bash
# Paper tables of the embedded root: compiles and converts the presets of
# both models into the driver subfolder "3" (tables, paper data files such as
# lxt9265.bin, sources, the paper table library under all its names) and
# places the compiler and the converter beside them.
set -euo pipefail
dest="$ROOT/drivers/3"
mkdir -p "$dest"
bash "$SRC/outside/papertable/presets/build-tables.sh" "$BIN" "$dest" "$SRC/outside/papertable/presets"
rm -f "$dest"/*.log
for program in QMV73pc QMV74pc QMV73cv QMV74cv; do
  cp -fL "$BIN/$program" "$dest/$program"
done
