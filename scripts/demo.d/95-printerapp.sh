#!/usr/bin/env bash
# The printer application as a user meets it: the emulator plays the printer
# on the default printer's port, tessel-printer-app serves IPP on loopback,
# ipptool prints the sample label (PNG) and a private cupsd with an
# IPP Everywhere queue prints a two-page PDF twice; the label images show
# what came out.
set -euo pipefail
port=$("$BIN/tessel-root" show | sed -n 's/^printer "Halvard Tessel-730": port=\([^ ]*\) .*/\1/p')
[ -n "$port" ] || { echo "no default printer in $ROOT"; exit 1; }
work="$OUT/printerapp"
rm -rf "$work"; mkdir -p "$work"; chmod 755 "$work"
export TMPDIR="$work"
pids=()
cups_dirs=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  for d in "${cups_dirs[@]}"; do cp -r "$d/log" "$work/cups-log" 2>/dev/null || true; rm -rf "$d"; done
}
trap cleanup EXIT

"$BIN/tessel-printer" --port "$port" --state "$work/emulator" --idle 300 > "$work/emulator.log" &
pids+=($!)
for _ in $(seq 50); do grep -q "^$port=/" "$ROOT/ports.ini" 2>/dev/null && break; sleep 0.1; done

"$BIN/tessel-printer-app" server -o state-directory="$work/state" -o listen-hostname=127.0.0.1 \
  -o server-port=0 -o log-level=info -o log-file="$work/app.log" &
pids+=($!)
ipp_port=""
for _ in $(seq 100); do
  ipp_port=$(sed -n "s/.*connections on '127.0.0.1:\([0-9]*\)'.*/\1/p" "$work/app.log" 2>/dev/null | tail -1 || true)
  [ -n "$ipp_port" ] && break; sleep 0.1
done
[ -n "$ipp_port" ] || { echo "the printer application did not start"; cat "$work/app.log"; exit 1; }
# The printer, made over IPP (the sub-commands' socket is one per machine for root).
cat > "$work/create.test" <<TEST
{
 NAME "Add the printer on $port"
 OPERATION Create-Printer
 GROUP operation-attributes-tag
 ATTR charset attributes-charset utf-8
 ATTR language attributes-natural-language en
 ATTR uri system-uri \$uri
 ATTR name requesting-user-name demo
 ATTR keyword printer-service-type print
 ATTR keyword smi55357-driver tessel_730
 ATTR uri smi55357-device-uri tesselport:///$port
 GROUP printer-attributes-tag
 ATTR name printer-name Tessel-730
 STATUS successful-ok
}
TEST
ipptool -t "ipp://127.0.0.1:$ipp_port/ipp/system" "$work/create.test" | tail -1
uri="ipp://127.0.0.1:$ipp_port/ipp/print/Tessel-730"
echo "printer application: $uri (web interface http://127.0.0.1:$ipp_port/)"

wait_labels() {
  for _ in $(seq 300); do
    [ "$(find "$work/emulator/labels" -name '*.png' 2>/dev/null | wc -l)" -ge "$1" ] && return 0; sleep 0.1
  done
  return 1
}

# The sample label with ipptool, on the 62 mm x 100 mm labels.
cat > "$work/print.test" <<TEST
{
 NAME "Print the sample label"
 OPERATION Print-Job
 GROUP operation-attributes-tag
 ATTR charset attributes-charset utf-8
 ATTR language attributes-natural-language en
 ATTR uri printer-uri \$uri
 ATTR name requesting-user-name demo
 ATTR mimeMediaType document-format image/png
 GROUP job-attributes-tag
 ATTR keyword media om_p364-62mm-x-100mm_62x100mm
 FILE $SRC/driver/render/samples/sample-label.png
 STATUS successful-ok
}
TEST
ipptool -t "$uri" "$work/print.test" | tail -1
wait_labels 1 || echo "the PNG did not arrive"

# A two-page PDF, twice, through a private cupsd and an everywhere queue.
if [ -x /usr/sbin/cupsd ] && [ -x /usr/lib/cups/filter/rastertopwg ]; then
  # Filters run as an unprivileged user: the queue's folder is one they can reach.
  cups=$(mktemp -d /tmp/tessel-cups.XXXXXX)
  cups_dirs+=("$cups")
  mkdir -p "$cups"/{spool,tmp,cache,state,log,ppd}
  chmod 755 "$cups" "$cups"/{cache,state,log,ppd}; chmod 1777 "$cups/spool" "$cups/tmp"
  printf 'Listen %s/cups.sock\nLogLevel info\nWebInterface No\n<Location />\n Order allow,deny\n Allow all\n</Location>\n' "$cups" > "$cups/cupsd.conf"
  printf 'ServerRoot %s\nRequestRoot %s/spool\nTempDir %s/tmp\nCacheDir %s/cache\nStateDir %s/state\nAccessLog %s/log/access_log\nErrorLog %s/log/error_log\nPageLog %s/log/page_log\nPrintcap %s/printcap\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSandboxing Relaxed\n' \
    "$cups" "$cups" "$cups" "$cups" "$cups" "$cups" "$cups" "$cups" "$cups" > "$cups/cups-files.conf"
  /usr/sbin/cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" &
  pids+=($!)
  export CUPS_SERVER="$cups/cups.sock"
  for _ in $(seq 50); do [ -S "$CUPS_SERVER" ] && break; sleep 0.1; done
  /usr/sbin/lpadmin -p labels -E -v "$uri" -m everywhere
  # Two pages of 62 mm x 29 mm, each with a shape of its own.
  pdf="$work/two-pages.pdf"
  objs=("<< /Type /Catalog /Pages 2 0 R >>" "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>")
  for content in "0 g 10 10 60 50 re f" "0 g 80 20 80 40 re f 0.5 g 20 65 100 10 re f"; do
    objs+=("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 175.75 82.2] /Contents $(( ${#objs[@]} + 2 )) 0 R >>")
    objs+=("<< /Length ${#content} >>
stream
$content
endstream")
  done
  body="%PDF-1.4"$'\n'; offsets=()
  for i in "${!objs[@]}"; do offsets+=("${#body}"); body+="$((i + 1)) 0 obj"$'\n'"${objs[$i]}"$'\n'"endobj"$'\n'; done
  xref=${#body}
  { printf '%s' "$body"; printf 'xref\n0 %d\n0000000000 65535 f \n' $(( ${#objs[@]} + 1 ))
    for o in "${offsets[@]}"; do printf '%010d 00000 n \n' "$o"; done
    printf 'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' $(( ${#objs[@]} + 1 )) "$xref"; } > "$pdf"
  chmod 644 "$pdf"
  lp -d labels -n 2 -o media=om_p363-62mm-x-29mm_62x29mm "$pdf"
  wait_labels 5 || echo "the PDF did not arrive ($(find "$work/emulator/labels" -name '*.png' | wc -l) labels)"
else
  echo "cupsd or the driverless filters are missing: the CUPS queue is left out"
fi

echo "label images:"; find "$work/emulator/labels" -name '*.png' | sort
echo "printer application log: $work/app.log"
