#!/bin/sh
# A signal while the script is busy in a loop that never pumps the window's messages: past the
# grace the game is ended all the same, with exit status 12, a line naming the signal and that the
# script did not stop, and the files a close writes, within a second of the grace's end (the
# backstop would end it 10 s later without writing them).
#   signal-busy-script.sh PROGRAM GAME WORK SIGNAL FILE...
# PROGRAM is tamsel or okbrun (which takes the game folder as its operand); FILE names are below
# WORK/save. Exit 0 when all holds, 1 when not, 2 when the run could not start.
set -u
program=$1 game=$2 work=$3 signal=$4
shift 4
. "$(dirname "$0")/endrun.sh"
rm -rf "$work"
mkdir -p "$work/save" || exit 2
if [ "$(basename "$program")" = okbrun ]; then
  "$program" --save-dir "$work/save" "$game" > "$work/out.txt" 2>&1 &
else
  "$program" --game "$game" --save-dir "$work/save" -C=1 > "$work/out.txt" 2>&1 &
fi
pid=$!
wait_until "the script was busy" grep -q "busy from here" "$work/out.txt"
kill -"$signal" $pid
signalled=$(date +%s%N)
# The grace is 5 s; a run that ignores the signal is stopped and fails.
wait_for_end "SIG$signal was ignored"
ended=$(date +%s%N)
check_end 12 "SIG$signal: the script did not stop within 5 s; the main thread is asked to end the game where the script next moves control (exit status 12)" "$@"
elapsed=$(((ended - signalled) / 1000000))
echo "ended ${elapsed} ms after the signal"
if [ "$elapsed" -gt 6000 ]; then echo "not ended within the grace and 1 s"; failed=1; fi
exit $failed
