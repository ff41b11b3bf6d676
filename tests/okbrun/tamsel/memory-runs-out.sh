#!/bin/sh
# Memory used up while the script still holds it: under an address-space cap of 1.5 GB the game
# sets a common value, then asks for two arrays of 8,000,000 structs, whose pages fill the cap one
# by one. The run must end with the status of an escaped exception (9) and its notice, having
# written the common system data and the window setting.
#   memory-runs-out.sh PROGRAM KIND OKBASM SOURCE WORK
# KIND is tamsel or okbrun; SOURCE is the game's script (exhaust.s), assembled into WORK/game.
# Exit 0 when all holds, 1 when not, 2 when the run could not be set up.
set -u
program=$1 kind=$2 okbasm=$3 source=$4 work=$5
rm -rf "$work"
mkdir -p "$work/game" "$work/save" || exit 2
"$okbasm" "$source" -o "$work/game/code.okb" || exit 2
printf 'GameName = "Exhaust" BootName = "TamselExhaust-%s"\n' "$kind" > "$work/game/TamselStart.ini"
case $kind in
tamsel) set -- --headless --game "$work/game" --save-dir "$work/save" -C=1 ;;
okbrun) set -- --save-dir "$work/save" "$work/game" ;;
*) echo "unknown: $kind"; exit 2 ;;
esac
(ulimit -v 1500000 && exec "$program" "$@") > "$work/out.txt" 2> "$work/err.txt"
status=$?
cat "$work/out.txt" "$work/err.txt"
failed=0
if [ $status -ne 9 ]; then echo "exit status $status, not 9"; failed=1; fi
for said in "メモリが足りません" "内容 = std::bad_alloc"; do
  grep -q "$said" "$work/out.txt" || { echo "the notice does not say: $said"; failed=1; }
done
for f in CommonSystemData.sav WindowSetting.sav; do
  [ -s "$work/save/$f" ] || { echo "not written at the end: $f"; failed=1; }
done
exit $failed
