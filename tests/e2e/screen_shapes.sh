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

name=screen_shapes
say() { echo "$name ($PLIMSY_E2E_SHAPE): $*"; }
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
e2e_need_programs "$exe"
# One fresh Xvfb per shape; the window fills a screen it does not fit.
if [ -z "${PLIMSY_E2E_INSIDE_XVFB:-}" ]; then
  e2e_need_tools
  for shape in ${PLIMSY_E2E_SHAPES:-800x1280 1024x768}; do
    PLIMSY_E2E_SHAPE=$shape e2e_run_in_screen "$shape" "$@" || exit 1
  done
  exit 0
fi

e2e_make_work plimsy-shapes
shots=${PLIMSY_E2E_SHOTS:-$work/shots}
shot_prefix="$PLIMSY_E2E_SHAPE-"
mkdir -p "$shots"
seed_earlier_run "$work/data"
# Offline; the grown-ups' link is kept, for its button to show (it is never pressed).
offline_settings '"grownUpsAddress": "http://127.0.0.1:9/grown-ups"'
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
export PLIMSY_PICTURES_DIR="$work/pictures" PLIMSY_VIDEOS_DIR="$work/videos"
PLIMSY_TRACE_INPUT=1 start_program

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
settle 0.4
check "main menu"
shot main-menu

click playBtn
wait_for backButton
wait_for Palette
settle 0.4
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
settle 0.4
check "replay toolbar"
shot replay

stop_program
say "done"
