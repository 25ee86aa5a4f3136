#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one in turn, at the lowest priority.
#   fuzz/run.sh [--runs N | --seconds S] [target ...]
# Default: 10 seconds per target, every target. Each target's corpus lives in build-fuzz/corpus/<target>,
# seeded from fuzz/seeds/<target> and the files listed for it below; inputs that once crashed a target
# are kept in fuzz/regressions/<target> and are run first every time. A finding is written to
# build-fuzz/artifacts/ and ends the script with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

limit=(-max_total_time=10)
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) limit=(-runs="$2"); shift 2 ;;
    --seconds) limit=(-max_total_time="$2"); shift 2 ;;
    -*) echo "usage: $0 [--runs N | --seconds S] [target ...]" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

# Files of the source tree that make good starting inputs for a target.
tree_seeds() {
  case "$1" in
    catalogue_fuzzer) ls data/*.xml 2>/dev/null || true ;;
    project_file_fuzzer) ls data/*.RZMProj 2>/dev/null || true ;;
    skin_fuzzer) ls skin/2.0/EN/*.xml 2>/dev/null || true ;;
  esac
}

cmake --preset fuzz >/dev/null
nice -n 19 cmake --build --preset fuzz -j "$(nproc)" --target fuzzers

if [ ${#targets[@]} -eq 0 ]; then
  for bin in build-fuzz/bin/*_fuzzer; do targets+=("$(basename "$bin")"); done
fi

mkdir -p build-fuzz/artifacts
status=0
for target in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  if [ -d "fuzz/seeds/$target" ]; then cp -n fuzz/seeds/"$target"/* "$corpus"/ 2>/dev/null || true; fi
  while IFS= read -r seed; do
    [ -n "$seed" ] && cp -n "$seed" "$corpus/" 2>/dev/null || true
  done < <(tree_seeds "$target")
  dirs=("$corpus")
  log="build-fuzz/$target.log"
  # Each input that once crashed the target is run on its own first: a finding that came back fails
  # here, before any fuzzing, and names its file.
  regressions=()
  if [ -d "fuzz/regressions/$target" ]; then
    dirs+=("fuzz/regressions/$target")
    for file in fuzz/regressions/"$target"/*; do [ -f "$file" ] && regressions+=("$file"); done
  fi
  if [ ${#regressions[@]} -gt 0 ]; then
    echo "== $target: ${#regressions[@]} regression inputs"
    if ! "build-fuzz/bin/$target" -rss_limit_mb=2048 "${regressions[@]}" >"$log" 2>&1; then
      status=1
      tail -40 "$log"
      echo "REGRESSION in $target: an input of fuzz/regressions/$target fails again; see $log" >&2
      continue
    fi
  fi
  echo "== $target ${limit[*]}"
  if nice -n 19 "build-fuzz/bin/$target" "${limit[@]}" -print_final_stats=1 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/artifacts/$target-" "${dirs[@]}" >"$log" 2>&1; then
    grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$log" | tail -2 || true
  else
    status=1
    tail -40 "$log"
    echo "FINDING in $target: see $log and build-fuzz/artifacts/" >&2
  fi
done
exit $status
