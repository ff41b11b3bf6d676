#!/bin/sh
# A logout whose end cannot write (a save folder that takes no file, as a full disk): in a real
# window (an X server of the test's own) the stores game sets every store and asks a question
# nobody answers; SIGTERM and SIGHUP come together. The pending end closes every box at once, the
# notice of the files not written among them, so nobody sees it: it must go to standard error as
# one line (it ended in silence, status 0).
#   logout-unseen-notice.sh TAMSEL GAMES WORK WINDOWS
# WINDOWS counts a process's windows (tamsel_destroy_window --count). Run as root, the run drops to
# another user (a read-only folder is no bar to root). Exit 0 when all holds, 1 when not, 2 when
# the run could not start.
set -u
tamsel=$1 games=$2 work=$3 windows=$4
. "$(dirname "$0")/../tamsel/endrun.sh"
xvfb=""
finish() {
  kill -KILL "$pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  exit "$1"
}
rm -rf "$work"
mkdir -p "$work/save" "$work/home" "$work/x" || exit 2
chmod 555 "$work/save"
chmod 777 "$work" "$work/home"
run=""
if [ "$(id -u)" = 0 ]; then
  command -v setpriv > /dev/null || { echo "skipped: root without setpriv"; exit 0; }
  run="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
. "$(dirname "$0")/../tamsel/own-xserver.sh"
start_own_xserver "$work/x" || exit 2
DISPLAY=:$display TAMSEL_HEADLESS=0 SDL_AUDIODRIVER=dummy TAMSEL_HOME="$work/home"
export DISPLAY TAMSEL_HEADLESS SDL_AUDIODRIVER TAMSEL_HOME
$run "$tamsel" --game "$games/stores-modal" --save-dir "$work/save" > "$work/out.txt" 2> "$work/err.txt" &
pid=$!
# The main window and the question: every store is set.
boxes_up() { [ "$("$windows" --count $pid)" -ge 2 ] 2>/dev/null; }
wait_until "the question was up" boxes_up
kill -TERM $pid
kill -HUP $pid
wait_for_end "the logout was not taken"
kill "$xvfb" 2>/dev/null
echo "--- standard output"
cat "$work/out.txt"
echo "--- standard error"
cat "$work/err.txt"
failed=0
[ "$status" -eq 0 ] || { echo "exit status $status, not 0"; failed=1; }
lines=$(grep -c "^tamsel: セーブファイル.*の保存に失敗しました" "$work/err.txt")
[ "$lines" -eq 1 ] || { echo "$lines lines on standard error telling the files not written, not one"; failed=1; }
# The one line names the window's setting, which a logout without it would lose unsaid.
grep -q "^tamsel: セーブファイル.*【 WindowSetting.sav 】" "$work/err.txt" || { echo "the line does not name WindowSetting.sav"; failed=1; }
exit $failed
