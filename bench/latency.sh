#!/usr/bin/env bash
# Input-to-screen latency of the real application in a real X window: from the main menu (the
# terms accepted on an earlier run) it presses play, draws a scribble on the board with xdotool
# (about 120 moves a second for 4 seconds) and prints the program's --trace-latency line (and its
# --trace-frames line where the program has it).
#   bench/latency.sh PLIMSY_EXECUTABLE [CPUS] [WIDTHxHEIGHT] [-- program options]
# CPUS (default 0,1) is the taskset list the program (and the X server this script starts) run
# on. With DISPLAY unset an Xvfb is started for the run. Needs xdotool and Xvfb (and
# ImageMagick's import for SHOT).
set -euo pipefail

exe=${1:?usage: bench/latency.sh PLIMSY_EXECUTABLE [CPUS] [WIDTHxHEIGHT] [-- options]}
shift
cpus=0,1
size=1280x800
if [ $# -gt 0 ] && [ "$1" != "--" ]; then cpus=$1; shift; fi
if [ $# -gt 0 ] && [ "$1" != "--" ]; then size=$1; shift; fi
if [ $# -gt 0 ] && [ "$1" = "--" ]; then shift; fi
width=${size%x*}
height=${size#*x}

work=$(mktemp -d "${TMPDIR:-/tmp}/plimsy-latency.XXXXXX")
xvfb=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
  done
  taskset -c "$cpus" Xvfb "$display" -screen 0 "$((width + 64))x$((height + 64))x24" -nolisten tcp \
    >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  export DISPLAY=$display
  for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
fi

# A family that accepted the terms and gave a rating on an earlier run: the first screen is the
# main menu, not the grown-ups' agreement.
mkdir -p "$work/data"
echo '{"ints":{"WasAcceptedAgreement":1,"WasRatedBefore":1},"floats":{},"strings":{}}' \
  >"$work/data/prefs.json"
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy PLIMSY_TRACE_INPUT=1 PLIMSY_TRACE_UI=1 taskset -c "$cpus" "$exe" --data-dir "$work/data" \
  --width "$width" --height "$height" --trace-latency "$@" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 200); do grep -q '^ready' "$work/out" 2>/dev/null && break; sleep 0.05; done
grep -q '^ready' "$work/out" || { echo "latency: the program never got ready"; cat "$work/err"; exit 1; }
sleep 0.5
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Plimsy$' | head -1)
[ -n "$wid" ] || { echo "latency: no window appeared"; exit 1; }

# Play, from the main menu (the interface trace says where the button is); then the board. A
# program that starts on the board (an older build) goes straight on.
has() { grep -q "$1" "$work/out" 2>/dev/null; }
for _ in $(seq 100); do has '^ui playBtn ' || has '^ui saveBtn ' && break; sleep 0.1; done
if has '^ui playBtn ' && ! has '^ui saveBtn '; then
  read -r _ _ px py pw ph < <(grep '^ui playBtn ' "$work/out" | tail -1)
  xdotool mousemove --window "$wid" $((px + pw / 2)) $((py + ph / 2)) click 1
  for _ in $(seq 300); do has '^ui saveBtn ' && break; sleep 0.1; done
  has '^ui saveBtn ' || { echo "latency: play did not open the board"; exit 1; }
fi
sleep 1

# A scribble of 480 moves in window coordinates, 8 ms apart.
mapfile -t moves < <(awk -v w="$width" -v h="$height" -v wid="$wid" 'BEGIN {
  pi = 3.14159265
  for (i = 0; i < 480; ++i) {
    t = i * 0.008
    printf "mousemove\n--window\n%s\n%d\n%d\nsleep\n0.008\n", wid,
      w * (0.5 + 0.3 * sin(2 * pi * 0.5 * t)), h * (0.5 + 0.3 * sin(2 * pi * 0.7 * t + 0.6))
  } }')
xdotool mousemove --window "$wid" "$((width / 2))" "$((height / 2))" mousedown 1 "${moves[@]}" mouseup 1
sleep 0.5
# SHOT=FILE.png keeps a screenshot of the scribble (to see that it went onto the board).
if [ -n "${SHOT:-}" ]; then import -window root "$SHOT"; fi
kill -TERM "$pid"
wait "$pid" || true
pid=
grep -E '^(latency|frames):' "$work/out" || { echo "latency: no trace line"; tail -5 "$work/err"; exit 1; }
