#!/usr/bin/env bash
# End-to-end: the real program in a real X window under Xvfb. Drags the mouse across the board
# with xdotool and checks the traced finger callbacks, clicks the button, compares a screenshot
# of the screen and the program's own read-back of its last frame at known pixels, and checks
# that the program ends cleanly (on a signal, after --frames) or says what is missing (no
# display, no font).
#   tests/e2e/window_drag.sh BUILD_DIR
# Exits non-zero on the first failure. Time-outs are generous for slow CI machines.
set -euo pipefail

build=$(cd "${1:?usage: window_drag.sh BUILD_DIR}" && pwd)
exe="$build/src/main/plimsy"
[ -x "$exe" ] || { echo "window_drag: no program at $exe"; exit 1; }

if [ -z "${PLIMSY_E2E_INSIDE_XVFB:-}" ]; then
  for tool in xvfb-run xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "window_drag: $tool is missing (scripts/setup.sh test)"; exit 1; }
  done
  # Without any display the program says so on one line and fails.
  set +e
  message=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$exe" --frames 1 2>&1 >/dev/null)
  status=$?
  set -e
  if [ $status -eq 0 ] || ! grep -q "no display" <<<"$message"; then
    echo "window_drag: without a display expected a failure naming it, got status $status: $message"
    exit 1
  fi
  echo "window_drag: no display -> \"$message\" (status $status)"
  # Without any font likewise (fontconfig given a configuration that lists no fonts).
  noFonts=$(mktemp "${TMPDIR:-/tmp}/plimsy-nofonts.XXXXXX.conf")
  printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$noFonts"
  set +e
  message=$(FONTCONFIG_FILE=$noFonts SDL_VIDEODRIVER=dummy "$exe" --frames 1 2>&1 >/dev/null)
  status=$?
  set -e
  rm -f "$noFonts"
  if [ $status -eq 0 ] || ! grep -q "no font" <<<"$message"; then
    echo "window_drag: without fonts expected a failure naming them, got status $status: $message"
    exit 1
  fi
  echo "window_drag: no font -> \"$message\" (status $status)"
  export PLIMSY_E2E_INSIDE_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/plimsy-e2e.XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "window_drag: FAILED: $*"
  echo "--- program output"; cat "$work/out" 2>/dev/null || true
  echo "--- program errors"; cat "$work/err" 2>/dev/null || true
  exit 1
}

# Waits up to $2 seconds for a line matching $1 in the program's output.
wait_for_line() {
  local pattern=$1 seconds=$2 waited=0
  until grep -qE "$pattern" "$work/out" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for \"$pattern\""
    [ "$waited" -ge $((seconds * 10)) ] && fail "no \"$pattern\" within $seconds s"
    sleep 0.1
    waited=$((waited + 1))
  done
}

# The colour of pixel (x, y) of a PNG (top-left origin) as "r g b".
pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 |
    sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/'
}

# Whether two "r g b" colours differ by at most $3 in every channel.
near() {
  local -a a=($1) b=($2)
  for i in 0 1 2; do
    local d=$((a[i] - b[i]))
    [ ${d#-} -le "$3" ] || return 1
  done
}

SDL_VIDEODRIVER=x11 PLIMSY_TRACE_INPUT=1 "$exe" --screenshot "$work/own.png" >"$work/out" 2>"$work/err" &
pid=$!

wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Plimsy$' | head -1) ||
  fail "no window appeared within 60 s"
[ -n "$wid" ] || fail "no window id"
wait_for_line '^ready ' 60
read -r _ width height < <(grep '^ready ' "$work/out")
read -r _ buttonX buttonY < <(grep '^button ' "$work/out")
echo "window_drag: window $wid, ${width}x${height}; button centre at ($buttonX, $buttonY)"

# A drag on the board: X's y grows downwards, the program's upwards (y = height - yX).
xdotool mousemove --window "$wid" 400 300
sleep 0.2
xdotool mousedown 1
sleep 0.1
xdotool mousemove --window "$wid" 450 320
sleep 0.1
xdotool mousemove --window "$wid" 500 340
sleep 0.1
xdotool mouseup 1
wait_for_line '^finger up ' 30

expected=("finger down 0 400 $((height - 300))"
          "finger move 0 450 $((height - 320))"
          "finger move 0 500 $((height - 340))"
          "finger up 0 500 $((height - 340))")
mapfile -t traced < <(grep '^finger ' "$work/out")
[ ${#traced[@]} -eq ${#expected[@]} ] ||
  fail "expected ${#expected[@]} finger lines, got ${#traced[@]}"
for i in "${!expected[@]}"; do
  read -r _ kind index x y <<<"${traced[$i]}"
  read -r _ ekind eindex ex ey <<<"${expected[$i]}"
  [ "$kind" = "$ekind" ] && [ "$index" = "$eindex" ] ||
    fail "line $i is \"${traced[$i]}\", expected \"${expected[$i]}\""
  awk -v x="$x" -v y="$y" -v ex="$ex" -v ey="$ey" \
    'BEGIN { exit !((x - ex) ^ 2 <= 1 && (y - ey) ^ 2 <= 1) }' ||
    fail "line $i is \"${traced[$i]}\", expected \"${expected[$i]}\""
done
echo "window_drag: drag traced as expected"

# A click on the button.
bx=${buttonX%.*}
by=$((height - ${buttonY%.*}))
xdotool mousemove --window "$wid" "$bx" "$by"
sleep 0.1
xdotool click 1
wait_for_line '^button click$' 30
echo "window_drag: button clicked"

# The screen: the button's colour left of its label (once the released look is presented).
buttonBlue="51 140 242"
for attempt in $(seq 40); do
  import -window root "$work/screen.png" || fail "no screenshot"
  atButton=$(pixel "$work/screen.png" $((bx - 150)) "$by")
  near "$atButton" "$buttonBlue" 3 && break
  [ "$attempt" -eq 40 ] && fail "button pixel is ($atButton), expected ($buttonBlue)"
  sleep 0.5
done
echo "window_drag: screen shows the button colour ($atButton)"

# A clean end on SIGTERM (SDL turns it into a quit), with the last frame read back.
kill -TERM "$pid"
status=0
timeout 60 tail --pid="$pid" -f /dev/null || fail "the program did not end within 60 s of SIGTERM"
wait "$pid" || status=$?
pid=
[ $status -eq 0 ] || fail "the program ended with status $status"
[ -s "$work/own.png" ] || fail "the program wrote no screenshot of its own"
for spot in "$((bx - 150)) $by" "40 400" "$bx 90"; do
  read -r x y <<<"$spot"
  a=$(pixel "$work/screen.png" "$x" "$y")
  b=$(pixel "$work/own.png" "$x" "$y")
  near "$a" "$b" 3 || fail "at ($x, $y) the screen shows ($a) but the program read back ($b)"
done
echo "window_drag: the program's read-back matches the screen"

# --frames ends the program by itself.
SDL_VIDEODRIVER=x11 timeout 120 "$exe" --frames 30 >"$work/out" 2>"$work/err" ||
  fail "--frames 30 did not end cleanly (status $?)"
echo "window_drag: passed"
