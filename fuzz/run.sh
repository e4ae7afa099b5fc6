#!/usr/bin/env bash
# Runs a fuzzer from the committed seed corpus.
#   fuzz/run.sh [build-dir] [seconds] [processes] [target]
# target is drawing_file_fuzzer (the reader, the default) or drawing_replay_fuzzer (reading,
# then opening and replaying on the shipped brushes). build-dir (default build/fuzz) is
# configured with clang-14 and -DPLIMSY_BUILD_FUZZ=ON when it holds no build yet; seconds
# defaults to 60, processes to 1. New inputs the fuzzer finds go to
# a scratch folder, so fuzz/corpus stays as committed; a crash, leak, time-out or memory blow-up
# is kept in <build-dir>/fuzz-artifacts/ and makes the script fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/fuzz}
seconds=${2:-60}
processes=${3:-1}
target=${4:-drawing_file_fuzzer}
case "$target" in
  drawing_file_fuzzer) max_len=65536 ;;
  drawing_replay_fuzzer) max_len=16384 ;;  # each input is drawn and replayed: kept small
  *) echo "fuzz/run.sh: unknown target $target" >&2; exit 2 ;;
esac

if [ ! -f "$build/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLIMSY_BUILD_FUZZ=ON \
    -DPLIMSY_BUILD_TESTS=OFF -DPLIMSY_BUILD_BENCH=OFF >/dev/null
elif ! grep -q '^PLIMSY_BUILD_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  # An existing clang build without the fuzz targets: add them (a g++ build is refused there).
  cmake -S "$root" -B "$build" -DPLIMSY_BUILD_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target "$target"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts="$build/fuzz-artifacts/$target"
mkdir -p "$artifacts"

options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len"
  -dict="$root/fuzz/drawing_file.dict" -artifact_prefix="$artifacts/" -print_final_stats=1)
if [ "$processes" -gt 1 ]; then options+=(-fork="$processes"); fi

ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$build/fuzz/$target" "${options[@]}" "$scratch" "$root/fuzz/corpus"
