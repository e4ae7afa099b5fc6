#!/usr/bin/env bash
# End-to-end: the journeys a family makes through the application, in a real X window under
# Xvfb, clicking the real controls where the interface trace (PLIMSY_TRACE_UI=1) says they are:
#   first launch shows only the terms and sends nothing (the product settings point every
#   address at a local server, which must hear nothing until the terms are accepted); accept;
#   the main menu; play; draw; back asks to save; save; the rating question; the main menu;
#   my drawings shows the new thumbnail; open it and the drawing is back; draw more and save:
#   the same stem; replay, pause, faster, a movie of it, stop; a picture of it; closing the window asks first and cancel keeps
#   it; delete it (keep first); the empty gallery; photo import from a folder with one picture;
#   the music switched off survives a restart.
#   tests/e2e/shell_journeys.sh BUILD_DIR
# Waits for trace lines, never for fixed times, except where a picture must settle on screen.
# With PLIMSY_E2E_SHOTS=DIR the screenshots are kept there.
set -euo pipefail

build=$(cd "${1:?usage: shell_journeys.sh BUILD_DIR}" && pwd)
exe="$build/src/main/plimsy"
recorder="$build/tests/e2e_http_recorder"
closer="$build/tests/e2e_close_window"

name=shell_journeys
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
e2e_need_programs "$exe" "$recorder" "$closer"
e2e_enter_xvfb "$build"
e2e_make_work plimsy-journeys
shots=${PLIMSY_E2E_SHOTS:-$work/shots}
mkdir -p "$shots" "$work/data" "$work/pictures"  # the videos folder is made by the app

fail() {
  say "FAILED: $*"
  show_trace_and_errors
  echo "--- requests heard"; cat "$work/requests" 2>/dev/null || true
  exit 1
}

# ---- The local server, and product settings that send everything to it ----
start_recorder
product_settings <<EOF
{
  "probeAddress": "$local/probe",
  "drawingFileModuleTag": "Plimsy",
  "developmentHost": false,
  "analyticsEndpoint": "$local",
  "analyticsOrigin": "desktop",
  "remoteConfigAddress": "$local/config",
  "ratingAddress": "$local/rate",
  "grownUpsAddress": "$local/grown-ups",
  "defaultCrossPromoJson": "{\"key\":\"default\",\"link\":\"\",\"appUrl\":\"\"}",
  "targetStore": "GoogleStore",
  "environment": "production",
  "parentalGate": true
}
EOF
export PLIMSY_ANALYTICS_KEY=0123456789abcdef
export XDG_CACHE_HOME="$work/cache"  # what the start-up fetches, never the real one
export PLIMSY_PICTURES_DIR="$work/pictures"
export PLIMSY_VIDEOS_DIR="$work/videos"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11

# ---- The program ----
start() { PLIMSY_TRACE_INPUT=1 start_program "$@"; }

wave() {  # a wavy stroke across the board at height $1
  local y=$1 pts=()
  for i in $(seq 0 40); do pts+=("$((250 + i * 14)),$((y + (i % 8 < 4 ? i % 4 : 4 - i % 4) * 12))"); done
  drag "${pts[@]}"
}

# How many pixels of a screenshot region are the Marker's red.
red_pixels() {  # shot x y w h
  convert "$shots/$1.png" -crop "$4x$5+$2+$3" +repage -fx 'r > 0.75 && g < 0.3 && b < 0.3' \
    -format "%[fx:mean*w*h]" info: | cut -d. -f1
}
strokes_in() { grep -o '"\$type":"StrokeCommand' "$1" | wc -l; }
drawings() { find "$work/data" -maxdepth 1 -name 'Drawing-*.json' | sort; }

# ---- First launch: the terms, and nothing sent ----
start
wait_for acceptButton 60
block=$(last_block)
[ "$(cut -d' ' -f1 <<<"$block" | sort | tr '\n' ' ')" = "acceptButton termsLink " ] ||
  fail "the first screen should show only the terms' two buttons, shows: $block"
sleep 2
[ ! -s "$work/requests" ] || fail "requests before the terms were accepted: $(cat "$work/requests")"
shot 01-terms
say "first launch: only the terms panel, and the local server heard nothing"

click acceptButton
wait_for playBtn 60
wait_for letsPlimsyBtn
wait_for galleryBtn
wait_for myDrawingsBtn
wait_for musicToggle
grep -q '^HEAD /probe' "$work/requests" || fail "the probe never reached the local server after the terms"
settle
shot 02-main-menu
say "accepted: the main menu, and the start-up's probe reached the local server"

# ---- Play, draw, back asks to save, save ----
click playBtn
wait_for saveBtn
wait_for color:0
settle
wave 380
shot 03-drawn
[ "$(red_pixels 03-drawn 240 360 620 90)" -gt 200 ] || fail "no red stroke on the board"
click backButton
wait_for dialog:saveDialog:0
shot 04-save-question
click dialog:saveDialog:0
# A first save of a fresh installation asks for a rating: not now.
wait_for dialog:rateUsDialog:0 60
shot 05-rating
click dialog:rateUsDialog:0
wait_for playBtn
settle
mapfile -t saved < <(drawings)
[ ${#saved[@]} -eq 1 ] || fail "expected one drawing file, found ${#saved[@]}"
stem=$(basename "${saved[0]}" .json)
[ -s "$work/data/$stem.png" ] || fail "no thumbnail beside $stem.json"
[ "$(strokes_in "${saved[0]}")" -eq 1 ] || fail "the drawing should hold one stroke"
say "saved \"$stem\" with its thumbnail; back in the main menu"

# ---- My drawings, open, draw more, save the same stem ----
click myDrawingsBtn
wait_for "drawing:$stem"
wait_for "delete:$stem"
settle
shot 06-gallery
click "drawing:$stem"
wait_for saveBtn
settle
shot 07-opened
[ "$(red_pixels 07-opened 240 360 620 90)" -gt 200 ] || fail "the opened drawing is not on the board"
wave 560
wave 250
click saveBtn
settle
mapfile -t saved < <(drawings)
[ ${#saved[@]} -eq 1 ] || fail "saving the opened drawing made another file"
[ "$(strokes_in "$work/data/$stem.json")" -eq 3 ] || fail "the opened drawing's file should hold three strokes"
say "opened from the gallery, drew more, saved over the same stem"

# ---- Replay: pause, faster, stop ----
click replayBtn
wait_for replayPlayPause
wait_for replaySlower
settle
# At the slowest pace a replay of these strokes lasts a few seconds: replay it again, pause.
for _ in 1 2 3 4 5 6; do click replaySlower; done
click replayPlayPause
sleep 0.3
click replayPlayPause
sleep 0.3
shot 08-replay-paused-a
sleep 0.6
shot 08-replay-paused-b
cmp -s <(convert "$shots/08-replay-paused-a.png" rgb:-) <(convert "$shots/08-replay-paused-b.png" rgb:-) ||
  fail "the paused replay went on drawing"
click replayFaster
click replayPlayPause
click movieBtn
wait_for exportDone 240
shot 08-movie-saved
movie="$work/videos/$stem.mp4"
[ -s "$movie" ] || fail "no movie at $movie"
probe=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,r_frame_rate \
  -of csv=p=0 "$movie") || fail "ffprobe cannot read the movie"
[ "$probe" = "h264,1280,800,30/1" ] || fail "the movie is \"$probe\", not H.264 1280 x 800 at 30 fps"
click replayStop
wait_for saveBtn
wait_for backButton
settle
say "replay paused (nothing moved), faster, a movie ($probe), stopped: back in drawing mode"

click savePictureBtn
wait_for exportDone 120
[ "$(identify -format '%m %w %h' "$work/pictures/$stem.png")" = "PNG 2560 1600" ] ||
  fail "no 2560 x 1600 picture at $work/pictures/$stem.png"
rm "$work/pictures/$stem.png"  # the photo import below wants a folder of one picture
settle
say "save picture: $stem.png in the pictures folder"

# ---- Closing the window with unsaved strokes asks first; cancel keeps it open ----
wave 480
"$closer" "$wid" || fail "the close request could not be sent"
wait_for dialog:saveDialog:2
click dialog:saveDialog:2
settle
kill -0 "$pid" || fail "cancel should keep the window open"
say "closing with unsaved strokes asked first; cancel kept the window open"

# ---- Back, delete (keep first), the empty gallery ----
click backButton
wait_for dialog:saveDialog:1
click dialog:saveDialog:1
wait_for playBtn
settle
click myDrawingsBtn
wait_for "delete:$stem"
settle
click "delete:$stem"
wait_for dialog:deleteDialog:1
shot 09-delete-question
click dialog:deleteDialog:1
settle
[ -e "$work/data/$stem.json" ] && [ -e "$work/data/$stem.png" ] || fail "the keep button deleted the drawing"
showing "drawing:$stem" || fail "the kept drawing left the gallery"
click "delete:$stem"
wait_for dialog:deleteDialog:0
click dialog:deleteDialog:0
wait_for backFromEmptyMyCreation
settle
shot 10-empty-gallery
[ ! -e "$work/data/$stem.json" ] && [ ! -e "$work/data/$stem.png" ] || fail "the deleted drawing's files are still there"
say "keep kept it; delete threw it away; the empty gallery shows"
click backFromEmptyMyCreation
wait_for playBtn
settle

# ---- Photo import from a folder holding one picture ----
convert -size 640x400 xc:'rgb(255,196,20)' -fill 'rgb(40,120,230)' -draw 'circle 320,200 320,330' \
  "$work/pictures/sunny.png"
click galleryBtn
wait_for picker:sunny.png
wait_for pickerCancel
settle
shot 11-picker
click picker:sunny.png
wait_for saveBtn
settle
shot 12-photo
read -r r g b <<<"$(pixel "$shots/12-photo.png" 640 400)"
[ "$b" -gt 150 ] && [ "$r" -lt 120 ] || fail "the picked photo is not the page (the middle is $r $g $b)"
say "photo import: the picked picture is the page"

# ---- The music switched off survives a restart ----
click backButton
wait_for playBtn
settle
click musicToggle
settle
shot 13-music-off
stop_program
grep -q '"IsMuted":1' "$work/data/prefs.json" || fail "the music switch was not stored: $(cat "$work/data/prefs.json")"
start
wait_for musicToggle 60
settle
shot 14-restarted
read -r x y w h <<<"$(where musicToggle)"
read -r r g b <<<"$(pixel "$shots/14-restarted.png" $((x + w / 2 - w / 4)) $((y + h / 2 + h / 4)))"
[ $((b - g)) -lt 70 ] || fail "after the restart the music switch shows on ($r $g $b)"
stop_program
say "the music stayed off after a restart"
say "passed"
