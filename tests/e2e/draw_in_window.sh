#!/usr/bin/env bash
# End-to-end: the real application in a real X window under Xvfb. From the main menu (the
# terms accepted on an earlier run) it presses play, drags the mouse across the board with
# xdotool and checks the traced finger callbacks, checks in a screenshot that a stroke
# of the Marker's colour lies where the mouse went, that Ctrl+Z removes it and Ctrl+Y brings it
# back, that the eraser rubs it out to the page and undoing that brings it back, that the
# program's own read-back of its last frame matches the screen, and that it ends cleanly (on a
# signal, after --frames, and with no display at all).
#   tests/e2e/draw_in_window.sh BUILD_DIR
# Exits non-zero on the first failure. Time-outs are generous for slow CI machines.
set -euo pipefail

build=$(cd "${1:?usage: draw_in_window.sh BUILD_DIR}" && pwd)
exe="$build/src/main/plimsy"

name=draw_in_window
fail() {
  echo "$name: FAILED: $*"
  echo "--- program output"; tail -20 "$work/out" 2>/dev/null || true
  echo "--- program errors"; cat "$work/err" 2>/dev/null || true
  exit 1
}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
e2e_need_programs "$exe"

if [ -z "${PLIMSY_E2E_INSIDE_XVFB:-}" ]; then
  # Without any display the program says so on one line and fails.
  set +e
  message=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$exe" --frames 1 2>&1 >/dev/null)
  status=$?
  set -e
  if [ $status -eq 0 ] || ! grep -q "no display" <<<"$message"; then
    echo "draw_in_window: without a display expected a failure naming it, got status $status: $message"
    exit 1
  fi
  echo "draw_in_window: no display -> \"$message\" (status $status)"
fi

e2e_enter_xvfb "$build"
e2e_make_work plimsy-e2e
seed_earlier_run "$work/data"
shots=$work
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy PLIMSY_TRACE_INPUT=1 \
  start_program --trace-latency --screenshot "$work/own.png"
[ -n "$wid" ] || fail "no window id"
wait_for_lines '^ready ' 60
read -r _ width height < <(grep '^ready ' "$work/out")

# Play, from the main menu: the interface trace says where the button is.
wait_for_lines '^ui playBtn ' 60
read -r _ _ px py pw ph < <(grep '^ui playBtn ' "$work/out" | tail -1)
xdotool mousemove --window "$wid" $((px + pw / 2)) $((py + ph / 2)) click 1
wait_for_lines '^ui saveBtn ' 30
sleep 0.5
fingers_before=$(grep -c '^finger ' "$work/out" || true)
echo "draw_in_window: window $wid, ${width}x${height}"

# A drag across the board: X's y grows downwards, the program's upwards (y = height - yX).
xdotool mousemove --window "$wid" 300 400
sleep 0.2
xdotool mousedown 1
for x in 400 500 600 700 800 900; do
  sleep 0.05
  xdotool mousemove --window "$wid" "$x" 400
done
sleep 0.05
xdotool mouseup 1
wait_for_lines '^finger up ' 30 2

mapfile -t traced < <(grep '^finger ' "$work/out" | tail -n +$((fingers_before + 1)))
[ ${#traced[@]} -eq 8 ] || fail "expected 8 finger lines (down, 6 moves, up), got ${#traced[@]}"
read -r _ kind index x y <<<"${traced[0]}"
[ "$kind $index" = "down 0" ] || fail "the first line is \"${traced[0]}\""
awk -v x="$x" -v y="$y" -v ey=$((height - 400)) 'BEGIN { exit !((x-300)^2 <= 1 && (y-ey)^2 <= 1) }' ||
  fail "the press was traced at ($x, $y), expected (300, $((height - 400)))"
read -r _ kind _ x y <<<"${traced[6]}"
[ "$kind" = "move" ] && awk -v x="$x" 'BEGIN { exit !((x-900)^2 <= 1) }' ||
  fail "the last move is \"${traced[6]}\""
echo "draw_in_window: drag traced as expected"

shot drawn
page=$(pixel "$work/drawn.png" 600 600)
for x in 400 600 800; do
  c=$(pixel "$work/drawn.png" "$x" 400)
  is_red "$c" || fail "at ($x, 400) the stroke should be the Marker's red, is ($c); the page is ($page)"
done
echo "draw_in_window: a red stroke lies where the mouse went (page colour $page)"

xdotool key --window "$wid" ctrl+z
shot undone
c=$(pixel "$work/undone.png" 600 400)
near "$c" "$(pixel "$work/undone.png" 600 600)" 16 || fail "after Ctrl+Z the stroke is still there ($c)"
echo "draw_in_window: Ctrl+Z removed it"

xdotool key --window "$wid" ctrl+y
shot redone
c=$(pixel "$work/redone.png" 600 400)
is_red "$c" || fail "after Ctrl+Y the stroke did not come back ($c)"
echo "draw_in_window: Ctrl+Y brought it back"

# The eraser (Shift+4, the last brush of the panel) rubbed along the stroke leaves the page.
xdotool key --window "$wid" shift+4
sleep 0.2
for y in 392 400 408; do
  xdotool mousemove --window "$wid" 350 "$y"
  sleep 0.05
  xdotool mousedown 1
  for x in 450 550 650 750 850; do
    sleep 0.03
    xdotool mousemove --window "$wid" "$x" "$y"
  done
  sleep 0.03
  xdotool mouseup 1
done
shot erased
for x in 500 600 700; do
  c=$(pixel "$work/erased.png" "$x" 400)
  near "$c" "$page" 6 || fail "at ($x, 400) the erased stroke should show the page ($page), is ($c)"
done
echo "draw_in_window: the eraser took the stroke away"
xdotool key --window "$wid" ctrl+z ctrl+z ctrl+z
shot unerased
c=$(pixel "$work/unerased.png" 600 400)
is_red "$c" || fail "after undoing the eraser the stroke should be back ($c)"
echo "draw_in_window: undoing the eraser brought the stroke back"

# A clean end on SIGTERM (SDL turns it into a quit), with the last frame read back.
stop_program
[ -s "$work/own.png" ] || fail "the program wrote no screenshot of its own"
for spot in "600 400" "600 600" "100 100"; do
  read -r x y <<<"$spot"
  a=$(pixel "$work/unerased.png" "$x" "$y")
  b=$(pixel "$work/own.png" "$x" "$y")
  near "$a" "$b" 3 || fail "at ($x, $y) the screen shows ($a) but the program read back ($b)"
done
echo "draw_in_window: the program's read-back matches the screen"
grep -E '^latency: ' "$work/out" || fail "no latency line"

# --frames ends the program by itself.
SDL_VIDEODRIVER=x11 timeout 120 "$exe" --data-dir "$work/data" --frames 30 >"$work/out" 2>"$work/err" ||
  fail "--frames 30 did not end cleanly (status $?)"
echo "draw_in_window: passed"
