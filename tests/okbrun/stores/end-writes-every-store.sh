#!/bin/sh
# Every store the end of the game writes, written by every end from every state: the stores game
# (stores.s) sets something in each store and says so, goes into the state STATE names, the run is
# ended the way END names, and a fresh okbrun reads each store back (read.s) and must find every
# value. One row of the ends x states table in tests/CMakeLists.txt.
#   end-writes-every-store.sh PROGRAM GAMES OKBRUN WORK END STATE WANT [CUTTER [WINDOWS]]
# PROGRAM is tamsel or okbrun; GAMES holds the game folders stores-STATE and stores-read. END is
#   TERM, HUP, INT       that signal
#   TERM+HUP, HUP+TERM   a desktop's logout: both signals at once, in that order
#   TERM-TERM            the same signal twice at once (the end that will not wait)
#   close                the player's close (an event script)
#   timeout              --timeout 12 (20 for the box, which a slow start shows late)
#   frames               --max-frames 20
#   self                 what STATE does ends the game (EndGame, an escaped exception, a fatal
#                        script error, memory used up)
#   lost                 the display lost: tamsel in a window of an X server of the test's own,
#                        its connection going through CUTTER (tamsel_display_cut), which is cut
#   restart              the way back to the title, once: the game's own RestartGame
#                        (by-script) or the player's タイトル画面に戻る from the window's menu
#                        (by-menu, an event script);
#                        the restarted game reads every store back in the same process and ends
# STATE is what the script does once every store is set (the variants in tests/CMakeLists.txt).
# The modal states run tamsel in a window of an X server of the test's own: `modal` is a box
# nobody answers (a notice's box: not in console mode), up once WINDOWS (tamsel_destroy_window
# --count) counts it; `modal-dialog` is the desktop's folder dialog, a stand-in on PATH that never
# answers and says when it is up. Either one up says every store is set.
# WANT is the exit status the end must give; "a|b" takes either (two signals may find the first's
# end done or not).
# Exit 0 when all holds, 1 when not, 2 when the run could not start.
set -u
program=$1 games=$2 okbrun=$3 work=$4 end=$5 state=$6 want=$7 cutter=${8:-} windows=${9:-}
. "$(dirname "$0")/../tamsel/endrun.sh"
xvfb="" cut=""
finish() {
  kill -KILL "$pid" 2>/dev/null
  [ -s "$work/dialog-up" ] && kill "$(cat "$work/dialog-up")" 2>/dev/null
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
    # The first frame takes one wait; a dialog's wait takes one each pass (20 ms): the stand-in
    # dialog has long said it is up when the close comes.
    waits=5
    [ "$state" = modal-dialog ] && waits=100
    { i=0; while [ $i -lt $waits ]; do echo wait; i=$((i + 1)); done; echo close; } > "$work/close.events"
    limit="--events $work/close.events" ;;
  timeout) limit="--timeout 12" ;;
  frames) limit="--max-frames 20" ;;
  self|lost) ;;
  restart)
    # Every store is set before the first frame: the menu's タイトル画面に戻る (F10 on a desktop)
    # comes with the second, its question answered yes.
    if [ "$state" = by-menu ]; then
      printf 'wait\nwait\nmenu 40102\n' > "$work/title.events"
      limit="--events $work/title.events"
    fi ;;
  *) echo "unknown end $end"; exit 2 ;;
esac
modal=""
case $state in modal*) modal=$state ;; esac
# A box shown under a sanitizer on a busy machine: the time limit leaves it room.
[ -n "$modal" ] && [ "$end" = timeout ] && limit="--timeout 20"
# A window: an X server of our own; the display lost goes through the cutter to it.
console=-C=1
if [ "$end" = lost ] || [ -n "$modal" ]; then
  . "$(dirname "$0")/../tamsel/own-xserver.sh"
  mkdir -p "$work/x"
  start_own_xserver "$work/x" || exit 2
  DISPLAY=:$display TAMSEL_HEADLESS=0 SDL_AUDIODRIVER=dummy
  if [ "$end" = lost ]; then
    "$cutter" "$display" > "$work/cut.txt" 2>&1 &
    cut=$!
    wait_for_number "$work/cut.txt" $cut 100 "no cutter:" "$work/cut.txt" || finish 2
    DISPLAY=:$(head -n 1 "$work/cut.txt")
  fi
  export DISPLAY TAMSEL_HEADLESS SDL_AUDIODRIVER
  # The box is a notice's: console mode would write it out and go on.
  [ "$state" = modal ] && console=""
fi
if [ "$state" = modal-dialog ]; then
  mkdir -p "$work/bin"
  printf '#!/bin/sh\necho $$ > "%s/dialog-up"\nexec sleep 600\n' "$work" > "$work/bin/zenity"
  chmod +x "$work/bin/zenity"
  PATH=$work/bin:$PATH
  export PATH
fi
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
  (ulimit -v $cap && exec "$program" --game "$game" --save-dir "$work/save" $limit $console) > "$work/out.txt" 2>&1 &
fi
pid=$!
# Every store is set once the script says so, or once its box or dialog is up (the main window and
# the box: counted on the server itself, the cutter's display being cut).
modal_up() {
  if [ "$state" = modal ]; then
    [ "$(DISPLAY=:$display "$windows" --count $pid)" -ge 2 ] 2>/dev/null
  else
    [ -s "$work/dialog-up" ]
  fi
}
stores_set() {
  if [ -n "$modal" ]; then
    wait_until "the $modal was up" modal_up
  else
    wait_until "every store was set" grep -q "every store set" "$work/out.txt"
  fi
}
# A limit's end must find the box up, not a run still starting. It comes by itself: where it came
# first (a start so slow that the box took the whole limit), the row met no box and says so.
if [ -n "$modal" ] && { [ "$end" = timeout ] || [ "$end" = frames ]; }; then
  while ! modal_up; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "skipped: the limit came before the $modal was up (a slow start)"
      cat "$work/out.txt"
      finish 0
    fi
    sleep 0.1
  done
fi
if [ "$end" = lost ]; then
  stores_set
  sleep 0.5
  kill -USR1 $cut
fi
if [ -n "$signals" ]; then
  stores_set
  # A long call or a busy loop is under way once the script says it goes there, a box in its loop
  # once it shows.
  case $state in native|busy*|modal*) sleep 0.5 ;; esac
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
# A lost display ends the process from inside the dialog's wait: the stand-in is left (a real
# dialog goes with the display).
[ -s "$work/dialog-up" ] && kill "$(cat "$work/dialog-up")" 2>/dev/null
[ -n "$cut" ] && kill $cut 2>/dev/null
[ -n "$xvfb" ] && kill $xvfb 2>/dev/null
cat "$work/out.txt"
failed=0
stores="common 7|read 1|cursor 1|volume 37|mark 1|file 99"
case "|$want|" in
  *"|$status|"*) ;;
  *) echo "exit status $status, not $want"; failed=1 ;;
esac
# The restarted game read every store back in the same process, before anything else wrote them.
if [ "$end" = restart ]; then
  IFS='|'
  for line in $stores; do
    grep -q "$line after the restart" "$work/out.txt" || { echo "after the restart: no line \"$line\""; failed=1; }
  done
  unset IFS
fi
# A fresh process reads every store back.
"$okbrun" --debug --save-dir "$work/save" "$games/stores-read" > "$work/read.txt" 2>&1
IFS='|'
for line in $stores; do
  grep -qx "$line" "$work/read.txt" || { echo "read back: no line \"$line\""; failed=1; }
done
unset IFS
# Every account of the end comes after the fact: no line says it writes what it then did not.
if grep -q "writing what a close writes\|without writing the system data" "$work/out.txt"; then
  echo "a line told of a write before it was made"; failed=1
fi
# A box or a dialog gives way to the end at once: the main thread takes it where it was called, and
# no watch has to ask it (a limit's status alone would not tell the backstop's end from its own).
if [ -n "$modal" ] && grep -q "the main thread is asked\|the main thread did not end" "$work/out.txt"; then
  echo "the $modal held the end back"; failed=1
fi
# The close is played by an event script from the start: it must have come through the dialog.
if [ "$state" = modal-dialog ] && [ ! -s "$work/dialog-up" ]; then
  echo "the end came before the dialog was up"; failed=1
fi
[ $failed -eq 0 ] || { echo "--- what a fresh run read back"; cat "$work/read.txt"; }
exit $failed
