#!/bin/sh
# The desktop lost at a moment the test chooses: the game talks to its X server through a display
# of the test's own (tamsel_display_cut), which is cut -- every connection closed, as when the
# server ends -- after so many bytes, before a request of a kind, or at a signal. Each run must end
# by itself within 60 s with the status the README gives (11 while the main window is being made,
# 13 after), never by a signal, with its line, leave the single-instance lock free for the next
# start, and, once the game was up, have written the files a close writes.
#   display-cut.sh TAMSEL GAME WORK CUTTER PHASE -- FILE...
# PHASE: making (cuts at the requests of the window's making and showing), bytes (a cut once the
# title is up, then at fractions of the bytes it took to get there), end (the close a signal
# starts, cut at its hiding of the window and after), requests (before every request of the start
# up to the window's showing, with the renderer SDL picks on the server, OpenGL on Xvfb), time
# (every 0.05 s over the first 3 s from the game's first connection). FILE names are below each
# run's save folder. Exit 0 when all holds, 1 when not, 2 when a run could not start.
# The requests and time phases run their cut points side by side (TAMSEL_CUT_JOBS at a time,
# default 4), each through this script again as PHASE point:SERVER:SPEC, in a folder of WORK.
set -u
tamsel=$1 game=$2 root=$3 cutter=$4 phase=$5
shift 5
shift
files=$*
. "$(dirname "$0")/endrun.sh"
xvfb="" cut=""
finish() {
  kill -KILL "$pid" 2>/dev/null
  [ -n "$cut" ] && kill "$cut" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  exit "$1"
}
pid=""
work=$root
. "$(dirname "$0")/own-xserver.sh"

# One cut point of many, beside the others: its own cutter, folder and runtime folder (the lock).
case $phase in
point:*)
  spec=${phase#point:}
  server=${spec%%:*}
  spec=${spec#*:}
  work=$root/point-$(echo "$spec" | tr '=/' '--')
  rm -rf "$work"
  mkdir -p "$work/save" || exit 2
  write_ready_events
  # shellcheck disable=SC2086
  "$cutter" "$server" $spec >"$work/cut.txt" 2>&1 &
  cut=$!
  wait_for_number "$work/cut.txt" $cut 100 "no cutter:" "$work/cut.txt" || finish 2
  TAMSEL_HOME=$work/home DISPLAY=:$(head -n 1 "$work/cut.txt") "$tamsel" --game "$game" --events "$work/ready.events" \
    --shots "$work/shots" --save-dir "$work/save" -C=1 >"$work/out.txt" 2>&1 &
  pid=$!
  wait_for_end "the game cut at $spec"
  kill $cut 2>/dev/null
  wait $cut 2>/dev/null
  failed=0
  case $status in
  11) grep -qF "the main window could not be made" "$work/out.txt" || { echo "$spec: no line of status 11"; failed=1; } ;;
  13)
    grep -qF "the game ends as a close of its window ends it (exit status 13)" "$work/out.txt" ||
      { echo "$spec: no line of status 13"; failed=1; }
    if [ -s "$work/shots/ready.png" ]; then
      for f in $files; do
        [ -s "$work/save/$f" ] || { echo "$spec: not written at the end: $f"; failed=1; }
      done
    fi
    ;;
  *) echo "$spec: exit status $status, not 11 or 13"; failed=1 ;;
  esac
  # The lock is free for the next start.
  for lock in "$work"/home/Runtime/*.lock; do
    [ -e "$lock" ] || continue
    flock -n "$lock" true || { echo "$spec: the lock $lock is still held"; failed=1; }
  done
  if [ $failed -ne 0 ]; then
    echo "---- $spec: output"
    cat "$work/out.txt"
    exit 1
  fi
  echo "$spec: exit status $status"
  exit 0
  ;;
esac

rm -rf "$root"
mkdir -p "$root" || exit 2
# One X server for every run, on a display number it chooses.
start_own_xserver "$root" || finish 2
server=$display
total_failed=0

# points SPEC...: each SPEC a cut point, TAMSEL_CUT_JOBS of them at a time.
points() {
  for spec in "$@"; do echo "$spec"; done |
    xargs -P "${TAMSEL_CUT_JOBS:-4}" -I @ sh "$0" "$tamsel" "$game" "$root" "$cutter" "point:$server:@" -- $files \
    >"$root/points.txt" 2>&1
  points_status=$?
  grep -v ': exit status 1[13]$' "$root/points.txt"
  echo "$(grep -c ': exit status 1[13]$' "$root/points.txt") of $# cut points ended as they should"
  [ $points_status -eq 0 ] || total_failed=1
}

# run NAME SPEC WHEN: one run through a cutter made with SPEC ("" cuts only at its signal). WHEN:
# now (nothing more), title-cut (the cutter's signal once the title is up), title-close (SIGTERM to
# the game once the title is up). Sets `status` and `work`.
run() {
  name=$1 spec=$2 when=$3
  work=$root/$name
  mkdir -p "$work/save" || finish 2
  write_ready_events
  # shellcheck disable=SC2086
  "$cutter" "$server" $spec >"$work/cut.txt" 2>&1 &
  cut=$!
  wait_for_number "$work/cut.txt" $cut 100 "no cutter:" "$work/cut.txt" || finish 2
  DISPLAY=:$(head -n 1 "$work/cut.txt") "$tamsel" --game "$game" --events "$work/ready.events" --shots "$work/shots" \
    --save-dir "$work/save" -C=1 >"$work/out.txt" 2>&1 &
  pid=$!
  case $when in
  now) ;;
  title-cut)
    wait_until "the title was up" test -s "$work/shots/ready.png"
    kill -USR1 $cut
    ;;
  title-close)
    wait_until "the title was up" test -s "$work/shots/ready.png"
    kill -TERM $pid
    ;;
  esac
  wait_for_end "the game after the cut ($name)"
  kill $cut 2>/dev/null
  wait $cut 2>/dev/null
  cut=""
  sed -n 2p "$work/cut.txt"
}

# check NAME WANT...: the run ended with one of the statuses WANT (11 or 13), with the line of that
# status; the lock is free again; with 13 after the title, the files a close writes are there.
check() {
  name=$1
  shift
  failed=0
  ok=0
  for want in "$@"; do [ "$status" -eq "$want" ] && ok=1; done
  if [ $ok -eq 0 ]; then
    echo "$name: exit status $status, not one of $*"
    failed=1
  elif [ "$status" -eq 11 ]; then
    grep -qF "the main window could not be made" "$work/out.txt" || { echo "$name: no line of status 11"; failed=1; }
  else
    grep -qF "the game ends as a close of its window ends it (exit status 13)" "$work/out.txt" ||
      { echo "$name: no line of status 13"; failed=1; }
    if [ -s "$work/shots/ready.png" ]; then
      for f in $files; do
        [ -s "$work/save/$f" ] || { echo "$name: not written at the end: $f"; failed=1; }
      done
    fi
  fi
  # The next start finds the lock free: a scripted run that another copy holds it from ends with 8.
  TAMSEL_HEADLESS=1 "$tamsel" --game "$game" --save-dir "$work/again" --max-frames 1 -C=1 >"$work/again.txt" 2>&1
  again=$?
  if [ $again -eq 8 ]; then echo "$name: the next start found the game running"; failed=1; fi
  if [ $failed -ne 0 ]; then
    echo "---- $name: output"
    cat "$work/out.txt"
    total_failed=1
  else
    echo "$name: exit status $status"
  fi
}

# The bytes a run's cutter passed before it cut.
cut_bytes() {
  k=$(sed -n 's/^cut after \([0-9]*\) bytes$/\1/p' "$root/$1/cut.txt")
  [ -n "$k" ] || { echo "$1: the cutter told no bytes"; finish 2; }
  echo "$k"
}

case $phase in
making)
  # The requests of the window's making, in the order they come (11: the window was not made):
  # its colour map, the window, the window SDL makes anew for OpenGL (the first one destroyed),
  # that one's colour map; then a few requests after the made window is shown, which waits for
  # the server's answer (13).
  for case in request=78:11 request=1:11 request=4:11 request=78/2:11 request=8+3:13; do
    spec=${case%:*}
    name=making-$(echo "$spec" | tr '=/+' '-__')
    run "$name" "$spec" now
    check "$name" "${case#*:}"
  done
  ;;
bytes)
  # Cut while the game runs, the title up; then cut at the window's showing; then at bytes spread
  # over the connection's set-up and the window's making (before the showing: 11 or 13, as far as
  # the window got) and over the first frames (after it: 13).
  run running "" title-cut
  check running 13
  up=$(cut_bytes running)
  run shown request=8 now
  check shown 13
  shown=$(cut_bytes shown)
  for part in 1 8 16 32 48 56 63; do
    k=$((shown * part / 64))
    run "bytes-$k" "bytes=$k" now
    check "bytes-$k" 11 13
  done
  for part in 1 2 3 4 5 6 7; do
    k=$((shown + (up - shown) * part / 8))
    run "bytes-$k" "bytes=$k" now
    check "bytes-$k" 13
  done
  ;;
end)
  # The close a signal starts: its hiding of the window (which waits for the server's answer),
  # and the requests after it, the renderer's and the window's end.
  for after in 0 3 6 9; do
    run "end-hide-$after" "request=10+$after" title-close
    check "end-hide-$after" 13
  done
  ;;
requests)
  # How many requests the start sends before the window's showing, and which renderer it made.
  export TAMSEL_DEBUG_OUTPUT=1
  run shown request=8 now
  unset TAMSEL_DEBUG_OUTPUT
  check shown 13
  grep -q "^window: renderer opengl$" "$root/shown/out.txt" ||
    { echo "the renderer was not OpenGL:"; grep "^window:" "$root/shown/out.txt"; total_failed=1; }
  shown=$(sed -n 's/^cut after \([0-9]*\) requests$/\1/p' "$root/shown/cut.txt")
  [ -n "$shown" ] || { echo "the cutter told no requests"; finish 2; }
  specs=""
  k=1
  while [ $k -le "$shown" ]; do
    specs="$specs request=any/$k"
    k=$((k + 1))
  done
  # shellcheck disable=SC2086
  points $specs
  ;;
time)
  specs=""
  t=0
  while [ $t -le 3000 ]; do
    specs="$specs ms=$t"
    t=$((t + 50))
  done
  # shellcheck disable=SC2086
  points $specs
  ;;
*)
  echo "unknown phase: $phase"
  finish 2
  ;;
esac
kill $xvfb 2>/dev/null
exit $total_failed
