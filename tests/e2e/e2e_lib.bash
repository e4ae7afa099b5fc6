# tests/e2e/e2e_lib.bash: what the end-to-end scripts share. It is sourced, never run (the test
# command runs every tests/e2e/*.sh). A script sets `name` (its name in messages), `build` and
# `exe`, defines `fail` (which says what went wrong and exits non-zero), then sources this file.
# The program's standard output goes to "$work/out", its process id is in `pid`.

# Runs the script again inside a fresh Xvfb at 1280 x 800, once the tools it needs are found.
e2e_enter_xvfb() {
  if [ -z "${PLIMSY_E2E_INSIDE_XVFB:-}" ]; then
    local tool
    for tool in xvfb-run xdotool import convert; do
      command -v "$tool" >/dev/null || { echo "$name: $tool is missing (scripts/setup.sh test)"; exit 1; }
    done
    export PLIMSY_E2E_INSIDE_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
  fi
}

# Makes the work folder `work` (which also holds the cache folder) and removes it at exit,
# after killing the program if it still runs and calling e2e_extra_cleanup when the script
# defines it.
e2e_make_work() {  # prefix
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  # The gallery's previews go with the work folder, not into the user's cache.
  export XDG_CACHE_HOME="$work/cache"
  pid=
  trap e2e_cleanup EXIT
}
e2e_cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  if declare -F e2e_extra_cleanup >/dev/null; then e2e_extra_cleanup; fi
  rm -rf "$work"
}

# Waits up to $2 seconds for $3 (default 1) lines matching $1 in the program's output.
wait_for_lines() {
  local pattern=$1 seconds=$2 count=${3:-1} waited=0
  until [ "$(grep -cE "$pattern" "$work/out" 2>/dev/null || true)" -ge "$count" ]; do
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
