#!/usr/bin/env bash
# Runs every benchmark program of a build pinned to one core, each case repeated, and prints
# the median of the repetitions (Google Benchmark's aggregates, the median rows only).
#   bench/run.sh BUILD_DIR [FILTER]
# FILTER is a --benchmark_filter regular expression (default: every case).
# Environment: CORE (default 2) is the core to pin to, REPS (default 5) the repetitions, JSON_DIR
# a folder that receives each program's full results as JSON. Build in Release first:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/release
# BM_WindowFrameEmptyPage needs an X display (run this under xvfb-run); it skips without one.
set -euo pipefail

build=$(cd "${1:?usage: bench/run.sh BUILD_DIR [FILTER]}" && pwd)
filter=${2:-.}
core=${CORE:-2}
reps=${REPS:-5}
command -v taskset >/dev/null || { echo "bench/run.sh: taskset is missing (util-linux)"; exit 1; }

status=0
for exe in "$build"/bench/*_bench; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  args=(--benchmark_filter="$filter" --benchmark_repetitions="$reps"
        --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=false)
  if [ -n "${JSON_DIR:-}" ]; then
    mkdir -p "$JSON_DIR"
    args+=(--benchmark_out="$JSON_DIR/$name.json" --benchmark_out_format=json)
  fi
  echo "== $name (core $core, $reps repetitions, medians)"
  # The aggregate rows are named <case>_mean, _median, _stddev, _cv: keep the medians.
  if ! taskset -c "$core" "$exe" "${args[@]}" 2>&1 | grep -vE '_(mean|stddev|cv) ' ; then
    status=1
  fi
done
exit $status
