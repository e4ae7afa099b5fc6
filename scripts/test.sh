#!/usr/bin/env bash
# Builds and runs every check: the suite in a debug build with warnings as errors, the suite
# under AddressSanitizer + UndefinedBehaviorSanitizer, the suite in a release build (which also
# proves the release build has no debug logging), the suite built with clang-14, short runs of
# the two drawing-file fuzzers (reading; reading and replaying), and the end-to-end tests in a
# real window under Xvfb.
#   scripts/test.sh            everything
#   scripts/test.sh --quick    the debug suite only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test

quick=0
[ "${1:-}" = "--quick" ] && quick=1
jobs=$(nproc)

configure() {  # folder, then cmake arguments
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  fi
}

suite() {  # folder, label
  echo "== $2: build"
  cmake --build "$1"
  echo "== $2: tests"
  ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 600
}

configure "$root/build/debug" -DCMAKE_BUILD_TYPE=Debug -DPLIMSY_WERROR=ON
suite "$root/build/debug" "debug (g++, warnings as errors)"
[ $quick = 1 ] && exit 0

configure "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DPLIMSY_WERROR=ON -DPLIMSY_SANITIZE=ON \
  -DPLIMSY_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  suite "$root/build/asan" "asan+ubsan"

configure "$root/build/release-tests" -DCMAKE_BUILD_TYPE=Release -DPLIMSY_WERROR=ON
suite "$root/build/release-tests" "release"
"$root/scripts/check_release_logging.sh" "$root/build/release-tests"

configure "$root/build/clang" -DCMAKE_BUILD_TYPE=Debug -DPLIMSY_WERROR=ON -DPLIMSY_BUILD_FUZZ=ON \
  -DPLIMSY_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
suite "$root/build/clang" "clang-14"

echo "== fuzzer, reading: ${PLIMSY_FUZZ_SECONDS:-30} s from the seed corpus"
"$root/fuzz/run.sh" "$root/build/clang" "${PLIMSY_FUZZ_SECONDS:-30}" 1 drawing_file_fuzzer
echo "== fuzzer, reading and replaying: ${PLIMSY_FUZZ_SECONDS:-30} s from the seed corpus"
"$root/fuzz/run.sh" "$root/build/clang" "${PLIMSY_FUZZ_SECONDS:-30}" 1 drawing_replay_fuzzer

for e2e in "$root"/tests/e2e/*.sh; do
  [ -e "$e2e" ] || continue
  echo "== end-to-end: $(basename "$e2e")"
  "$e2e" "$root/build/debug"
done
echo "== all checks passed"
