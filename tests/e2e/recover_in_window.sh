#!/usr/bin/env bash
# End-to-end: nothing drawn is lost when the program is killed. In the real application in a
# real X window under Xvfb (the terms accepted on an earlier run): play, draw two strokes, wait
# three seconds, kill the program with SIGKILL, start it again: the drawing screen comes back
# with the same strokes (a screenshot shows the Marker's red where they were) and the page is
# still unsaved (its recovery file is still there); save with Ctrl+S, kill, start: the main
# menu, nothing comes back and the recovery file is gone. A damaged recovery file is set aside
# with one line and the program starts in the main menu.
#   tests/e2e/recover_in_window.sh BUILD_DIR
set -euo pipefail

build=$(cd "${1:?usage: recover_in_window.sh BUILD_DIR}" && pwd)
exe="$build/src/main/plimsy"
[ -x "$exe" ] || { echo "recover_in_window: no program at $exe"; exit 1; }

name=recover_in_window
fail() {
  echo "$name: FAILED: $*"
  echo "--- program output"; tail -20 "$work/out" 2>/dev/null || true
  echo "--- program errors"; tail -20 "$work/err" 2>/dev/null || true
  exit 1
}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
e2e_enter_xvfb "$build"
e2e_make_work plimsy-recover
seed_earlier_run "$work/data"

# Clicks the control the interface trace lists last under that name.
click() {
  wait_for_lines "^ui $1 " 30
  local x y w h
  read -r _ _ x y w h < <(grep "^ui $1 " "$work/out" | tail -1)
  xdotool mousemove --window "$wid" $((x + w / 2)) $((y + h / 2)) click 1
}

start() {
  : >"$work/out"
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy PLIMSY_TRACE_INPUT=1 PLIMSY_TRACE_UI=1 \
    "$exe" --data-dir "$work/data" >"$work/out" 2>"$work/err" &
  pid=$!
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Plimsy$' | head -1) ||
    fail "no window appeared within 60 s"
  wait_for_lines '^ready ' 60
  # The start-up ends in the main menu, or in the drawing screen with a recovered drawing.
  wait_for_lines '^ui (playBtn|saveBtn) ' 60
  sleep 1
}

kill_hard() {
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

drag() {  # y: a stroke across the board at this height (X's y grows downwards)
  xdotool mousemove --window "$wid" 300 "$1"
  sleep 0.1
  xdotool mousedown 1
  for x in 400 500 600 700 800 900; do
    sleep 0.04
    xdotool mousemove --window "$wid" "$x" "$1"
  done
  sleep 0.05
  xdotool mouseup 1
}

recovery_files() { ls "$work/data/Recovery" 2>/dev/null | grep -c '^recovery.*\.json$' || true; }

# 1. Draw, wait, kill: the strokes come back.
start
click playBtn
wait_for_lines '^ui saveBtn ' 30
sleep 0.5
drag 300
drag 500
sleep 3
[ "$(recovery_files)" -eq 1 ] || fail "no recovery file three seconds after drawing"
kill_hard
start
grep -qE '^ui saveBtn ' "$work/out" || fail "the recovered drawing did not open in the drawing screen"
import -window root "$work/recovered.png" || fail "no screenshot"
for spot in "600 300" "600 500"; do
  read -r x y <<<"$spot"
  is_red "$(pixel "$work/recovered.png" "$x" "$y")" ||
    fail "after the kill no stroke at ($x, $y): $(pixel "$work/recovered.png" "$x" "$y")"
done
[ "$(recovery_files)" -eq 1 ] || fail "the recovered page lost its recovery file (it is unsaved)"
echo "recover_in_window: the strokes came back after SIGKILL"

# 2. Save, kill, start: nothing to recover.
xdotool key --window "$wid" ctrl+s
sleep 2
[ "$(recovery_files)" -eq 0 ] || fail "the recovery file is still there after saving"
kill_hard
start
grep -qE '^ui saveBtn ' "$work/out" && fail "a saved drawing came back as if it had been lost"
grep -qE '^ui playBtn ' "$work/out" || fail "no main menu after a start with nothing to recover"
echo "recover_in_window: after saving nothing was recovered"
kill_hard

# 3. A damaged recovery file is set aside with one line.
mkdir -p "$work/data/Recovery"
printf '{"CapturedCommands":[{"$type":"PageCommand, Plim' >"$work/data/Recovery/recovery.json"
start
[ -e "$work/data/Recovery/recovery.json.damaged" ] || fail "the damaged file was not set aside"
[ "$(grep -c 'recovery drawing' "$work/out" "$work/err" | awk -F: '{s+=$2} END {print s}')" -ge 1 ] ||
  fail "no line about the damaged recovery file"
kill -TERM "$pid"
wait "$pid" 2>/dev/null || fail "the program did not end cleanly after a damaged recovery file"
pid=
echo "recover_in_window: a damaged recovery file was set aside"
echo "recover_in_window: passed"
