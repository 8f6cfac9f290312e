#!/usr/bin/env bash
# Template conversion library: the host program loads qmcn9265, converts the
# sample label (texts, a numbering field, a barcode, a QR code, a logo) and a
# bitmap, a database and a message template into LX3 files, packages the
# label and the logo for transfer, shows them with lx3dump, and shows an error report.
set -euo pipefail
out="$OUT/tmplconv"
mkdir -p "$out"
cp "$SRC"/tmplconv/samples/* "$out/"
root="$ROOT"
if ! ls "$ROOT"/drivers/3 2>/dev/null | grep -qi '^lxt9265a\?\.bin$'; then
  # No printer paper data installed: a demo root with one paper (ID 259,
  # 62 mm wide, printable band 400 dots).
  root="$out/root"
  "$BIN/tessel-root" --root "$root" init --codepage 1252 --measurement metric --decimal . >/dev/null
  mkdir -p "$root/drivers/3"
  {
    printf 'JJJJ\x1b\x69\x55\x77\x01\x00'
    printf '\x00\x00\x6c\x02\x00\x00\x00\x90\x01\x2b\x13'
    head -c 9 /dev/zero
    printf '\x03\x01'
    head -c 104 /dev/zero
  } > "$root/drivers/3/LXt9265.bin"
  echo "(no printer paper data in the system root: using $root)"
fi
"$BIN/tmplconv" --root "$root" tmf2lx3 "$out/label.tmf" "$out/label.lx3"
"$BIN/lx3dump" "$out/label.lx3" > "$out/label.txt"
head -n 12 "$out/label.txt"
echo "  ... (full dump in $out/label.txt)"
"$BIN/tmplconv" --root "$root" bmp2lx3 "$out/logo.bmp" "$out/logo.lx3"
"$BIN/lx3dump" "$out/logo.lx3" | tail -n 1
sed 's/^PrinterID=9265/PrinterID=1234/' "$out/label.tmf" > "$out/other-printer.tmf"
"$BIN/tmplconv" --root "$root" tmf2lx3 "$out/other-printer.tmf" "$out/other.lx3" 2>&1 || true
"$BIN/tmplconv" --root "$root" csv2lx3 "$out/customers.csv" "$out/customers.lx3"
"$BIN/tmplconv" --root "$root" mgt2lx3 "$out/messages.mgt" "$out/messages.lx3"
# A transfer package: the template converted and wrapped in one step.
"$BIN/tmplconv" --root "$root" tmf2pkf "$out/label.tmf" "$out/label.pkf"
"$BIN/tmplconv" --root "$root" lx32pkf "$out/logo.lx3" "$out/logo.pkf"
echo "package sizes: label.pkf $(stat -c %s "$out/label.pkf") bytes, logo.pkf $(stat -c %s "$out/logo.pkf") bytes"
echo "LX3 files and dumps are in $out"
