#!/usr/bin/env bash
# End-to-end: the grown-ups' page and the full terms in the real application, in a real X window
# under Xvfb, once on a wide screen (1280 x 800) and once on an upright one (800 x 1280):
#   the first terms note links to the full terms, which open inside the application and scroll
#   with the mouse wheel; closing them goes back to the note; accept;
#   the main menu's corner button asks the sum first (with the product setting "parentalGate"
#   on) and the close button leaves the page closed;
#   with the gate off: the page opens, shows no web button (no page in the settings), and its
#   switches for sounds, music and the rating question are written to the preferences at once;
#   on the wide screen, from a smaller window: full screen takes the whole screen at once and
#   switched off gives the window its size back; left on, it is full screen at the next start.
#   tests/e2e/grown_ups_in_window.sh BUILD_DIR
# Waits for trace lines, never for fixed times, except where a picture must settle on screen.
# With PLIMSY_E2E_SHOTS=DIR the screenshots are kept there.
set -euo pipefail

build=$(cd "${1:?usage: grown_ups_in_window.sh BUILD_DIR}" && pwd)
exe="$build/src/main/plimsy"

name=grown_ups_in_window
say() { echo "$name ($shape): $*"; }
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
e2e_need_programs "$exe"
# The upright pass runs first, in an Xvfb screen of its own; then the wide one (e2e_lib's).
shape=${PLIMSY_GROWN_UPS_SHAPE:-}
if [ -z "$shape" ]; then
  e2e_need_tools
  PLIMSY_GROWN_UPS_SHAPE=800x1280 e2e_run_in_screen 800x1280 "$@"
  export PLIMSY_GROWN_UPS_SHAPE=1280x800
  shape=1280x800
fi
width=${shape%x*}
height=${shape#*x}
e2e_enter_xvfb "$build"
e2e_make_work plimsy-grown-ups
shots=${PLIMSY_E2E_SHOTS:-$work/shots}
shot_prefix="$shape-"
mkdir -p "$shots" "$work/data"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
export PLIMSY_PICTURES_DIR="$work/pictures" PLIMSY_VIDEOS_DIR="$work/videos"

settings() {  # parentalGate: true or false; then "store" for a build sold in a store
  local store=()
  [ "${2:-}" = store ] &&
    store=('"targetStore": "GoogleStore"' '"ratingAddress": "https://store.example/plimsy"')
  offline_settings "${store[@]}" '"developmentHost": true' "\"parentalGate\": $1"
}

start() {  # [WIDTH HEIGHT] of the window, else the screen's
  start_program --width "${1:-$width}" --height "${2:-$height}"
}

# Waits until the preferences file holds the text.
stored() {
  local waited=0
  until grep -q "$1" "$work/data/prefs.json" 2>/dev/null; do
    [ "$waited" -ge 200 ] && fail "the preferences do not hold $1: $(cat "$work/data/prefs.json" 2>/dev/null)"
    sleep 0.05
    waited=$((waited + 1))
  done
}
# The window's width as the application lays it out: twice the middle of the play button, which
# is centred (what the window manager's geometry says lags behind without a window manager).
window_width() {
  last_block | awk '$1 == "playBtn" { print int($2 + $4 / 2) * 2 }' | tail -1
}
wait_window_width() {
  local waited=0
  until [ "$(window_width)" = "$1" ]; do
    [ "$waited" -ge 200 ] && fail "the window is $(window_width) wide, not $1"
    sleep 0.05
    waited=$((waited + 1))
  done
}

# ---- The first terms note and the full terms ----
settings true
start
wait_for acceptButton 60
wait_for termsLink
shot 01-terms-note
click termsLink
wait_for fullTerms:close
shot 02-full-terms
read -r x y w h <<<"$(where fullTerms:text)"
[ -n "${h:-}" ] || fail "the full terms are not a scrolling view in the trace"
xdotool mousemove --window "$wid" $((x + w / 2)) $((y + h / 2))
for _ in 1 2 3 4 5 6; do xdotool click 5; sleep 0.05; done
shot 03-full-terms-scrolled
moved=$(compare -metric AE "$shots/$shape-02-full-terms.png" "$shots/$shape-03-full-terms-scrolled.png" null: 2>&1 || true)
[ "${moved%% *}" -gt 2000 ] || fail "the wheel did not scroll the terms ($moved pixels changed)"
click fullTerms:close
wait_gone fullTerms:close
showing acceptButton || fail "closing the full terms should go back to the note"
[ ! -s "$work/data/prefs.json" ] || ! grep -q WasAcceptedAgreement "$work/data/prefs.json" ||
  fail "reading the terms accepted them"
say "the note's link opens the full terms inside the application; they scroll; close goes back"

click acceptButton
wait_for playBtn 60
wait_for parentsBtn

# ---- The corner button asks the sum first ----
click parentsBtn
wait_for gate:ok
showing grownups:music && fail "the page showed before the sum"
shot 04-gate
click gate:close
wait_gone gate:ok
sleep 0.3
showing grownups:music && fail "the page opened although the sum was refused"
stop_program
say "the corner button asks the sum; refused, the page stays closed"

# ---- The page and its switches (a build sold in a store, so the rating switch is there) ----
settings false store
start
wait_for parentsBtn 60
click parentsBtn
wait_for grownups:music
for control in grownups:sounds grownups:rating grownups:fullscreen grownups:terms grownups:close; do
  showing "$control" || fail "$control is not on the page"
done
showing grownups:web && fail "a web button without a page in the settings"
shot 05-grown-ups
click grownups:sounds
stored '"SoundsMuted":1'
grep -q '"IsMuted":1' "$work/data/prefs.json" && fail "switching the sounds off silenced the music"
click grownups:rating
stored '"RatingQuestionOff":1'
click grownups:music
stored '"IsMuted":1'
shot 06-grown-ups-switched
click grownups:terms
wait_for fullTerms:close
shot 07-full-terms-from-the-page
click fullTerms:close
wait_gone fullTerms:close
click grownups:close
wait_gone grownups:close
wait_for playBtn
stop_program
say "the page: no web button, sounds, rating and music stored at once, the terms from it"

# ---- Full screen, at once and at the next start (wide screen only) ----
# A window that started full screen gets three quarters of the screen when it leaves it.
if [ "$shape" = 1280x800 ]; then
  settings false  # the shipped settings' store: none
  start 1000 640
  wait_for playBtn 60
  wait_window_width 1000
  click parentsBtn
  wait_for grownups:fullscreen
  showing grownups:rating && fail "a rating switch in a build that names no store"
  click grownups:fullscreen
  stored '"Fullscreen":1'
  click grownups:close
  wait_window_width "$width"
  shot 08-fullscreen
  click parentsBtn
  click grownups:fullscreen
  stored '"Fullscreen":0'
  click grownups:close
  wait_window_width 1000
  click parentsBtn
  click grownups:fullscreen
  stored '"Fullscreen":1'
  stop_program
  start 1000 640
  wait_for playBtn 60
  wait_window_width "$width"
  click parentsBtn
  wait_for grownups:fullscreen
  click grownups:fullscreen
  stored '"Fullscreen":0'
  click grownups:close
  wait_window_width $((width * 3 / 4))
  shot 09-fullscreen-off
  stop_program
  say "full screen: at once and back, remembered at the next start, and off again"
fi
say "passed"
