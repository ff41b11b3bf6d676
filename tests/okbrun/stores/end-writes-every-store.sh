#!/bin/sh
# Every store the end of the game writes, written by every end: the stores game (stores.s) sets
# something in each store and says so, the run is ended the way END names, and a fresh okbrun
# reads each store back (read.s) and must find every value.
#   end-writes-every-store.sh PROGRAM GAMES OKBRUN WORK END
# PROGRAM is tamsel or okbrun; GAMES holds the game folders stores-VARIANT and stores-read; END
# is one of
#   endgame  the script ends the game itself (EndGame)                       status 0
#   TERM, HUP, INT  that signal while the script waits pumping its frames     status 0
#   busy-TERM  SIGTERM while the script is busy in a loop that never pumps    status 12
#   timeout  --timeout while the script waits; busy-timeout while it is busy status 6
#   frames  --max-frames while the script waits                              status 6
#   escape  an exception nothing catches escapes a library call              status 9
#   restart-timeout  --timeout while the script restarts the game at every frame  status 6
#   sleep-TERM  SIGTERM while the script sleeps for an hour                  status 0
#   untouched-TERM, untouched-timeout  after a run that set every store, one that touches none
#                 (it never loads the common system data) ends so: it must leave them as they were
# Exit 0 when all holds, 1 when not, 2 when the run could not start.
set -u
program=$1 games=$2 okbrun=$3 work=$4 end=$5
. "$(dirname "$0")/../tamsel/endrun.sh"
rm -rf "$work"
mkdir -p "$work/save" || exit 2
variant=idle limit="" want=0 signal=""
case "$end" in
  endgame) variant=endgame ;;
  TERM|HUP|INT) signal=$end ;;
  busy-TERM) variant=busy signal=TERM want=12 ;;
  timeout) limit="--timeout 12" want=6 ;;
  busy-timeout) variant=busy limit="--timeout 12" want=6 ;;
  frames) limit="--max-frames 20" want=6 ;;
  escape) variant=escape want=9 ;;
  restart-timeout) variant=restart limit="--timeout 12" want=6 ;;
  sleep-TERM) variant=sleep signal=TERM ;;
  untouched-TERM) variant=untouched signal=TERM ;;
  untouched-timeout) variant=untouched limit="--timeout 12" want=6 ;;
  *) echo "unknown end $end"; exit 2 ;;
esac
game=$games/stores-$variant
if [ "$variant" = untouched ]; then
  # The stores the next run must leave alone. (Limits leave room for a slow start under a
# sanitizer on a busy machine: the limit must come after every store is set.)
  if [ "$(basename "$program")" = okbrun ]; then
    "$program" --save-dir "$work/save" "$games/stores-endgame" > "$work/first.txt" 2>&1
  else
    "$program" --game "$games/stores-endgame" --save-dir "$work/save" -C=1 > "$work/first.txt" 2>&1
  fi || { echo "the run that sets every store failed:"; cat "$work/first.txt"; exit 2; }
fi
if [ "$(basename "$program")" = okbrun ]; then
  # shellcheck disable=SC2086
  "$program" --save-dir "$work/save" $limit "$game" > "$work/out.txt" 2>&1 &
else
  # shellcheck disable=SC2086
  "$program" --game "$game" --save-dir "$work/save" $limit -C=1 > "$work/out.txt" 2>&1 &
fi
pid=$!
wait_until "every store was set" grep -q "every store set" "$work/out.txt"
[ -n "$signal" ] && kill -"$signal" $pid
wait_for_end "the end ($end) was not taken"
cat "$work/out.txt"
failed=0
if [ "$status" -ne "$want" ]; then echo "exit status $status, not $want"; failed=1; fi
# A fresh process reads every store back.
"$okbrun" --debug --save-dir "$work/save" "$games/stores-read" > "$work/read.txt" 2>&1
for line in "common 7" "read 1" "cursor 1" "volume 37" "mark 1" "file 99"; do
  grep -qx "$line" "$work/read.txt" || { echo "read back: no line \"$line\""; failed=1; }
done
[ $failed -eq 0 ] || { echo "--- what a fresh run read back"; cat "$work/read.txt"; }
exit $failed
