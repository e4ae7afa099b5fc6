#!/usr/bin/env bash
# Builds Plimsy (release) and starts it. Extra arguments go to the program, for example
#   scripts/run.sh --data-dir /tmp/plimsy-data
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" run
build="$root/build/release"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPLIMSY_BUILD_TESTS=OFF -DPLIMSY_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target plimsy
exec "$build/src/main/plimsy" "$@"
