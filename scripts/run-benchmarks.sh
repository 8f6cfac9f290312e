#!/usr/bin/env bash
# Runs every benchmark of a build, then the speed figures side by side in one
# table: each raster case against the implementation kept as its reference,
# the database conversion against Python's csv module parsing the same file,
# and the whole tessel-render and tessel-print processes for 1 and 100 pages
# (CPU time of user and system, so that a busy machine changes them little).
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for b in "$build"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  if [ "$(basename "$b")" = bench_raster ]; then
    "$b" --benchmark_counters_tabular=true --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
      --benchmark_out="$work/raster.json" --benchmark_out_format=json
  elif [ "$(basename "$b")" = bench_csv_database ]; then
    "$b" --benchmark_counters_tabular=true --benchmark_out="$work/csv.json" --benchmark_out_format=json
  else
    "$b" --benchmark_counters_tabular=true
  fi
done

# The files of the process measurements and the table are made by python3.
if ! command -v python3 >/dev/null; then
  echo "python3 not found: the side-by-side table of whole processes is left out"
  exit 0
fi

# getrusage of a finished child: "CPU-seconds peak-KiB" (user + system time,
# to the microsecond, and the child's peak resident set).
rusage() {
  python3 - "$@" <<'EOF'
import os, subprocess, sys, tempfile
with tempfile.TemporaryFile() as err:
    child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=err)
    _, status, usage = os.wait4(child.pid, 0)  # this child's own figures
    if os.waitstatus_to_exitcode(status) != 0:
        err.seek(0)
        lines = err.read().decode(errors="replace").strip().splitlines()
        sys.stderr.write(lines[-1] if lines else f"exit status {os.waitstatus_to_exitcode(status)}")
        sys.exit(1)
print(f"{usage.ru_utime + usage.ru_stime:.4f} {usage.ru_maxrss}")
EOF
}

# CPU seconds of a command, the best of five runs (other work on the
# machine only ever adds to them).
cpu() {
  local best=""
  for _ in 1 2 3 4 5; do
    local t
    t=$(rusage "$@" 2>"$work/stderr") || { echo "failed: ${*:1:6} ...: $(cat "$work/stderr")" >&2; return 1; }
    t=${t%% *}
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a < b)}'; then best=$t; fi
  done
  echo "$best"
}

# The 65000 x 10 database of the benchmark (12.4 MB, as bench_csv_database
# writes it), and Python's csv module reading it.
python3 - "$work/db.csv" <<'EOF'
import sys
with open(sys.argv[1], 'w', newline='') as f:
    f.write("Code,Name,City,Street,Zip,Phone,Price,Stock,Note,Date\r\n")
    for r in range(1, 65000):
        f.write(f'C{r:06d},Customer number {r} of the northern region,"Oslo, Norway",'
                f'Main street {r % 300} building {r % 17},{10000 + r % 9000},+47 555 {r:07d},'
                f'{r % 1000}.{r % 100},{r % 77},"said ""fine"" about order {r}, delivered on time",'
                f'2026-12-{1 + r % 28}\r\n')
EOF
python_csv=$(python3 - "$work/db.csv" <<'EOF'
import csv, sys, time
best = None
for _ in range(5):  # the best of five, as for the processes
    start = time.process_time()
    with open(sys.argv[1], newline='') as f:
        rows = sum(1 for _ in csv.reader(f))
    took = time.process_time() - start
    best = took if best is None or took < best else best
print(f"{best:.3f}")
EOF
)
empty_process=$(cpu "$build/bin/tmplconv" --help || true)
tmplconv_process=$(cpu "$build/bin/tmplconv" csv2lx3 "$work/db.csv" "$work/db.lx3" || true)
{ rusage "$build/bin/tmplconv" csv2lx3 "$work/db.csv" "$work/db.lx3" || echo "0 0"; } | awk '{print $2}' > "$work/rss"
db_bytes=$(stat -c %s "$work/db.csv")

# Whole processes: a 832 x 1218 grey label page, 1 and 100 of them.
# A root of its own with the default printer, its paper tables and the
# driver: only what rendering and printing need.
root="$work/root"
(
  export SRC="$src" BIN="$build/bin" ROOT="$root"
  "$BIN/tessel-root" --root "$ROOT" init --codepage 1252 --measurement metric --decimal .
  "$BIN/tessel-root" --root "$ROOT" add-printer "Halvard Tessel-730" --port USB001 \
    --driver "Halvard Tessel-730" --data-file QMV73ed.qld --attributes 0x800
  bash "$SRC/scripts/root.d/30-papertables.sh"
  bash "$SRC/scripts/root.d/80-driver.sh"
) >/dev/null 2>&1 || echo "the benchmark's system root is incomplete" >&2
python3 - "$work/page.pgm" <<'EOF'
import math, sys
w, h = 832, 1218
rows = bytearray()
for y in range(h):
    for x in range(w):
        v = 255
        if 40 <= y < 500 and 40 <= x < 792:
            v = int(127 + 120 * math.sin(x / 37.0) * math.cos(y / 53.0))
        elif 560 <= y < 760 and 80 <= x < 752:
            v = 0 if (x // 6) * 7919 % 3 == 0 else 255
        rows.append(v)
with open(sys.argv[1], 'wb') as f:
    f.write(b"P5\n%d %d\n255\n" % (w, h) + bytes(rows))
EOF
pages100=()
for _ in $(seq 100); do pages100+=("$work/page.pgm"); done
# (time runs programs, not shell functions: the commands are spelt out.)
render=("$build/bin/tessel-render" --root "$root" --printer "Halvard Tessel-730" --orientation 1 -o "$work/out.prn")
render1=$(cpu "${render[@]}" "$work/page.pgm" || true)
render100=$(cpu "${render[@]}" "${pages100[@]}" || true)
print1="" print100=""
if [ -x "$build/bin/tessel-print" ]; then
  printer="Halvard Tessel-730 (bench)"
  "$build/bin/tessel-root" --root "$root" add-printer "$printer" --port USB019 --driver "Halvard Tessel-730" \
    --data-file QMV73ed.qld --attributes 0x800 >/dev/null 2>&1 || true
  "$build/bin/tessel-root" --root "$root" port-device USB019 "$work/usb019.prn" >/dev/null 2>&1 || true
  print=("$build/bin/tessel-print" --root "$root" --printer "$printer")
  print1=$(cpu "${print[@]}" "$work/page.pgm" || true)
  print100=$(cpu "${print[@]}" "${pages100[@]}" || true)
fi

echo
echo "== speed side by side (CPU time)"
[ -f "$work/csv.json" ] || echo '{"benchmarks": []}' > "$work/csv.json"
[ -f "$work/raster.json" ] || echo '{"benchmarks": []}' > "$work/raster.json"
python3 - "$work/raster.json" "$work/csv.json" "$python_csv" "$empty_process" "$tmplconv_process" "$(cat "$work/rss")" "$db_bytes" \
  "$render1" "$render100" "$print1" "$print100" <<'EOF'
import json, sys
raster, csvjson, python_csv, empty, tmplconv, rss_kb, db_bytes, r1, r100, p1, p100 = sys.argv[1:]
def f(v):
    try:
        return float(v)
    except ValueError:
        return None
# "(target ...: met / NOT met)" after a figure that has one; smaller is better.
def verdict(value, target):
    if value is None or target is None:
        return ""
    return "  (target %s: %s)" % (target[0], "met" if value <= target[1] else "NOT met")
medians = {}
for b in json.load(open(raster))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        medians[b["run_name"]] = b["cpu_time"]
print(f"{'per label, 832 x 1218 grey (CPU, median)':44} {'now ms':>8} {'reference ms':>13} {'speed-up':>9}")
targets = {"BM_LabelWithDiffusion": ("<= 2 ms", 2.0), "BM_LabelWithoutDiffusion": ("<= 0.4 ms", 0.4)}
for name in ("BM_LabelWithDiffusion", "BM_LabelWithoutDiffusion", "BM_LandscapeLabelWithDiffusion",
             "BM_LandscapeLabelWithoutDiffusion"):
    now, before = medians.get(name), medians.get(name + "Reference")
    if now and before:
        print(f"{name[3:]:44} {now:8.3f} {before:13.3f} {before / now:8.2f}x" + verdict(now, targets.get(name)))
csv_cpu = {b["run_name"].split("/")[0]: b["cpu_time"] for b in json.load(open(csvjson))["benchmarks"]}
now, before = csv_cpu.get("BM_CsvDatabase"), csv_cpu.get("BM_CsvDatabaseReference")
if now and before:
    print(f"{'database 65000 x 10, in process':44} {now:8.3f} {before:13.3f} {before / now:8.2f}x")
print()
py, tc, base = f(python_csv), f(tmplconv), f(empty) or 0.0
rss = int(rss_kb) * 1024 / int(db_bytes) if int(rss_kb) else None
if tc:
    print(f"database 65000 x 10 ({int(db_bytes) / 1e6:.1f} MB): tmplconv csv2lx3 process {tc:.3f} s CPU "
          f"(start-up {base:.3f} s){verdict(tc, ('< 0.15 s', 0.15))}")
if py and tc:
    print(f"  Python csv module on the same file, parsing only: {py:.3f} s; tmplconv is {py / tc:.1f}x faster"
          f"{verdict(-py / tc, ('>= 4x', -4.0))}")
if rss:
    print(f"  peak resident {int(rss_kb) / 1024:.1f} MiB = {rss:.2f} x the file{verdict(rss, ('<= 2x', 2.0))}")
for label, one, hundred, target in (("tessel-render", f(r1), f(r100), ("<= 3 ms per page", 3.0)),
                                    ("tessel-print", f(p1), f(p100), None)):
    if one is None or hundred is None:
        print(f"{label}: not measured")
        continue
    print(f"{label} (whole process, CPU): 1 page {one * 1000:.1f} ms, 100 pages {hundred * 1000:.0f} ms = "
          f"{hundred * 10:.2f} ms per page ({(hundred - one) / 99 * 1000:.2f} ms per extra page)"
          f"{verdict(hundred * 10, target)}")
EOF
