#!/bin/sh
# The sound capture (--pcm-out) of a run ended from outside the game: by --timeout, by a signal the
# busy script kept waiting, by an exception nothing caught. The WAV is written as the sound plays,
# so whatever ends the run finds it in place and whole; nothing is left to build at the end.
#   capture-end.sh [--timeout S] [--signal SIG] [--end-within S] [--data BYTES] PROGRAM GAME WORK
#                  STATUS LINE
# PROGRAM is tamsel or okbrun, run with --pcm-out WORK/play.wav; --signal sends SIG once the script
# says "busy from here". The run must end with STATUS and print LINE, WORK/play.wav must be a whole
# 44100 Hz 16-bit stereo WAV whose header's sizes are those of its length (BYTES of samples when
# --data is given), and nothing may be left beside it. --end-within: from LINE to the end of the
# process takes less than S seconds (the end itself, whatever the machine's speed made of the
# capture). Exit 0 when all holds, 1 when not, 2 when the run could not start.
set -u
timeout="" signal="" within="" data=""
while :; do
  case "$1" in
    --timeout) timeout=$2 ;;
    --signal) signal=$2 ;;
    --end-within) within=$2 ;;
    --data) data=$2 ;;
    *) break ;;
  esac
  shift 2
done
program=$1 game=$2 work=$3 want=$4 line=$5
. "$(dirname "$0")/endrun.sh"
rm -rf "$work"
mkdir -p "$work/save" || exit 2
wav=$work/play.wav
set -- --pcm-out "$wav" --save-dir "$work/save"
[ -n "$timeout" ] && set -- "$@" --timeout "$timeout"
if [ "$(basename "$program")" = okbrun ]; then
  "$program" "$@" "$game" > "$work/out.txt" 2>&1 &
else
  "$program" --game "$game" "$@" -C=1 > "$work/out.txt" 2>&1 &
fi
pid=$!
if [ -n "$signal" ]; then
  wait_until "the script was busy" grep -q "busy from here" "$work/out.txt"
  kill -"$signal" $pid
fi
if [ -n "$within" ]; then
  wait_until "the line: $line" grep -qF "$line" "$work/out.txt"
  from=$(date +%s%N)
fi
wait_for_end "the run did not end"
to=$(date +%s%N)
check_end "$want" "$line"
if [ -n "$within" ]; then
  took=$(( (to - from) / 1000000 ))
  echo "the end took $took ms"
  [ $took -lt $(( within * 1000 )) ] || { echo "the end took $took ms, not under $within s"; failed=1; }
fi

# The little-endian 32-bit field at byte $2 of the hex text $1.
u32() {
  at=$(( $2 * 2 + 1 ))
  hex=$(printf '%s' "$1" | cut -c$at-$(( at + 7 )))
  echo $(( 0x$(printf '%s' "$hex" | cut -c7-8)$(printf '%s' "$hex" | cut -c5-6)$(printf '%s' "$hex" | cut -c3-4)$(printf '%s' "$hex" | cut -c1-2) ))
}
if [ ! -f "$wav" ]; then
  echo "not written: $wav"
  failed=1
else
  size=$(wc -c < "$wav")
  head=$(od -An -tx1 -N44 "$wav" | tr -d ' \n')
  # "RIFF" size "WAVE" "fmt " 16, PCM, 2 channels, 44100 Hz, 176400 bytes/s, 4, 16 bits, "data" size
  fixed=$(printf '%s' "$head" | cut -c1-8)$(printf '%s' "$head" | cut -c17-80)
  if [ "$fixed" != 5249464657415645666d74201000000001000200"44ac000010b10200"0400100064617461 ]; then
    echo "not a 44100 Hz 16-bit stereo WAV header: $head"
    failed=1
  fi
  riff=$(u32 "$head" 4) samples=$(u32 "$head" 40)
  echo "play.wav: $size bytes, RIFF size $riff, data size $samples"
  if [ "$riff" -ne $(( size - 8 )) ] || [ "$samples" -ne $(( size - 44 )) ] || [ $(( samples % 4 )) -ne 0 ]; then
    echo "the header's sizes are not those of the file's $size bytes"
    failed=1
  fi
  if [ -n "$data" ] && [ "$samples" -ne "$data" ]; then
    echo "$samples bytes of samples, not $data"
    failed=1
  fi
fi
for left in "$wav".*; do
  [ -e "$left" ] && { echo "left beside it: $left"; failed=1; }
done
# A capture at the machine's speed runs to hundreds of megabytes: kept only to look into a failure.
[ $failed -eq 0 ] && rm -f "$wav"
exit $failed
