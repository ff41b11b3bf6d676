#!/bin/sh
# The quit with a save folder that takes no file: the stores game sets every store and ends the
# game itself; every file the end could not write is told in one notice, once, the window's
# setting first and in the end's order, and no store's file is told twice.
#   read-only-quit.sh PROGRAM GAMES WORK [--debug]
# PROGRAM is tamsel or okbrun (okbrun with --debug: debug mode, whose plug-ins' setting is a store
# too). Run as root, the run drops to another user (a read-only folder is no bar to root).
# Exit 0 when all holds, 1 when not, 2 when the run could not start.
set -u
program=$1 games=$2 work=$3 debug=${4:-}
rm -rf "$work"
mkdir -p "$work/save" "$work/home" || exit 2
chmod 555 "$work/save"
chmod 777 "$work" "$work/home"
run=""
if [ "$(id -u)" = 0 ]; then
  command -v setpriv > /dev/null || { echo "skipped: root without setpriv"; exit 0; }
  run="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
export TAMSEL_HOME="$work/home"
if [ "$(basename "$program")" = okbrun ]; then
  # shellcheck disable=SC2086
  $run "$program" $debug --save-dir "$work/save" "$games/stores-endgame" > "$work/out.txt" 2>&1
else
  $run "$program" --game "$games/stores-endgame" --save-dir "$work/save" -C=1 > "$work/out.txt" 2>&1
fi
status=$?
cat "$work/out.txt"
failed=0
[ "$status" -eq 2 ] && exit 2
[ -z "$(ls -A "$work/save")" ] || { echo "the read-only folder holds files"; failed=1; }
notices=$(grep -c "の保存に失敗しました" "$work/out.txt")
[ "$notices" -eq 1 ] || { echo "$notices notices of files not written, not one"; failed=1; }
# The files in the one notice, in the end's order.
listed=$(grep -o "【 [^】]* 】" "$work/out.txt" | sed 's/【 \(.*\) 】/\1/' | tr '\n' ' ')
want="WindowSetting.sav CommonSystemData.sav stores_MsgSkip.msk MouseCursorSetting.sav marks.psr open.vsf Volume.sav "
[ -n "$debug" ] && want="${want}ShowDPSetting.sav "
[ "$listed" = "$want" ] || { echo "listed: $listed"; echo "wanted: $want"; failed=1; }
exit $failed
