# Shared by the scripts that end a game from outside and check what it wrote (sourced). They set
# `work` (the run's folder: out.txt, save/) and `pid` (the run) before calling these.

# The run is stopped; a script whose run needs more cleaning up defines its own after sourcing.
finish() {
  kill -KILL "$pid" 2>/dev/null
  exit "$1"
}

# An event script that waits on the first page, then writes WORK/shots/ready.png.
write_ready_events() {
  {
    i=0
    while [ $i -lt 20 ]; do echo wait; i=$((i + 1)); done
    echo "screenshot ready"
  } > "$work/ready.events"
}

# wait_until WHAT COMMAND...: waits up to 120 s (sanitizer builds start slowly) until COMMAND
# succeeds; a run that ends first, or never gets there, could not start (2).
wait_until() {
  what=$1
  shift
  n=0
  while ! "$@"; do
    if ! kill -0 "$pid" 2>/dev/null; then echo "the run ended before $what:"; cat "$work/out.txt"; finish 2; fi
    n=$((n + 1))
    if [ $n -gt 1200 ]; then echo "never $what"; finish 2; fi
    sleep 0.1
  done
}

# wait_for_end WHAT: the run must end by itself within 60 s, or `end_limit` tenths of a second
# (else WHAT is told and it fails); sets `status`.
wait_for_end() {
  n=0
  while kill -0 "$pid" 2>/dev/null; do
    n=$((n + 1))
    if [ $n -gt "${end_limit:-600}" ]; then echo "$1: still running after $((${end_limit:-600} / 10)) s"; cat "$work/out.txt"; finish 1; fi
    sleep 0.1
  done
  wait "$pid"
  status=$?
}

# check_end STATUS LINE FILE...: prints the run's output; sets `failed` unless it ended with
# STATUS, printed LINE, and wrote each FILE below WORK/save.
check_end() {
  want=$1 line=$2
  shift 2
  cat "$work/out.txt"
  failed=0
  if [ "$status" -ne "$want" ]; then echo "exit status $status, not $want"; failed=1; fi
  grep -qF "$line" "$work/out.txt" || { echo "no line: $line"; failed=1; }
  for f in "$@"; do
    [ -s "$work/save/$f" ] || { echo "not written at the end: $f"; failed=1; }
  done
}
