# Sourced by the tests that need an X server of their own, on a display number it chooses (no
# other test's can take its place, and ending it ends nobody else's).
#   start_own_xserver DIR: starts Xvfb, sets xvfb (its pid) and display (its number); DIR keeps
#   the number and the server's output. Returns 1, having printed why, when no server comes up.
start_own_xserver() {
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.txt" &
  xvfb=$!
  _n=0
  while [ ! -s "$1/display" ]; do
    _n=$((_n + 1))
    if [ $_n -gt 300 ] || ! kill -0 $xvfb 2>/dev/null; then echo "no X server:"; cat "$1/xvfb.txt"; return 1; fi
    sleep 0.1
  done
  display=$(head -n 1 "$1/display")
}
