#!/bin/sh
# A minimised window's game goes on as a shown one's (headless, the demo's title with its music):
# two runs of the same frames, one minimised for two seconds of them, capture the same sound over
# the time both ran, and the picture shown right after the restore is the one the shown run shows
# at that frame (the minimised window draws nothing meanwhile: stillframe_test.cpp).
#   minimised.sh TAMSEL GAME WORK
# Exit 0 when all holds, 1 when not, 2 when a run could not start.
set -u
tamsel=$1 game=$2 root=$3
rm -rf "$root"
mkdir -p "$root" || exit 2
# events NAME MINIMISE: 30 frames, (minimise) 120 frames (restore), 2 frames, a screenshot.
events() {
  i=0
  while [ $i -lt 30 ]; do echo wait; i=$((i + 1)); done
  [ "$2" = 1 ] && echo minimise
  i=0
  while [ $i -lt 120 ]; do echo wait; i=$((i + 1)); done
  [ "$2" = 1 ] && echo restore
  echo wait
  echo wait
  echo "screenshot after"
} >"$root/$1.events"
failed=0
for run in shown minimised; do
  [ $run = minimised ] && events $run 1 || events $run 0
  mkdir -p "$root/$run"
  TAMSEL_HOME=$root/$run/home "$tamsel" --game "$game" --events "$root/$run.events" --shots "$root/$run" \
    --pcm-out "$root/$run/play.wav" --save-dir "$root/$run/save" --max-frames 160 -C=1 >"$root/$run/out.txt" 2>&1
  status=$?
  # 6: the run reached its frame limit.
  if [ $status -ne 6 ] || [ ! -s "$root/$run/after.png" ]; then
    echo "$run: exit status $status, or no screenshot"
    cat "$root/$run/out.txt"
    exit 2
  fi
done
cmp "$root/shown/after.png" "$root/minimised/after.png" ||
  { echo "the picture after the restore is not the shown run's"; failed=1; }
# The samples (past the 44-byte header) over the shorter capture, which must reach past the
# restore (2.5 s at 44100 Hz, 4 bytes a frame).
a=$(wc -c <"$root/shown/play.wav") b=$(wc -c <"$root/minimised/play.wav")
n=$((a < b ? a : b))
n=$((n - 44))
if [ $n -lt 441000 ]; then
  echo "a capture ends before the restore ($n bytes of samples)"
  failed=1
elif ! cmp -i 44 -n $n "$root/shown/play.wav" "$root/minimised/play.wav"; then
  echo "the sound differs while minimised"
  failed=1
fi
[ $failed -eq 0 ] && echo "the same picture after the restore and the same $n bytes of sound"
exit $failed
