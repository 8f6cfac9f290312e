#!/usr/bin/env bash
# Installs the paper size tool into the driver folder "3" of the system root:
# the program as QMV73ps beside its resource library QMV73ct.so. The paper
# lists, the compiler, the converter and the paper table library come from
# the paper table module; any of them still missing is taken from the build.
set -euo pipefail
dest="$ROOT/drivers/3"
mkdir -p "$dest"
cp -f "$BIN/sizetool" "$dest/QMV73ps"
cp -f "$BIN/QMV73ct.so" "$dest/QMV73ct.so"
for f in QMV73pc QMV73cv QMV73i3.so; do
  [ -e "$dest/$f" ] || cp -fL "$BIN/$f" "$dest/$f"
done
for f in QMV73ad.txt QMV73ed.txt QMV73ed.qld lxt9265.bin; do
  [ -e "$dest/$f" ] || cp -f "$BIN/3/$f" "$dest/$f"
done
