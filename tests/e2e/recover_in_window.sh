#!/usr/bin/env bash
# End-to-end: nothing drawn is lost when the program is killed. In the real application in a
# real X window under Xvfb (the terms accepted on an earlier run): play, draw two strokes, wait
# three seconds, kill the program with SIGKILL, start it again: the drawing screen comes back
# with the same strokes (a screenshot shows the Marker's red where they were) and the page is
# still unsaved (its recovery file is still there); save with Ctrl+S, kill, start: the main
# menu, nothing comes back and the recovery file is gone. A damaged recovery file is set aside
# with one line and the program starts in the main menu. Closing the window (a window manager's
# close request) with unsaved strokes and answering keep, then throw away: each time the program
# ends with no recovery file left, the next start is the main menu and the gallery holds the one
# kept drawing. A kill between the two renames of a drawing's first save (the test hook
# PLIMSY_TEST_PAUSE_BETWEEN_RENAMES holds the save there): the next start brings the page back
# as that very drawing, and keeping it makes no second one.
#   tests/e2e/recover_in_window.sh BUILD_DIR
set -euo pipefail

build=$(cd "${1:?usage: recover_in_window.sh BUILD_DIR}" && pwd)
exe="$build/src/main/plimsy"
closer="$build/tests/e2e_close_window"

name=recover_in_window
fail() {
  echo "$name: FAILED: $*"
  echo "--- program output"; tail -20 "$work/out" 2>/dev/null || true
  echo "--- program errors"; tail -20 "$work/err" 2>/dev/null || true
  exit 1
}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
e2e_need_programs "$exe" "$closer"
e2e_enter_xvfb "$build"
e2e_make_work plimsy-recover
seed_earlier_run "$work/data"

# Starts the program (more environment as assignments before the call) and waits for its first
# screen.
start() {
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy PLIMSY_TRACE_INPUT=1 start_program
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
count() { ls "$work/data" 2>/dev/null | grep -c "^Drawing-.*\\.$1\$" || true; }  # json | png

# Waits up to 60 s for the program to end by itself, and checks that it ended cleanly.
wait_for_end() {
  ends_within 60 "$1" || fail "the program did not end within 60 s: $1"
}

# The drawings the gallery shows now: its "drawing:STEM" controls in the last trace listing.
gallery_drawings() { last_block | grep -c '^drawing:' || true; }

# Starts in a fresh data folder (the terms accepted, a rating given on an earlier run).
fresh_data() {
  rm -rf "$work/data"
  seed_earlier_run "$work/data"
}

# The next start is the main menu, and the gallery lists exactly $1 drawings.
expect_main_menu_with() {
  start
  grep -qE '^ui saveBtn ' "$work/out" && fail "a drawing came back as unsaved after $2"
  grep -qE '^ui playBtn ' "$work/out" || fail "no main menu after $2"
  click myDrawingsBtn
  sleep 2
  [ "$(gallery_drawings)" -eq "$1" ] ||
    fail "after $2 the gallery shows $(gallery_drawings) drawings, not $1"
  kill_hard
}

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
stop_program 60 "after a damaged recovery file"
echo "recover_in_window: a damaged recovery file was set aside"

# 4. Close the window with unsaved strokes, answer keep: saved, no recovery file, main menu.
fresh_data
start
click playBtn
wait_for_lines '^ui saveBtn ' 30
sleep 0.5
drag 300
"$closer" "$wid" || fail "the close request could not be sent"
wait_for_lines '^ui dialog:saveDialog:0 ' 30
sleep 2  # the unsaved page is kept for recovery while the question waits
[ "$(recovery_files)" -eq 1 ] || fail "no recovery file while the close question waits"
click dialog:saveDialog:0
wait_for_end "after keep at the close"
[ "$(recovery_files)" -eq 0 ] || fail "the recovery file outlived keep at the close"
[ "$(count json)" -eq 1 ] && [ "$(count png)" -eq 1 ] || fail "keep at the close did not make one drawing"
expect_main_menu_with 1 "keep at the close"
echo "recover_in_window: keep at the close saved once and left nothing to recover"

# 5. The same, answering throw away: nothing comes back, the kept drawing stays the only one.
start
click playBtn
wait_for_lines '^ui saveBtn ' 30
sleep 0.5
drag 500
"$closer" "$wid" || fail "the close request could not be sent"
wait_for_lines '^ui dialog:saveDialog:1 ' 30
sleep 2
[ "$(recovery_files)" -eq 1 ] || fail "no recovery file while the close question waits"
click dialog:saveDialog:1
wait_for_end "after throw away at the close"
[ "$(recovery_files)" -eq 0 ] || fail "the recovery file outlived throw away at the close"
expect_main_menu_with 1 "throw away at the close"
echo "recover_in_window: throw away at the close left nothing to recover"

# 6. A kill between the two renames of a first save: the page comes back as that drawing.
fresh_data
PLIMSY_TEST_PAUSE_BETWEEN_RENAMES=5 start
click playBtn
wait_for_lines '^ui saveBtn ' 30
sleep 0.5
drag 300
sleep 3
[ "$(recovery_files)" -eq 1 ] || fail "no recovery file three seconds after drawing"
xdotool key --window "$wid" ctrl+s
for _ in $(seq 100); do [ "$(count json)" -eq 1 ] && break; sleep 0.05; done
[ "$(count json)" -eq 1 ] || fail "the save's drawing file did not land"
[ "$(count png)" -eq 0 ] || fail "the thumbnail landed before the kill (the test hook did not hold the save)"
kill_hard
start
grep -qE '^ui saveBtn ' "$work/out" || fail "the page of the half-saved drawing did not come back"
xdotool key --window "$wid" ctrl+s
for _ in $(seq 100); do [ "$(count png)" -eq 1 ] && [ "$(recovery_files)" -eq 0 ] && break; sleep 0.05; done
[ "$(count json)" -eq 1 ] && [ "$(count png)" -eq 1 ] ||
  fail "keeping the recovered page made $(count json) drawing files and $(count png) thumbnails"
[ "$(recovery_files)" -eq 0 ] || fail "the recovery file is still there after keeping the page"
kill_hard
expect_main_menu_with 1 "a kill in the middle of a save"
echo "recover_in_window: a kill between a save's renames left one drawing"
echo "recover_in_window: passed"
