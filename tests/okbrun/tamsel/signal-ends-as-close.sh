#!/bin/sh
# A signal ends the game as the player's close does: the run waits on the demo's title (its event
# script ran out after one screenshot), gets SIGTERM or SIGINT, and must end by itself with 0,
# having written the files a close writes.
#   signal-ends-as-close.sh TAMSEL GAME WORK SIGNAL FILE...
# FILE names are below WORK/save. Exit 0 when all holds, 1 when not, 2 when the run could not start.
set -u
tamsel=$1 game=$2 work=$3 signal=$4
shift 4
. "$(dirname "$0")/endrun.sh"
rm -rf "$work"
mkdir -p "$work/save" || exit 2
write_ready_events
"$tamsel" --game "$game" --events "$work/ready.events" --shots "$work/shots" --save-dir "$work/save" -C=1 \
  > "$work/out.txt" 2>&1 &
pid=$!
# The title is up once its screenshot is written.
wait_until "the title was up" test -s "$work/shots/ready.png"
sleep 0.5
kill -"$signal" $pid
# It ends by itself within seconds; a run that ignores the signal is stopped and fails.
wait_for_end "SIG$signal was ignored"
check_end 0 "SIG$signal: the game ends as a close of its window ends it" "$@"
exit $failed
