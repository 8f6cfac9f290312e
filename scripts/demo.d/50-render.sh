#!/usr/bin/env bash
# The sample label rendered as the driver renders it on the spooler path, and
# the stream read back as the printer reads it.
set -euo pipefail
printer="Halvard Tessel-730"
page="$SRC/driver/render/samples/sample-label.png"
"$BIN/tessel-render" --root "$ROOT" --printer "$printer" --orientation 1 -o "$OUT/sample-label.prn" "$page"
"$BIN/tessel-print" --decode "$OUT/sample-label.prn" --png "$OUT/sample-label"
echo "stream: $OUT/sample-label.prn; decoded label: $OUT/sample-label-0001.png"
