#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds,
# each from its own corpus folder under the build, and prints the executions.
set -euo pipefail
build=${1:?build folder}; seconds=${2:-30}
status=0
for f in "$build"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$build/corpus/$name"; mkdir -p "$corpus"
  seeds="$(dirname "$0")/../fuzz/seeds/${name#fuzz_}"
  args=("$corpus"); [ -d "$seeds" ] && args+=("$seeds")
  echo "== $name ($seconds s)"
  if ! "$f" -max_total_time="$seconds" -print_final_stats=1 "${args[@]}" 2>"$build/$name.log"; then
    status=1; tail -40 "$build/$name.log"
  fi
  grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$build/$name.log" | tail -2
done
exit $status
