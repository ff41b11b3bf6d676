#!/bin/sh
# The quit with a save folder that takes no file: the stores game sets every store and ends the
# game itself; every file the end could not write is told in one notice, once, the window's
# setting first and in the end's order, and no store's file is told twice.
#   read-only-quit.sh PROGRAM GAMES WORK [--debug] [--standing]
# PROGRAM is tamsel or okbrun (okbrun with --debug: debug mode, whose plug-ins' setting is a store
# too). With --standing the folder holds the files of an earlier run before it is made read-only,
# the window's setting in an older version (the same setting, other bytes): the notice names that
# file alone, says the next start opens as it says (the start could not delete it, so nothing of
# it is lost), and no file that already holds what the end would write is named. Run as root, the
# run drops to another user (a read-only folder is no bar to root).
# Exit 0 when all holds, 1 when not, 2 when the run could not start.
set -u
program=$1 games=$2 work=$3
shift 3
debug="" standing=""
for a in "$@"; do
  case $a in
    --debug) debug=--debug ;;
    --standing) standing=1 ;;
  esac
done
rm -rf "$work"
mkdir -p "$work/save" "$work/home" || exit 2
chmod 777 "$work" "$work/home"
run=""
if [ "$(id -u)" = 0 ]; then
  command -v setpriv > /dev/null || { echo "skipped: root without setpriv"; exit 0; }
  run="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
export TAMSEL_HOME="$work/home"
play() {
  if [ "$(basename "$program")" = okbrun ]; then
    # shellcheck disable=SC2086
    $run "$program" $debug --save-dir "$work/save" "$games/stores-endgame" > "$1" 2>&1
  else
    $run "$program" --game "$games/stores-endgame" --save-dir "$work/save" -C=1 > "$1" 2>&1
  fi
}
if [ -n "$standing" ]; then
  chmod 777 "$work/save"
  play "$work/first.txt" || { echo "the run that writes every store failed:"; cat "$work/first.txt"; exit 2; }
  # Version 7: a field it no longer reads after the filter mode.
  w=$work/save/WindowSetting.sav
  [ -s "$w" ] || { echo "the first run wrote no window setting"; exit 2; }
  { head -c 4 "$w"; printf '\007\000\000\000'; tail -c +9 "$w" | head -c 8; printf '\000\000\000\000'; tail -c +17 "$w"; } > "$work/v7"
  cp "$work/v7" "$w"
  (cd "$work/save" && cksum -- * > "$work/before.txt")
fi
chmod 555 "$work/save"
play "$work/out.txt"
status=$?
cat "$work/out.txt"
failed=0
[ "$status" -eq 2 ] && exit 2
notices=$(grep -c "の保存に失敗しました" "$work/out.txt")
[ "$notices" -eq 1 ] || { echo "$notices notices of files not written, not one"; failed=1; }
# The files in the one notice, in the end's order.
listed=$(grep -o "【 [^】]* 】" "$work/out.txt" | sed 's/【 \(.*\) 】/\1/' | tr '\n' ' ')
if [ -n "$standing" ]; then
  (cd "$work/save" && cksum -- * > "$work/after.txt")
  cmp -s "$work/before.txt" "$work/after.txt" || { echo "the read-only folder changed"; failed=1; }
  want="WindowSetting.sav "
  grep -q "次回は前回保存された位置と設定で起動します" "$work/out.txt" ||
    { echo "the notice does not say the window opens as the standing file says"; failed=1; }
  grep -q "失われました" "$work/out.txt" && { echo "the notice claims a loss"; failed=1; }
else
  [ -z "$(ls -A "$work/save")" ] || { echo "the read-only folder holds files"; failed=1; }
  want="WindowSetting.sav CommonSystemData.sav stores_MsgSkip.msk MouseCursorSetting.sav marks.psr open.vsf Volume.sav "
  [ -n "$debug" ] && want="${want}ShowDPSetting.sav "
fi
[ "$listed" = "$want" ] || { echo "listed: $listed"; echo "wanted: $want"; failed=1; }
exit $failed
