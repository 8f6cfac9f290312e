#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds, each
# from its own corpus folder under the build plus the seeds kept in the source
# tree (any folder named fuzz/seeds/NAME, NAME being the target without its
# "fuzz_" prefix), and prints the executions. Fails when any target finds a
# crash, a leak or a hang. FUZZ_SEED fixes libFuzzer's random seed, so that a
# short run (as in `make check`) explores the same inputs on every machine.
set -euo pipefail
build=${1:?build folder}; seconds=${2:-30}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
status=0
found=0
summary=()
for f in "$build"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  found=1
  name=$(basename "$f")
  corpus="$build/corpus/$name"; mkdir -p "$corpus"
  args=("$corpus")
  while IFS= read -r seeds; do args+=("$seeds"); done < <(
    find "$source_dir" -path "$source_dir/build*" -prune -o -type d -path "*/fuzz/seeds/${name#fuzz_}" -print | sort)
  echo "== $name ($seconds s, ${#args[@]} corpus folders)"
  seed=()
  [ -n "${FUZZ_SEED:-}" ] && seed=(-seed="$FUZZ_SEED")
  if ! "$f" "${seed[@]}" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 "${args[@]}" >"$build/$name.log" 2>&1; then
    status=1; tail -40 "$build/$name.log"
    summary+=("$name: FAILED (log: $build/$name.log)")
    continue
  fi
  runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$build/$name.log" | grep -Eo '[0-9]+$' | tail -1)
  summary+=("$name: ${runs:-?} executions")
done
[ "$found" -eq 1 ] || { echo "no fuzz targets in $build/bin (configure with -DTESSEL_FUZZ=ON)"; exit 1; }
printf '%s\n' "${summary[@]}"
exit $status
