#!/usr/bin/env bash
# Runs every benchmark of a build.
set -euo pipefail
build=${1:?build folder}
for b in "$build"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
done
