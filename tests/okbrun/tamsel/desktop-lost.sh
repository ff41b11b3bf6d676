#!/bin/sh
# The desktop goes away under a game in a window: its X server ends, or another program destroys
# the window. The run waits on the demo's title (its event script ran out after one screenshot) in a
# virtual X server of its own; then the loss comes, and the game must end by itself as the player's
# close without the question ends it, with exit status 13, having written the files a close writes.
#   desktop-lost.sh TAMSEL GAME WORK HOW [DESTROY_WINDOW] -- FILE...
# HOW is server-ends or window-destroyed (DESTROY_WINDOW: the program that destroys the windows of a
# process). FILE names are below WORK/save. Exit 0 when all holds, 1 when not, 2 when the run could
# not start.
set -u
tamsel=$1 game=$2 work=$3 how=$4
shift 4
destroy=""
if [ "$1" != "--" ]; then
  destroy=$1
  shift
fi
shift
. "$(dirname "$0")/endrun.sh"
rm -rf "$work"
mkdir -p "$work/save" || exit 2
write_ready_events
# A server of our own, on a display number it chooses, so that ending it ends nobody else's.
. "$(dirname "$0")/own-xserver.sh"
start_own_xserver "$work" || exit 2
DISPLAY=:$display
export DISPLAY
"$tamsel" --game "$game" --events "$work/ready.events" --shots "$work/shots" --save-dir "$work/save" -C=1 \
  > "$work/out.txt" 2>&1 &
pid=$!
finish() {
  kill -KILL $pid 2>/dev/null
  kill $xvfb 2>/dev/null
  exit "$1"
}
# The title is up once its screenshot is written.
wait_until "the title was up" test -s "$work/shots/ready.png"
sleep 0.5
case $how in
server-ends) kill $xvfb ;;
window-destroyed) "$destroy" $pid || finish 2 ;;
*) echo "unknown: $how"; finish 2 ;;
esac
# It ends by itself within seconds; a run that goes on is stopped and fails.
wait_for_end "the game after the loss ($how)"
kill $xvfb 2>/dev/null
check_end 13 "the game ends as a close of its window ends it (exit status 13)" "$@"
exit $failed
