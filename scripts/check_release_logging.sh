#!/usr/bin/env bash
# Shows that a release build contains no debug logging: the debug line writer is not linked
# into any program and the "Plimsy:" prefix text appears in none of them.
set -euo pipefail
build=$1
status=0
for exe in "$build"/src/main/plimsy "$build"/tests/*_tests; do
  [ -x "$exe" ] || continue
  if nm -C "$exe" | grep -q 'Utilities::WriteDebugLine'; then
    echo "release logging check: $exe links the debug line writer"; status=1
  fi
  if strings "$exe" | grep -qx 'Plimsy:'; then
    echo "release logging check: $exe contains the debug prefix text"; status=1
  fi
done
[ $status = 0 ] && echo "release logging check: no debug logging in $build"
exit $status
