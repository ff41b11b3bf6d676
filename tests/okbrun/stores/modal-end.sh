#!/bin/sh
# The end of the process gets past every modal loop: in a real window (an X server of the test's
# own), the stores game sets every store, opens what CASE names and waits in it; then the end comes
# and the run must end, taken within the signal's grace (its status says so), and a fresh okbrun
# must read every store back.
#   modal-end.sh TAMSEL GAMES OKBRUN WORK CASE WINDOWS
# WINDOWS counts a process's windows (tamsel_destroy_window --count). CASE is one of
#   quit          the close's question ("ゲームを終了しますか？"), then SIGTERM        status 0
#   notice        a notice box the script shows, then SIGTERM                       status 0
#   ask           an OK/cancel box the script shows, then SIGTERM                   status 0
#   web           the question before a web page opens, then SIGTERM                status 0
#   dialog        the desktop's folder dialog (a stand-in that never answers), SIGTERM  status 0
#   second-copy   a second copy's "既に起動しています", SIGTERM to it                  status 0
#   start-notice  a refused start's notice under --timeout 15                       status 3
# Exit 0 when all holds, 1 when not, 2 when the run could not start.
set -u
tamsel=$1 games=$2 okbrun=$3 work=$4 case=$5 windows=$6
. "$(dirname "$0")/../tamsel/endrun.sh"
rm -rf "$work"
mkdir -p "$work/save" "$work/bin" || exit 2
# A window count above `at_least` for the process: its box is up.
has_windows() { [ "$("$windows" --count "$1")" -ge "$2" ] 2>/dev/null; }
variant=modal-$case want=0 events="" limit="" boxes=2
case $case in
  quit)
    variant=modal-idle
    { i=0; while [ $i -lt 10 ]; do echo wait; i=$((i + 1)); done; echo close; } > "$work/quit.events"
    events="--events $work/quit.events" ;;
  notice|ask|web) ;;
  dialog)
    # The desktop's dialog, as a program that never answers: it says it is up, then waits.
    printf '#!/bin/sh\ntouch "%s/dialog-up"\nexec sleep 600\n' "$work" > "$work/bin/zenity"
    chmod +x "$work/bin/zenity"
    PATH=$work/bin:$PATH
    export PATH ;;
  second-copy) variant=modal-idle boxes=1 ;;
  start-notice)
    variant=noscript want=3 boxes=1 limit="--timeout 15"
    printf 'wait\n' > "$work/none.events"
    events="--events $work/none.events" ;;
  *) echo "unknown case $case"; exit 2 ;;
esac
# A server of our own, on a display number it chooses: no other test's can take its place.
. "$(dirname "$0")/../tamsel/own-xserver.sh"
start_own_xserver "$work" || exit 2
DISPLAY=:$display
export DISPLAY
trap 'kill -KILL ${first:-} ${pid:-} 2>/dev/null; kill $xvfb 2>/dev/null' EXIT
# shellcheck disable=SC2086
"$tamsel" --game "$games/stores-$variant" --save-dir "$work/save" $events $limit > "$work/out.txt" 2>&1 &
pid=$!
first=$pid
if [ "$case" = second-copy ]; then
  wait_until "the first copy's window was up" has_windows $first 1
  "$tamsel" --game "$games/stores-$variant" --save-dir "$work/save2" > "$work/out2.txt" 2>&1 &
  pid=$!
fi
case $case in
  dialog) wait_until "the dialog was up" test -e "$work/dialog-up" ;;
  *) wait_until "the box was up" has_windows $pid $boxes ;;
esac
sleep 0.3
[ "$case" = start-notice ] || kill -TERM $pid
wait_for_end "the end ($case) was not taken"
cat "$work/out.txt"
failed=0
# The status shows where the end was taken, not a clock: a modal loop that held the signal past its
# grace (5 s) would have ended with 12 and nothing written (the watch hands the end over, the main
# thread never takes it, the backstop ends the process); a refused start whose notice held the
# --timeout (15 s, room for a slow start to show it first) would have ended with 6.
if [ "$status" -ne "$want" ]; then echo "exit status $status, not $want"; failed=1; fi
if [ "$case" = second-copy ]; then
  # The first copy ends too, by the same signal, and its stores are what is read back.
  pid=$first
  kill -TERM $pid
  wait_for_end "the first copy did not end"
  [ "$status" -eq 0 ] || { echo "the first copy ended with $status"; failed=1; }
fi
if [ "$case" != start-notice ]; then
  "$okbrun" --debug --save-dir "$work/save" "$games/stores-read" > "$work/read.txt" 2>&1
  for line in "common 7" "read 1" "cursor 1" "volume 37" "mark 1" "file 99"; do
    grep -qx "$line" "$work/read.txt" || { echo "read back: no line \"$line\""; failed=1; }
  done
  [ $failed -eq 0 ] || { echo "--- what a fresh run read back"; cat "$work/read.txt"; }
fi
exit $failed
