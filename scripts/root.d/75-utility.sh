#!/usr/bin/env bash
# Installs the printer settings utility into the driver folder "3" of the
# system root: the program QMV73ut beside its resource library QMV73ut.so
# and its base configuration file QMV73ut.ini (kept when one is there).
set -euo pipefail
dest="$ROOT/drivers/3"
mkdir -p "$dest"
cp -f "$BIN/QMV73ut" "$dest/QMV73ut"
cp -f "$BIN/QMV73ut.so" "$dest/QMV73ut.so"
[ -e "$dest/QMV73ut.ini" ] || cp -f "$BIN/QMV73ut.ini" "$dest/QMV73ut.ini"
