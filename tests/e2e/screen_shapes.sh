#!/usr/bin/env bash
# End-to-end: the main menu, the drawing screen and the replay toolbar in a real X window of
# other shapes than the usual one (a screen held upright and a 4:3 one), read from the
# interface trace (PLIMSY_TRACE_UI=1): no two controls lie partly on one another (a scroll view
# and the swatches or tiles inside it are one), so each click lands on the control drawn there.
#   tests/e2e/screen_shapes.sh BUILD_DIR
# PLIMSY_E2E_SHAPES="WxH ..." picks the screens (default: 800x1280 1024x768; the window fills
# a smaller screen by itself and is made as large as a larger one); with
# PLIMSY_E2E_SHOTS=DIR the screenshots are kept there.
set -euo pipefail

build=$(cd "${1:?usage: screen_shapes.sh BUILD_DIR}" && pwd)
exe="$build/src/main/plimsy"
[ -x "$exe" ] || { echo "screen_shapes: no program at $exe"; exit 1; }

name=screen_shapes
# One fresh Xvfb per shape; the window fills a screen it does not fit.
if [ -z "${PLIMSY_E2E_INSIDE_XVFB:-}" ]; then
  for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing (scripts/setup.sh test)"; exit 1; }
  done
  for shape in ${PLIMSY_E2E_SHAPES:-800x1280 1024x768}; do
    PLIMSY_E2E_INSIDE_XVFB=1 PLIMSY_E2E_SHAPE=$shape \
      xvfb-run -a -s "-screen 0 ${shape}x24" "$0" "$@" || exit 1
  done
  exit 0
fi

say() { echo "$name ($PLIMSY_E2E_SHAPE): $*"; }
fail() {
  say "FAILED: $*"
  echo "--- last interface trace"; last_block 2>/dev/null || true
  echo "--- program errors"; tail -30 "$work/err" 2>/dev/null || true
  exit 1
}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
e2e_make_work plimsy-shapes
shots=${PLIMSY_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
seed_earlier_run "$work/data"
# Offline: the probe at a closed local port, so nothing leaves the machine; the grown-ups'
# link is kept, for its button to show (it is never pressed).
echo '{"probeAddress": "http://127.0.0.1:9/", "grownUpsAddress": "http://127.0.0.1:9/grown-ups"}' \
  >"$work/product.json"
export PLIMSY_PRODUCT_SETTINGS="$work/product.json"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
export PLIMSY_PICTURES_DIR="$work/pictures" PLIMSY_VIDEOS_DIR="$work/videos"
PLIMSY_TRACE_UI=1 PLIMSY_TRACE_INPUT=1 "$exe" --data-dir "$work/data" >"$work/out" 2>"$work/err" &
pid=$!
wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Plimsy$' | head -1) ||
  fail "no window appeared within 60 s"

# The last complete list of the trace: "NAME X Y W H" lines.
last_block() {
  awk '/^ui begin$/ { n = 0; delete b; open = 1; next }
       /^ui end$/ { if (open) { out = ""; for (i = 1; i <= n; i++) out = out b[i] "\n"; last = out }; open = 0; next }
       open && /^ui / { b[++n] = substr($0, 4) }
       END { printf "%s", last }' "$work/out"
}
showing() { last_block | awk -v name="$1" '{ k = $1; for (i = 2; i <= NF - 4; i++) k = k " " $i; if (k == name) f = 1 } END { exit !f }'; }
wait_for() {
  local waited=0
  until showing "$1"; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $1"
    [ "$waited" -ge 600 ] && fail "$1 did not show within 30 s"
    sleep 0.05
    waited=$((waited + 1))
  done
}
# Until the list stays the same for a moment (animations over).
settle() {
  local before after
  for _ in $(seq 100); do
    before=$(last_block)
    sleep 0.4
    after=$(last_block)
    [ "$before" = "$after" ] && ! showing busyGuard && return 0
  done
  fail "the screen did not settle"
}
click() {
  wait_for "$1"
  local x y w h
  read -r x y w h < <(last_block | awk -v name="$1" '{ k = $1; for (i = 2; i <= NF - 4; i++) k = k " " $i; if (k == name) print $(NF-3), $(NF-2), $(NF-1), $NF }' | tail -1)
  xdotool mousemove --window "$wid" $((x + w / 2)) $((y + h / 2)) click 1
}
shot() {
  sleep 0.3
  import -window "$wid" "$shots/$PLIMSY_E2E_SHAPE-$1.png" || fail "no screenshot"
}
# Every pair of controls that lie partly on one another; a rectangle wholly inside another (a
# scroll view's items) and a layer over the whole window are not such a pair.
overlaps() {
  last_block | awk '
    { k = $1; for (i = 2; i <= NF - 4; i++) k = k " " $i
      n++; name[n] = k; x[n] = $(NF-3); y[n] = $(NF-2); w[n] = $(NF-1); h[n] = $NF }
    END {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) {
        x0 = x[i] > x[j] ? x[i] : x[j]; y0 = y[i] > y[j] ? y[i] : y[j]
        x1 = x[i] + w[i] < x[j] + w[j] ? x[i] + w[i] : x[j] + w[j]
        y1 = y[i] + h[i] < y[j] + h[j] ? y[i] + h[i] : y[j] + h[j]
        if (x1 - x0 <= 1 || y1 - y0 <= 1) continue
        inner = (x0 == x[i] && y0 == y[i] && x1 == x[i] + w[i] && y1 == y[i] + h[i]) ||
                (x0 == x[j] && y0 == y[j] && x1 == x[j] + w[j] && y1 == y[j] + h[j])
        if (!inner) print name[i] " overlaps " name[j]
      }
    }'
}
check() {  # what the screen is
  local found
  found=$(overlaps)
  [ -z "$found" ] || fail "$1: $found"
  say "$1: $(last_block | wc -l) controls, none on another"
}
# A screen the window fits in keeps the window's own size: it is made as large as the screen.
read -r width height < <(tr x ' ' <<<"$PLIMSY_E2E_SHAPE")
geometry() { xdotool getwindowgeometry "$wid" | awk '/Geometry/ { print $2 }'; }
if [ "$(geometry)" != "$PLIMSY_E2E_SHAPE" ]; then
  xdotool windowmove --sync "$wid" 0 0 windowsize --sync "$wid" "$width" "$height" || true
fi
[ "$(geometry)" = "$PLIMSY_E2E_SHAPE" ] || fail "the window is $(geometry), not $PLIMSY_E2E_SHAPE"

wait_for playBtn
settle
check "main menu"
shot main-menu

click playBtn
wait_for backButton
wait_for Palette
settle
check "drawing screen"
shot drawing

# A stroke across the free middle of the board, then its replay.
xdotool mousemove --window "$wid" $((width / 5)) $((height / 2)) mousedown 1
for i in $(seq 1 20); do
  xdotool mousemove --window "$wid" $((width / 5 + i * width / 50)) $((height / 2 + (i % 4) * 10))
  sleep 0.02
done
xdotool mouseup 1
sleep 0.5
click replayBtn
wait_for replayRandom
settle
check "replay toolbar"
shot replay

kill -TERM "$pid"
timeout 60 tail --pid="$pid" -f /dev/null || fail "the program did not end within 60 s of SIGTERM"
pid=
say "done"
