# tests/e2e/e2e_lib.bash: what the end-to-end scripts share. It is sourced, never run (the test
# command runs every tests/e2e/*.sh). A script sets `name` (its name in messages), `build` and
# `exe`, may define `say` (a line of progress) and `fail` (which says what went wrong and exits
# non-zero; else the ones below), then sources this file.
# The program's standard output goes to "$work/out", its process id is in `pid`, its window's
# id in `wid`; screenshots go to the folder `shots`; `recorder` is the local recording server's
# program, for a script that starts one.

# Exits with a message unless every file given is a program that can run.
e2e_need_programs() {  # FILE...
  local f
  for f in "$@"; do
    [ -x "$f" ] || { echo "$name: no program at $f"; exit 1; }
  done
}

# Exits with a message unless the tools that drive a real window are installed.
e2e_need_tools() {
  local tool
  for tool in xvfb-run xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing (scripts/setup.sh test)"; exit 1; }
  done
}

# Runs the script again inside a fresh Xvfb at 1280 x 800, once the tools it needs are found.
e2e_enter_xvfb() {
  if [ -z "${PLIMSY_E2E_INSIDE_XVFB:-}" ]; then
    e2e_need_tools
    export PLIMSY_E2E_INSIDE_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
  fi
}

# Runs the script again, and waits for it, inside a fresh Xvfb screen of $1 ("WxH") with the
# arguments after it (for a script that looks at more than one shape of screen).
e2e_run_in_screen() {  # WxH [ARG...]
  local shape=$1
  shift
  PLIMSY_E2E_INSIDE_XVFB=1 xvfb-run -a -s "-screen 0 ${shape}x24" "$0" "$@"
}

# Makes the work folder `work` (which also holds the cache folder) and removes it at exit,
# after ending the program and the local recording server if they still run.
e2e_make_work() {  # prefix
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  # The gallery's previews go with the work folder, not into the user's cache.
  export XDG_CACHE_HOME="$work/cache"
  pid=
  server=
  trap e2e_cleanup EXIT
}
e2e_cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  stop_recorder
  rm -rf "$work"
}

# ---- The program ----

# Starts the program on the data folder "$work/data" with the interface trace on and the
# arguments given (more environment as assignments before the call), and waits for its window.
start_program() {  # [ARG...]
  : >"$work/out"
  PLIMSY_TRACE_UI=1 "$exe" --data-dir "$work/data" "$@" >"$work/out" 2>"$work/err" &
  pid=$!
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Plimsy$' | head -1) ||
    fail "no window appeared within 60 s"
}

# Whether the program ends within $1 seconds; once it has, fails unless its status was 0 ($2,
# when given, says after what).
ends_within() {  # SECONDS [WHAT]
  timeout "$1" tail --pid="$pid" -f /dev/null || return 1
  local status=0
  wait "$pid" || status=$?
  pid=
  [ $status -eq 0 ] || fail "the program ended with status $status${2:+: $2}"
}

# Ends the program with SIGTERM and fails unless it ends cleanly within $1 seconds (default 60;
# $2, when given, says after what).
stop_program() {  # [SECONDS [WHAT]]
  kill -TERM "$pid"
  ends_within "${1:-60}" "${2:-}" || fail "the program did not end within ${1:-60} s of SIGTERM${2:+ $2}"
}

# Writes the product settings from standard input and points the program at them.
product_settings() {
  cat >"$work/product.json"
  export PLIMSY_PRODUCT_SETTINGS="$work/product.json"
}

# Product settings whose probe asks a closed local port, so nothing leaves the machine, with the
# further members given (each a `"key": value` text).
offline_settings() {  # [MEMBER...]
  local members=('"probeAddress": "http://127.0.0.1:9/probe"' "$@")
  product_settings < <(IFS=,; echo "{${members[*]}}")
}

# Starts the local server that records every request it hears into "$work/requests" (options as
# e2e_http_recorder takes them); `server` is its process id, `local` its address.
start_recorder() {  # [OPTION...]
  stop_recorder
  rm -f "$work/port"
  : >"$work/requests"
  "$recorder" "$work/port" "$work/requests" "$@" &
  server=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
  [ -s "$work/port" ] || fail "the local server did not start"
  local="http://127.0.0.1:$(cat "$work/port")"
}

# Stops the local recording server if it runs.
stop_recorder() {
  if [ -n "${server:-}" ] && kill -0 "$server" 2>/dev/null; then
    kill -TERM "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  server=
}

# ---- The interface trace (PLIMSY_TRACE_UI=1) ----

# The last complete list of the trace: "NAME X Y W H" lines. A name may hold blanks, so a
# control's place is always the last four fields of its line.
last_block() {
  awk '/^ui begin$/ { n = 0; delete b; open = 1; next }
       /^ui end$/ { if (open) { out = ""; for (i = 1; i <= n; i++) out = out b[i] "\n"; last = out }; open = 0; next }
       open && /^ui / { b[++n] = substr($0, 4) }
       END { printf "%s", last }' "$work/out"
}

# "X Y W H" of the control named $1 in the last list; nothing when it is not there.
where() {
  last_block | awk -v name="$1" '{ n = NF; k = $1; for (i = 2; i <= n - 4; i++) k = k " " $i
                                   if (k == name) print $(n-3), $(n-2), $(n-1), $n }' | tail -1
}

# Whether the control named $1 is in the last list.
showing() { [ -n "$(where "$1")" ]; }

# Runs the command after the first three words every 0.05 s until it succeeds; fails when the
# program ends first ("... while waiting for $2") or when $1 seconds pass (with $3).
e2e_poll() {  # SECONDS WAITING-FOR LATE-MESSAGE COMMAND...
  local seconds=$1 waiting=$2 late=$3 waited=0
  shift 3
  until "$@"; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $waiting"
    [ "$waited" -ge $((seconds * 20)) ] && fail "$late"
    sleep 0.05
    waited=$((waited + 1))
  done
}

# Whether the control named $1 is not in the last list.
gone() { ! showing "$1"; }

# Waits up to $2 seconds (default 30) until the control shows.
wait_for() {  # CONTROL [SECONDS]
  e2e_poll "${2:-30}" "$1" "$1 did not show within ${2:-30} s" showing "$1"
}

# Waits up to $2 seconds (default 30) until the control is gone.
wait_gone() {  # CONTROL [SECONDS]
  e2e_poll "${2:-30}" "$1 to go" "$1 did not go within ${2:-30} s" gone "$1"
}

# Clicks the middle of the control once it shows.
click() {
  wait_for "$1"
  local x y w h
  read -r x y w h <<<"$(where "$1")"
  xdotool mousemove --window "$wid" $((x + w / 2)) $((y + h / 2)) click 1
}

# Waits until no flow runs (the busy guard is gone) and the list stays the same for $1 seconds
# (default 0.3): the animations are over.
settle() {  # [SECONDS]
  wait_gone busyGuard
  local before after
  for _ in $(seq 100); do
    before=$(last_block)
    sleep "${1:-0.3}"
    after=$(last_block)
    [ "$before" = "$after" ] && ! showing busyGuard && return 0
  done
  fail "the screen did not settle"
}

# What a failing script shows of the program: the last list of the trace and its last errors.
show_trace_and_errors() {
  echo "--- last interface trace"; last_block 2>/dev/null || true
  echo "--- program errors"; tail -30 "$work/err" 2>/dev/null || true
}

# Unless the script says otherwise: a line of progress under the script's name.
if ! declare -F say >/dev/null; then
  say() { echo "$name: $*"; }
fi

# Unless the script says otherwise: tells what went wrong and what the program showed, and exits.
if ! declare -F fail >/dev/null; then
  fail() {
    say "FAILED: $*"
    show_trace_and_errors
    exit 1
  }
fi

# ---- The mouse and the screen ----

# How many times the input trace (PLIMSY_TRACE_INPUT=1) has told a finger going up.
fingers_up() { grep -c '^finger up ' "$work/out" || true; }

# A drag of the mouse through the points "x,y x,y ...", window pixels; waits until the input
# trace tells that the finger went up.
drag() {  # POINT...
  local ups first=1 p
  ups=$(fingers_up)
  for p in "$@"; do
    xdotool mousemove --window "$wid" "${p%,*}" "${p#*,}"
    if [ $first = 1 ]; then xdotool mousedown 1; first=0; fi
    sleep 0.02
  done
  xdotool mouseup 1
  for _ in $(seq 200); do [ "$(fingers_up)" -gt "$ups" ] && return 0; sleep 0.05; done
  fail "the drag never ended on the board"
}

# Waits $2 seconds (default 0.5) for a picture to settle on screen, then takes a screenshot of
# the whole screen into "$shots/$shot_prefix$1.png" (`shot_prefix` may be unset).
shot() {  # NAME [SECONDS]
  sleep "${2:-0.5}"
  import -window root "$shots/${shot_prefix:-}$1.png" || fail "no screenshot"
}

# Waits up to $2 seconds for $3 (default 1) lines matching $1 in the program's output.
wait_for_lines() {  # PATTERN SECONDS [COUNT]
  e2e_poll "$2" "\"$1\"" "no \"$1\" within $2 s" has_lines "$1" "${3:-1}"
}
# Whether the program's output holds at least $2 lines matching $1.
has_lines() { [ "$(grep -cE "$1" "$work/out" 2>/dev/null || true)" -ge "$2" ]; }

# The colour of pixel (x, y) of a PNG (top-left origin) as "r g b".
pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 |
    sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/'
}

# Whether two "r g b" colours differ by at most $3 in every channel.
near() {
  local -a a=($1) b=($2)
  local i
  for i in 0 1 2; do
    local d=$((a[i] - b[i]))
    [ ${d#-} -le "$3" ] || return 1
  done
}

# Whether "r g b" is the Marker's first colour, red: a strong red channel, weak others.
is_red() {
  local -a c=($1)
  [ "${c[0]}" -ge 200 ] && [ "${c[1]}" -le 70 ] && [ "${c[2]}" -le 70 ]
}

# The preferences of a family that accepted the terms and gave a rating on an earlier run.
seed_earlier_run() {  # data folder
  mkdir -p "$1"
  echo '{"ints":{"WasAcceptedAgreement":1,"WasRatedBefore":1},"floats":{},"strings":{}}' \
    >"$1/prefs.json"
}
