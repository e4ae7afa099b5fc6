#!/usr/bin/env bash
# End-to-end: the start-up and the close against what the network and the settings do, in the
# real application in a real X window under Xvfb (the terms accepted on an earlier run):
#   silent: every address at a local server that accepts and never answers: the main menu is on
#           screen within 2.5 s of the launch, and a close of the clean page ends the program
#           at once;
#   slow:   a local server that answers every request 2 s late ($PLIMSY_E2E_SLOW_SECONDS), with
#           a configuration naming a promotion picture: the main menu within 2.5 s; the
#           exposure event arrives once, the picture lands in the cache folder
#           ($XDG_CACHE_HOME/Plimsy), never in the drawings folder, and my drawings shows no
#           tile for it nor for a stray picture put there; no message ever shows; the next
#           start sends no second exposure event;
#   close:  with a store configured, unsaved strokes, close, keep: the drawing is kept and the
#           window closes with no rating question; with the shipped settings (no store, no
#           probe address) a first save asks no rating question and nothing is sent anywhere.
#   tests/e2e/startup_in_window.sh BUILD_DIR [PARTS]    (PARTS: "silent slow close", the default)
# The start-to-menu times are printed ("start to menu: N ms"); they are measured from the launch
# to the first interface trace that lists the main menu's play button.
set -euo pipefail

build=$(cd "${1:?usage: startup_in_window.sh BUILD_DIR [PARTS]}" && pwd)
parts=${2:-silent slow close}
exe="$build/src/main/plimsy"
recorder="$build/tests/e2e_http_recorder"
closer="$build/tests/e2e_close_window"

name=startup_in_window
fail() {
  say "FAILED: $*"
  echo "--- program output"; grep -v '^ui ' "$work/out" 2>/dev/null | tail -20 || true
  echo "--- program errors"; tail -20 "$work/err" 2>/dev/null || true
  echo "--- requests heard"; cat "$work/requests" 2>/dev/null || true
  exit 1
}
# shellcheck source=e2e_lib.bash
source "$(dirname "$0")/e2e_lib.bash"
e2e_need_programs "$exe" "$recorder" "$closer"
e2e_enter_xvfb "$build" "$parts"
e2e_make_work plimsy-startup

export XDG_CACHE_HOME="$work/cache"
export PLIMSY_ANALYTICS_KEY=0123456789abcdef
export PLIMSY_PICTURES_DIR="$work/pictures" PLIMSY_VIDEOS_DIR="$work/videos"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
analytics_path=/api/v1/analytics/quenvora/event

# A local server (options as e2e_http_recorder takes them) and product settings that send
# everything to it; `local` is its address.
start_server() {
  start_recorder "$@"
  product_settings <<EOF
{
  "probeAddress": "$local/probe",
  "developmentHost": false,
  "analyticsEndpoint": "$local",
  "remoteConfigAddress": "$local/config",
  "ratingAddress": "$local/rate",
  "defaultCrossPromoJson": "{\"key\":\"default\",\"link\":\"\",\"appUrl\":\"\"}",
  "targetStore": "GoogleStore",
  "parentalGate": true
}
EOF
}

# Starts the program on the data folder and waits for its window; `started` is the launch time
# in milliseconds.
start() {
  started=$(date +%s%3N)
  PLIMSY_TRACE_INPUT=1 start_program
}
# Waits for the main menu's play button in the trace and sets `menu_ms`, the time since the
# launch (to within the 20 ms of the polling).
wait_for_menu() {
  until grep -q '^ui playBtn ' "$work/out" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before the main menu"
    [ $(($(date +%s%3N) - started)) -gt 60000 ] && fail "no main menu within 60 s"
    sleep 0.02
  done
  menu_ms=$(($(date +%s%3N) - started))
}
stroke() {  # a stroke across the board at height $1
  local pts=("300,$1") x
  for x in 380 460 540 620 700 780 860; do pts+=("$x,$(($1 + (x % 160) / 4))"); done
  drag "${pts[@]}"
}
# Starts the program, plays and draws one stroke on the new page.
stroke_on_a_new_page() {
  start
  wait_for_menu
  settle
  click playBtn
  wait_for saveBtn
  settle
  stroke 400
}
count() { grep -c "$1" "$work/requests" || true; }
no_messages() {  # no dialog or message ever showed to the child in this run
  if grep -q '^ui dialog:' "$work/out"; then
    fail "a message showed: $(grep '^ui dialog:' "$work/out" | sort -u | head -3)"
  fi
}
fresh_data() {  # $1: "rated" (a rating given on an earlier run) or "unrated"
  rm -rf "$work/data" "$work/cache"
  mkdir -p "$work/data"
  if [ "$1" = rated ]; then
    seed_earlier_run "$work/data"
  else
    echo '{"ints":{"WasAcceptedAgreement":1},"floats":{},"strings":{}}' >"$work/data/prefs.json"
  fi
}

for part in $parts; do
  case $part in
  silent)
    # ---- A server that accepts and never answers ----
    fresh_data rated
    start_server --never-answer
    start
    wait_for_menu
    say "silent server: start to menu: $menu_ms ms"
    # The probe is sent beside the menu, so it may reach the server a moment after the menu shows.
    e2e_poll 10 "the probe" "the start-up never reached the silent server" \
      grep -q '^HEAD /probe' "$work/requests"
    [ "$menu_ms" -le 2500 ] || fail "the main menu came $menu_ms ms after the launch (at most 2500)"
    settle
    import -window root "$work/silent-menu.png" || fail "no screenshot"
    [ -n "${PLIMSY_E2E_SHOTS:-}" ] && cp "$work/silent-menu.png" "$PLIMSY_E2E_SHOTS/"
    # The clean page closes at once, with the request still unanswered.
    "$closer" "$wid" || fail "the close request could not be sent"
    ends_within 5 || fail "the window did not close within 5 s while the server stays silent"
    no_messages
    say "silent server: the menu in time, nothing said to the child, the close at once"
    ;;
  slow)
    # ---- A slow server with a configuration that names a promotion picture ----
    fresh_data rated
    mkdir -p "$work/answers"
    start_server --answer-after "${PLIMSY_E2E_SLOW_SECONDS:-2}" --answers "$work/answers"
    convert -size 300x200 xc:'rgb(250,120,30)' "$work/answers/promo.png"
    printf '{"google_crosspromo":{"key":"variant-b","link":"%s/promo.png","appUrl":""},"google_other_event":"spring"}' \
      "$local" >"$work/answers/config"
    convert -size 120x90 xc:'rgb(20,160,90)' "$work/data/holiday.png"  # a picture put there
    start
    wait_for_menu
    say "slow server: start to menu: $menu_ms ms"
    [ "$menu_ms" -le 2500 ] || fail "the main menu came $menu_ms ms after the launch (at most 2500)"
    # What the network brings arrives after the menu, and is applied then.
    for _ in $(seq 300); do
      compgen -G "$work/cache/Plimsy/cross-promo-picture.*" >/dev/null && break
      kill -0 "$pid" 2>/dev/null || fail "the program ended while the picture came"
      sleep 0.1
    done
    compgen -G "$work/cache/Plimsy/cross-promo-picture.*" >/dev/null ||
      fail "the promotion picture is not in the cache folder: $(ls -R "$work/cache" 2>&1 | tr '\n' ' ')"
    ! compgen -G "$work/data/cross-promo-picture.*" >/dev/null || fail "the promotion picture is in the drawings folder"
    [ ! -e "$work/data/remote-config.json" ] || fail "the configuration's cache is in the drawings folder"
    [ -e "$work/cache/Plimsy/remote-config.json" ] || fail "the configuration's cache is not in the cache folder"
    [ "$(count "^POST $analytics_path")" -eq 1 ] || fail "the exposure event was sent $(count "^POST $analytics_path") times"
    grep -q '^GET /promo.png' "$work/requests" || fail "the picture was never asked for"
    settle
    click myDrawingsBtn
    wait_for backFromEmptyMyCreation
    settle
    import -window root "$work/slow-gallery.png" || fail "no screenshot"
    [ -n "${PLIMSY_E2E_SHOTS:-}" ] && cp "$work/slow-gallery.png" "$PLIMSY_E2E_SHOTS/"
    if last_block | grep -q '^drawing:'; then
      fail "my drawings shows tiles that are no drawings: $(last_block | grep '^drawing:' | tr '\n' ' ')"
    fi
    no_messages
    stop_program 30
    # The next start fetches again; the exposure was reported, so it is not sent again.
    start
    wait_for_menu
    say "slow server, second start: start to menu: $menu_ms ms"
    for _ in $(seq 300); do [ "$(count '^GET /promo.png')" -ge 2 ] && break; sleep 0.1; done
    [ "$(count '^GET /promo.png')" -ge 2 ] || fail "the second start did not fetch its configuration"
    sleep 0.5
    [ "$(count "^POST $analytics_path")" -eq 1 ] || fail "the exposure event was sent again on the next start"
    no_messages
    stop_program 30
    say "slow server: the menu in time, the exposure once, the picture in the cache and no tile"
    ;;
  close)
    # ---- With a store: close with unsaved strokes, keep: kept and closed, no rating ----
    fresh_data unrated
    start_server
    stroke_on_a_new_page
    "$closer" "$wid" || fail "the close request could not be sent"
    wait_for dialog:saveDialog:0
    click dialog:saveDialog:0
    if ! ends_within 15; then
      showing dialog:rateUsDialog:0 && fail "the rating question stands between the close and the window"
      fail "the window did not close after keep"
    fi
    [ "$(find "$work/data" -maxdepth 1 -name 'Drawing-*.json' | wc -l)" -eq 1 ] || fail "the drawing was not kept"
    no_messages_but_save=$(grep '^ui dialog:' "$work/out" | grep -v 'dialog:saveDialog' | sort -u || true)
    [ -z "$no_messages_but_save" ] || fail "more was asked than the save question: $no_messages_but_save"
    say "store configured: close, keep: kept and closed with no rating question"

    # ---- The shipped settings: no store, so a first save asks no rating question ----
    stop_recorder
    unset PLIMSY_PRODUCT_SETTINGS
    fresh_data unrated
    stroke_on_a_new_page
    click backButton
    wait_for dialog:saveDialog:0
    click dialog:saveDialog:0
    wait_for playBtn 30
    settle
    sleep 1
    showing dialog:rateUsDialog:0 && fail "the shipped settings name no store, yet the rating question came"
    grep -q '^ui dialog:rateUsDialog' "$work/out" && fail "the rating question showed with the shipped settings"
    [ "$(find "$work/data" -maxdepth 1 -name 'Drawing-*.json' | wc -l)" -eq 1 ] || fail "the drawing was not kept"
    grep -q 'example.com' "$work/err" "$work/out" && fail "the shipped settings sent something to a placeholder host"
    stop_program 30
    say "shipped settings: saved, no rating question, nothing sent to a placeholder"
    ;;
  *) fail "unknown part $part" ;;
  esac
done
say "passed"
