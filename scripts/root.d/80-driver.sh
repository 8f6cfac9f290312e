#!/usr/bin/env bash
# The graphics driver QMV73v and its language monitor QMV73l in the driver
# subfolder "3"; the default printer delivers its jobs through the monitor.
set -euo pipefail
dest="$ROOT/drivers/3"
mkdir -p "$dest"
cp -f "$BIN/QMV73v.so" "$BIN/QMV73l.so" "$dest/"
"$BIN/tessel-root" --root "$ROOT" printer-data "Halvard Tessel-730" LanguageMonitor sz:QMV73l.dll --key Spooler
