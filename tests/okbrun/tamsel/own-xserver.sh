# Sourced by the tests that need an X server of their own, on a display number it chooses (no
# other test's can take its place, and ending it ends nobody else's).
#   start_own_xserver DIR: starts Xvfb, sets xvfb (its pid) and display (its number); DIR keeps
#   the number and the server's output. Returns 1, having printed why, when no server comes up.
start_own_xserver() {
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.txt" &
  xvfb=$!
  wait_for_number "$1/display" $xvfb 300 "no X server:" "$1/xvfb.txt" || return 1
  display=$(head -n 1 "$1/display")
}

# wait_for_number FILE PID TRIES WHAT LOG: waits (TRIES tenths of a second at most) until the
# program PID has written its number into FILE. Returns 1, having printed WHAT and LOG, when it
# does not or ends first.
wait_for_number() {
  _n=0
  while [ ! -s "$1" ]; do
    _n=$((_n + 1))
    if [ $_n -gt "$3" ] || ! kill -0 "$2" 2>/dev/null; then echo "$4"; cat "$5"; return 1; fi
    sleep 0.1
  done
}
