#!/usr/bin/env bash
# End-to-end: what the screens tell a child, in a real X window under Xvfb, following the
# interface trace (PLIMSY_TRACE_UI=1) and clicking with xdotool: undo and redo rest on a fresh
# page and wake with a stroke; the brushes panel shows its right arrow only, a key chooses a
# brush beyond the edge and the row glides until it is wholly in view (the left arrow then
# shows); the keep moment plays (a card over the page shrinks into the keep button); the
# delete question; the empty gallery's "Let's draw!" starts a page.
#   tests/e2e/feedback_in_window.sh BUILD_DIR
# With PLIMSY_E2E_SHOTS=DIR the screenshots are kept there.
set -euo pipefail

build=$(cd "${1:?usage: feedback_in_window.sh BUILD_DIR}" && pwd)
exe="$build/src/main/plimsy"

name=feedback_in_window
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
e2e_need_programs "$exe"
e2e_enter_xvfb "$build"
e2e_make_work plimsy-feedback
shots=${PLIMSY_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
seed_earlier_run "$work/data"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11

start_program

# The first control of the last list whose name starts with $1.
first_named() {
  last_block | awk -v prefix="$1" '{ n = NF; k = $1; for (i = 2; i <= n - 4; i++) k = k " " $i; if (index(k, prefix) == 1) { print k; exit } }'
}

# ---- Undo and redo rest until there is something to undo or redo ----
click playBtn
wait_for brushesBtn
sleep 0.5
showing undoBtn && fail "undo takes taps on a fresh page"
showing redoBtn && fail "redo takes taps on a fresh page"
pts=()
for i in $(seq 0 30); do pts+=("$((300 + i * 14)),$((400 + (i % 6) * 10))"); done
xdotool mousemove --window "$wid" "${pts[0]%,*}" "${pts[0]#*,}" mousedown 1
for p in "${pts[@]}"; do xdotool mousemove --window "$wid" "${p%,*}" "${p#*,}"; sleep 0.02; done
xdotool mouseup 1
wait_for undoBtn
showing redoBtn && fail "redo takes taps with nothing undone"
click undoBtn
wait_for redoBtn
wait_gone undoBtn
click redoBtn
wait_for undoBtn
echo "$name: undo and redo rest until there is something to undo or redo"

# ---- The brushes panel marks the brush in use and follows it ----
click brushesBtn
wait_for "brush:Marker"
wait_for brushesMoreRight
sleep 0.6
showing brushesMoreLeft && fail "a left arrow at the start of the row"
read -r _ _ full _ <<<"$(where "brush:Marker")"
shot panel
xdotool key --window "$wid" 9
wait_for brushesMoreLeft
sleep 1
read -r _ _ w _ <<<"$(where "brush:Web")"
[ -n "$w" ] && [ $((full - w)) -le 2 ] || fail "the brush chosen by its key is not wholly in view ($w of $full)"
shot chosen_by_key
echo "$name: key 9 glided the row to the Web, wholly in view, and the left arrow showed"

# ---- The keep moment ----
click saveBtn
# The flying card has a white frame; the page (green paper, a red stroke) has no white, and
# the controls are away while the thumbnail is taken, or lie above, below or right of these
# rows.
white_in_rows() {
  convert "$1" \( -clone 0 -crop 1000x1+20+300 \) \( -clone 0 -crop 1000x1+20+460 \) -delete 0 \
    +repage -append -depth 8 txt:- |
    awk -F'[(),]' 'NR > 1 && $3 >= 252 && $4 >= 252 && $5 >= 252 { n++ } END { print n + 0 }'
}
[ "$(white_in_rows "$shots/chosen_by_key.png")" -eq 0 ] || fail "white on the page before keeping"
found=
for _ in $(seq 60); do
  import -window root "$work/flight.png"
  if [ "$(white_in_rows "$work/flight.png")" -ge 2 ]; then
    found=1
    cp "$work/flight.png" "$shots/keep_moment.png"
    break
  fi
  sleep 0.02
done
[ -n "$found" ] || fail "no keep moment on the screen"
wait_gone busyGuard
echo "$name: keeping the drawing played its moment"

# ---- The delete question and the empty gallery ----
click backButton
wait_for myDrawingsBtn
click myDrawingsBtn
tile=$(for _ in $(seq 100); do t=$(first_named "delete:"); [ -n "$t" ] && { echo "$t"; break; }; sleep 0.1; done)
[ -n "$tile" ] || fail "no drawing in the gallery"
click "$tile"
wait_for "dialog:deleteDialog:0"
shot delete_question 0.8
click "dialog:deleteDialog:0"
wait_for emptyGalleryNewPage
shot empty_gallery 0.6
click emptyGalleryNewPage
wait_for brushesBtn
showing emptyGalleryNewPage && fail "the empty gallery stayed"
echo "$name: the delete question, then the empty gallery's Let's draw! started a page"

stop_program
echo "$name: passed"
