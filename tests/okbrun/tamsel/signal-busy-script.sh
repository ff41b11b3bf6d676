#!/bin/sh
# A signal while the script is busy in a loop that never pumps the window's messages: past the
# grace the game is ended all the same, with exit status 12, a line naming the signal and that the
# script did not stop, and the files a close writes.
#   signal-busy-script.sh PROGRAM GAME WORK SIGNAL FILE...
# PROGRAM is tamsel or okbrun (which takes the game folder as its operand); FILE names are below
# WORK/save. Exit 0 when all holds, 1 when not, 2 when the run could not start.
set -u
program=$1 game=$2 work=$3 signal=$4
shift 4
name=$(basename "$program")
rm -rf "$work"
mkdir -p "$work/save" || exit 2
if [ "$name" = okbrun ]; then
  "$program" --save-dir "$work/save" "$game" > "$work/out.txt" 2>&1 &
else
  "$program" --game "$game" --save-dir "$work/save" -C=1 > "$work/out.txt" 2>&1 &
fi
pid=$!
n=0
while ! grep -q "busy from here" "$work/out.txt" 2>/dev/null; do
  if ! kill -0 $pid 2>/dev/null; then echo "$name ended before its script was busy:"; cat "$work/out.txt"; exit 2; fi
  n=$((n + 1))
  if [ $n -gt 1200 ]; then echo "the script never got busy"; kill -KILL $pid; exit 2; fi
  sleep 0.1
done
kill -"$signal" $pid
# The grace is 5 s; a run that ignores the signal is stopped and fails.
n=0
while kill -0 $pid 2>/dev/null; do
  n=$((n + 1))
  if [ $n -gt 600 ]; then echo "SIG$signal was ignored: still running after 60 s"; kill -KILL $pid; exit 1; fi
  sleep 0.1
done
wait $pid
status=$?
cat "$work/out.txt"
failed=0
if [ $status -ne 12 ]; then echo "exit status $status, not 12"; failed=1; fi
grep -q "SIG$signal: the script did not stop within 5 s; the game ends without it, writing what a close writes (exit status 12)" \
  "$work/out.txt" || { echo "no line about SIG$signal and the script"; failed=1; }
for f in "$@"; do
  [ -s "$work/save/$f" ] || { echo "not written at the end: $f"; failed=1; }
done
exit $failed
