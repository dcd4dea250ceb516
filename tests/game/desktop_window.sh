#!/bin/sh
# Plays the desktop window on the virtual display this script runs under (xvfb-run), with real X
# input events: waits for the home screen, takes a screenshot with F12, clicks the play button,
# takes a second screenshot, quits with Ctrl+Q and writes the window's exit status.
#
#   desktop_window.sh EXE DATA_DIR LOG STATUS_FILE
set -u
exe=$1 data=$2 log=$3 status=$4

# Display and bus libraries that SDL loads keep a few small allocations to the end of the
# process; the leak checker would turn them into a failed exit.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" SDL_AUDIODRIVER=dummy \
  "$exe" --data-dir "$data" --window 768x1024 >"$log" 2>&1 &
pid=$!

wid=
tries=0
while [ -z "$wid" ] && [ $tries -lt 150 ]; do
  kill -0 $pid 2>/dev/null || break
  wid=$(xdotool search --onlyvisible --name '^Moonpetal Salon$' 2>/dev/null | head -n 1)
  [ -n "$wid" ] || sleep 0.2
  tries=$((tries + 1))
done
if [ -z "$wid" ]; then
  echo "no window" >"$status"
  kill $pid 2>/dev/null
  exit 1
fi

# The home screen takes touches 3 s after it opens.
sleep 4.5
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key F12
sleep 0.5

# The play button sits at (384, 98) of the design frame, inside the home screen's layer that is
# squashed to 0.8 about the frame's centre and lowered by 100: 80.8 units above the bottom.
eval "$(xdotool getwindowgeometry --shell "$wid")"
px=$((WIDTH / 2))
py=$((HEIGHT - HEIGHT * 808 / 10240))
xdotool mousemove $((X + px)) $((Y + py))
sleep 0.2
xdotool click 1

# The loading screen has faded in 1.6 s after the click.
sleep 2.5
xdotool key F12
sleep 0.5
xdotool key ctrl+q

wait $pid
echo "exit $?" >"$status"
