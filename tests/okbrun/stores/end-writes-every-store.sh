#!/bin/sh
# Every store the end of the game writes, written by every end from every state: the stores game
# (stores.s) sets something in each store and says so, goes into the state STATE names, the run is
# ended the way END names, and a fresh okbrun reads each store back (read.s) and must find every
# value. One row of the ends x states table in tests/CMakeLists.txt.
#   end-writes-every-store.sh PROGRAM GAMES OKBRUN WORK END STATE WANT [CUTTER]
# PROGRAM is tamsel or okbrun; GAMES holds the game folders stores-STATE and stores-read. END is
#   TERM, HUP, INT       that signal
#   TERM+HUP, HUP+TERM   a desktop's logout: both signals at once, in that order
#   TERM-TERM            the same signal twice at once (the end that will not wait)
#   close                the player's close (an event script)
#   timeout              --timeout 12
#   frames               --max-frames 20
#   self                 what STATE does ends the game (EndGame, an escaped exception, a fatal
#                        script error, memory used up)
#   lost                 the display lost: tamsel in a window of an X server of the test's own,
#                        its connection going through CUTTER (tamsel_display_cut), which is cut
# STATE is what the script does once every store is set (the variants in tests/CMakeLists.txt).
# WANT is the exit status the end must give; "a|b" takes either (two signals may find the first's
# end done or not).
# Exit 0 when all holds, 1 when not, 2 when the run could not start.
set -u
program=$1 games=$2 okbrun=$3 work=$4 end=$5 state=$6 want=$7 cutter=${8:-}
. "$(dirname "$0")/../tamsel/endrun.sh"
xvfb="" cut=""
finish() {
  kill -KILL "$pid" 2>/dev/null
  [ -n "$cut" ] && kill "$cut" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  exit "$1"
}
rm -rf "$work"
mkdir -p "$work/save" || exit 2
limit="" signals=""
case "$end" in
  TERM|HUP|INT) signals=$end ;;
  TERM+HUP) signals="TERM HUP" ;;
  HUP+TERM) signals="HUP TERM" ;;
  TERM-TERM) signals="TERM TERM" ;;
  close)
    { i=0; while [ $i -lt 5 ]; do echo wait; i=$((i + 1)); done; echo close; } > "$work/close.events"
    limit="--events $work/close.events" ;;
  timeout) limit="--timeout 12" ;;
  frames) limit="--max-frames 20" ;;
  self) ;;
  lost)
    . "$(dirname "$0")/../tamsel/own-xserver.sh"
    mkdir -p "$work/x"
    start_own_xserver "$work/x" || exit 2
    "$cutter" "$display" > "$work/cut.txt" 2>&1 &
    cut=$!
    wait_for_number "$work/cut.txt" $cut 100 "no cutter:" "$work/cut.txt" || finish 2
    DISPLAY=:$(head -n 1 "$work/cut.txt") TAMSEL_HEADLESS=0 SDL_AUDIODRIVER=dummy
    export DISPLAY TAMSEL_HEADLESS SDL_AUDIODRIVER ;;
  *) echo "unknown end $end"; exit 2 ;;
esac
game=$games/stores-$state
if [ "$state" = untouched ]; then
  # The stores the next run must leave alone. (Limits leave room for a slow start under a
  # sanitizer on a busy machine: the limit must come after every store is set.)
  if [ "$(basename "$program")" = okbrun ]; then
    "$program" --save-dir "$work/save" "$games/stores-endgame" > "$work/first.txt" 2>&1
  else
    "$program" --game "$games/stores-endgame" --save-dir "$work/save" -C=1 > "$work/first.txt" 2>&1
  fi || { echo "the run that sets every store failed:"; cat "$work/first.txt"; exit 2; }
fi
# Memory used up: an address-space cap the game's arrays of strings fill.
cap=unlimited
[ "$state" = memory ] && cap=1500000
if [ "$(basename "$program")" = okbrun ]; then
  # shellcheck disable=SC2086
  (ulimit -v $cap && exec "$program" --save-dir "$work/save" $limit "$game") > "$work/out.txt" 2>&1 &
else
  # shellcheck disable=SC2086
  (ulimit -v $cap && exec "$program" --game "$game" --save-dir "$work/save" $limit -C=1) > "$work/out.txt" 2>&1 &
fi
pid=$!
if [ "$end" = lost ]; then
  wait_until "every store was set" grep -q "every store set" "$work/out.txt"
  sleep 0.5
  kill -USR1 $cut
fi
if [ -n "$signals" ]; then
  wait_until "every store was set" grep -q "every store set" "$work/out.txt"
  # A long call or a busy loop is under way once the script says it goes there.
  case $state in native|busy*) sleep 0.5 ;; esac
  # The same signal twice: a standard signal pending is not queued twice, so the second waits
  # for the first's delivery.
  last=""
  for s in $signals; do
    [ "$s" = "$last" ] && sleep 0.3
    kill -"$s" $pid
    last=$s
  done
fi
# Ends that wait for a grace, a backstop or a limit take up to half a minute and more.
end_limit=1800
wait_for_end "the end ($end) was not taken"
[ -n "$cut" ] && kill $cut 2>/dev/null
[ -n "$xvfb" ] && kill $xvfb 2>/dev/null
cat "$work/out.txt"
failed=0
case "|$want|" in
  *"|$status|"*) ;;
  *) echo "exit status $status, not $want"; failed=1 ;;
esac
# A fresh process reads every store back.
"$okbrun" --debug --save-dir "$work/save" "$games/stores-read" > "$work/read.txt" 2>&1
stores="common 7|read 1|cursor 1|volume 37|mark 1|file 99"
IFS='|'
for line in $stores; do
  grep -qx "$line" "$work/read.txt" || { echo "read back: no line \"$line\""; failed=1; }
done
unset IFS
# Every account of the end comes after the fact: no line says it writes what it then did not.
if grep -q "writing what a close writes\|without writing the system data" "$work/out.txt"; then
  echo "a line told of a write before it was made"; failed=1
fi
[ $failed -eq 0 ] || { echo "--- what a fresh run read back"; cat "$work/read.txt"; }
exit $failed
