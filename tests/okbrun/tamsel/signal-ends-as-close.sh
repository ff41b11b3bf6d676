#!/bin/sh
# A signal ends the game as the player's close does: the run waits on the demo's title (its event
# script ran out after one screenshot), gets SIGTERM or SIGINT, and must end by itself with 0,
# having written the files a close writes.
#   signal-ends-as-close.sh TAMSEL GAME WORK SIGNAL FILE...
# FILE names are below WORK/save. Exit 0 when all holds, 1 when not, 2 when the run could not start.
set -u
tamsel=$1 game=$2 work=$3 signal=$4
shift 4
rm -rf "$work"
mkdir -p "$work/save" || exit 2
{
  i=0
  while [ $i -lt 20 ]; do echo wait; i=$((i + 1)); done
  echo "screenshot ready"
} > "$work/ready.events"
"$tamsel" --game "$game" --events "$work/ready.events" --shots "$work/shots" --save-dir "$work/save" -C=1 \
  > "$work/out.txt" 2>&1 &
pid=$!
# The title is up once its screenshot is written (ASan builds start slowly).
n=0
while [ ! -s "$work/shots/ready.png" ]; do
  if ! kill -0 $pid 2>/dev/null; then echo "tamsel ended before the title was up:"; cat "$work/out.txt"; exit 2; fi
  n=$((n + 1))
  if [ $n -gt 1200 ]; then echo "the title never came up"; kill -KILL $pid; exit 2; fi
  sleep 0.1
done
sleep 0.5
kill -"$signal" $pid
# It ends by itself within seconds; a run that ignores the signal is stopped and fails.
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
if [ $status -ne 0 ]; then echo "exit status $status, not 0"; failed=1; fi
grep -q "SIG$signal: the game ends as a close of its window ends it" "$work/out.txt" ||
  { echo "no line about SIG$signal"; failed=1; }
for f in "$@"; do
  [ -s "$work/save/$f" ] || { echo "not written at the end: $f"; failed=1; }
done
exit $failed
