#!/bin/sh
# Plays the desktop window on the virtual display this script runs under (xvfb-run), with real X
# input events: waits until the home screen takes touches, takes a screenshot with F12, clicks the
# play button, takes a second screenshot once the loading screen is shown, quits with Ctrl+Q and
# writes the window's exit status. Every step waits for what the window shows or logs, never for
# a guessed time.
#
#   desktop_window.sh EXE DATA_DIR LOG STATUS_FILE
set -u
exe=$1 data=$2 log=$3 status=$4

# Display and bus libraries that SDL loads keep a few small allocations to the end of the
# process; the leak checker would turn them into a failed exit.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" SDL_AUDIODRIVER=dummy \
  "$exe" --data-dir "$data" --window 768x1024 >"$log" 2>&1 &
pid=$!

fail() {
  echo "$1" >"$status"
  kill $pid 2>/dev/null
  exit 1
}

# Waits until the log holds COUNT lines with TEXT, for at most TENTHS tenths of a second.
logged() {
  text=$1 count=$2 tenths=$3
  while [ "$(grep -c -F -- "$text" "$log")" -lt "$count" ]; do
    kill -0 $pid 2>/dev/null || return 1
    [ "$tenths" -gt 0 ] || return 1
    sleep 0.1
    tenths=$((tenths - 1))
  done
}

# The window is looked for once the home screen is shown: SDL may replace the first window it
# maps while it sets up the renderer, and a busy machine can show that first one long enough to be
# found and gone again by the time it is measured.
logged "desktop: screen Main_Screen shown" 1 300 || fail "no home screen"
geometry=
tries=0
while [ -z "$geometry" ] && [ $tries -lt 100 ]; do
  kill -0 $pid 2>/dev/null || break
  wid=$(xdotool search --onlyvisible --name '^Moonpetal Salon$' 2>/dev/null | tail -n 1)
  [ -n "$wid" ] && geometry=$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null)
  [ -n "$geometry" ] || sleep 0.2
  tries=$((tries + 1))
done
[ -n "$geometry" ] || fail "no window"
xdotool windowfocus --sync "$wid" 2>/dev/null || true

# Points of the home screen's layer, which is squashed to 0.8 about the frame's centre and lowered
# by 100: the more-games button (680, 1186.6) shows 951.7 units above the bottom, the play button
# (384, 98) 80.8 units.
eval "$geometry"
click() {
  xdotool mousemove $((X + WIDTH * $1 / 768)) $((Y + HEIGHT - HEIGHT * $2 / 10240))
  xdotool click 1
}

# The home screen takes touches 3 s of game time after it opens (longer in real time on a busy
# machine, where long frames are clamped). The more-games button only asks the host for
# the store page (a log line) and changes nothing on the screen, so it is pressed until it answers.
presses=0
until logged "store page is not opened" 1 2; do
  presses=$((presses + 1))
  [ $presses -lt 150 ] || fail "the home screen never took a touch"
  click 680 9517
done

xdotool key F12
logged "screenshot saved as" 1 50 || fail "no first screenshot"

click 384 808
logged "promotion button would hide" 1 50 || fail "the play button did not answer"
logged "desktop: screen LoadinScreen shown" 1 100 || fail "no loading screen"
xdotool key F12
logged "screenshot saved as" 2 50 || fail "no second screenshot"
xdotool key ctrl+q

wait $pid
echo "exit $?" >"$status"
