#!/usr/bin/env bash
# Compiles and converts the preset paper tables of both models into one
# driver subfolder "3":  build-tables.sh BIN OUT PRESETS
#   P + "ad.qld"  the preset papers          lxt<model><series>a.bin  their paper data
#   P + "ed.qld"  presets + user papers      lxt<model><series>.bin   the user papers' paper data
# and places the sources and the paper table library under its names there.
set -euo pipefail
bin=${1:?bin folder}; out=${2:?output folder}; presets=${3:?preset folder}
mkdir -p "$out"
for p in QMV73 QMV74; do
  cp "$presets/${p}ad.txt" "$presets/${p}ed.txt" "$out/"
  chmod u+w "$out/${p}ad.txt" "$out/${p}ed.txt"
  # The data file name: the last two characters of byModelCode, then of bySeriesCode.
  model=$(tr -d '\r' < "$out/${p}ed.txt" | sed -n 's/^byModelCode=.*\(..\)$/\1/p' | head -1)
  series=$(tr -d '\r' < "$out/${p}ed.txt" | sed -n 's/^bySeriesCode=.*\(..\)$/\1/p' | head -1)
  "$bin/${p}pc" /S "/L=$out/${p}ad.log" "$out/${p}ad.txt" "$out/${p}ad.qld"
  "$bin/${p}pc" /S "/L=$out/${p}ed.log" "/P=$out/${p}ad.txt" "$out/${p}ed.txt" "$out/${p}ed.qld"
  "$bin/${p}cv" "$out/${p}ad.qld" "$out/lxt${model}${series}a.bin" "${p}i3.dll"
  "$bin/${p}cv" "$out/${p}ed.qld" "$out/lxt${model}${series}.bin" "${p}i3.dll"
done
for name in QMV73i6 QMV74i3 QMV73i3 QMV74i6; do
  cp -fL "$bin/$name.so" "$out/$name.so"
done
