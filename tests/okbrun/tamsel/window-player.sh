#!/bin/sh
# The player's window on a desktop with a window manager (openbox, on an X server of the test's
# own), driven as a player drives it (xdotool: the X server's own input, the window manager's
# moves and minimising).
#   window-player.sh TAMSEL GAME WORK OPENBOX WINDOWS CASE
# WINDOWS is tamsel_destroy_window (its --close sends what a click on the close box sends). CASE:
#   place  the window moved, then minimised, then SIGTERM: the next start opens it where it was
#          last seen (not where the start before had put it)
#   quit   the window moved off the screen's middle, its close box clicked twice: one question,
#          centred on the window, which takes the keyboard (also after a click on the main window
#          under it); Escape answers no and the game goes on, with no second question; the next
#          close's question is answered by Enter (yes): the game ends with 0 and writes its
#          window's setting
# Exit 0 when all holds, 1 when not, 2 when the run could not start.
set -u
tamsel=$1 game=$2 root=$3 openbox=$4 windows=$5 case=$6
. "$(dirname "$0")/endrun.sh"
. "$(dirname "$0")/own-xserver.sh"
rm -rf "$root"
mkdir -p "$root/save" || exit 2
xvfb="" wm="" pid=""
finish() {
  kill -KILL "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  exit "$1"
}
start_own_xserver "$root" || finish 2
DISPLAY=:$display
export DISPLAY
"$openbox" >"$root/openbox.txt" 2>&1 &
wm=$!
work=$root
failed=0

# start NAME: the game on its title, `pid` and `main` (its window) set.
start() {
  work=$root/$1
  mkdir -p "$work" || finish 2
  write_ready_events
  "$tamsel" --game "$game" --save-dir "$root/save" --events "$work/ready.events" --shots "$work/shots" \
    >"$work/out.txt" 2>&1 &
  pid=$!
  wait_until "the title was up" test -s "$work/shots/ready.png"
  main=$(xdotool search --pid "$pid" | head -n 1)
  [ -n "$main" ] || { echo "no window of the game"; finish 2; }
  # The window manager's first placing has settled (the window service waits 2 s for it).
  sleep 2.5
}
shown() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
# until_true WHAT COMMAND...: up to 10 s.
until_true() {
  what=$1
  shift
  n=0
  while ! "$@"; do
    n=$((n + 1))
    if [ $n -gt 100 ]; then echo "never $what"; failed=1; return 1; fi
    sleep 0.1
  done
}
place() { xdotool getwindowgeometry "$main" | sed -n 's/^ *Position: \([0-9-]*,[0-9-]*\).*/\1/p'; }
# centre WINDOW: the middle of its client area on the screen, "x y".
centre() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
}
# near A B: two centres at most a pixel apart either way.
near() {
  set -- $1 $2
  dx=$(($1 - $3)) dy=$(($2 - $4))
  [ ${dx#-} -le 1 ] && [ ${dy#-} -le 1 ]
}
end_with() {
  wait_for_end "$2"
  [ "$status" -eq "$1" ] || { echo "$2: exit status $status, not $1"; cat "$work/out.txt"; failed=1; }
}

case $case in
place)
  start first
  before=$(place)
  xdotool windowmove "$main" 601 320
  until_true "the window moved" sh -c "[ \"\$(xdotool getwindowgeometry $main | sed -n 's/^ *Position: \([0-9-]*,[0-9-]*\).*/\1/p')\" != '$before' ]"
  sleep 0.5
  seen=$(place)
  xdotool windowminimize "$main"
  until_true "the window minimised" sh -c "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -eq 0 ]"
  kill -TERM "$pid"
  end_with 0 "the game after SIGTERM"
  start again
  again=$(place)
  echo "started at $before, moved to $seen, minimised, ended; started again at $again"
  [ "$again" = "$seen" ] || { echo "the window did not open where it was last seen"; failed=1; }
  kill -TERM "$pid"
  end_with 0 "the second start after SIGTERM"
  ;;
quit)
  start quit
  # Off the screen's middle, so that a box centred on the screen is not on the window's.
  before=$(place)
  xdotool windowmove "$main" 150 120
  until_true "the window moved" sh -c "[ \"\$(xdotool getwindowgeometry $main | sed -n 's/^ *Position: \([0-9-]*,[0-9-]*\).*/\1/p')\" != '$before' ]"
  sleep 0.5
  "$windows" --close "$main"
  sleep 0.3
  "$windows" --close "$main"
  until_true "the question was up" sh -c "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -ge 2 ]"
  box=$(xdotool search --onlyvisible --pid "$pid" | grep -vx "$main" | head -n 1)
  # The question is the window's: centred on it (the window manager's placing settled).
  n=0
  while ! near "$(centre "$box")" "$(centre "$main")"; do
    n=$((n + 1))
    if [ $n -gt 30 ]; then
      echo "the question is centred at $(centre "$box"), the window at $(centre "$main")"
      failed=1
      break
    fi
    sleep 0.1
  done
  # A click on the main window under the box: the window manager gives it the focus.
  xdotool mousemove --window "$main" 40 300 click 1
  until_true "the question took the keyboard" sh -c "[ \"\$(xdotool getwindowfocus)\" = '$box' ]"
  xdotool key Escape
  until_true "Escape answered the question" sh -c "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -eq 1 ]"
  # The second click's close is not asked again.
  sleep 1.5
  [ "$(shown)" -eq 1 ] || { echo "the question was asked again"; failed=1; }
  kill -0 "$pid" 2>/dev/null || { echo "the game ended after no"; failed=1; }
  "$windows" --close "$main"
  until_true "the question was up again" sh -c "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -ge 2 ]"
  box=$(xdotool search --onlyvisible --pid "$pid" | grep -vx "$main" | head -n 1)
  until_true "the question took the keyboard again" sh -c "[ \"\$(xdotool getwindowfocus)\" = '$box' ]"
  xdotool key Return
  end_with 0 "the game after Enter on the question"
  [ -s "$root/save/WindowSetting.sav" ] || { echo "the window's setting was not written"; failed=1; }
  ;;
*)
  echo "unknown case $case"
  finish 2
  ;;
esac
[ $failed -eq 0 ] || cat "$work/out.txt"
kill "$wm" 2>/dev/null
kill "$xvfb" 2>/dev/null
exit $failed
