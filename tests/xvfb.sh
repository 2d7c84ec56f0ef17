# Sourced by the tests that look at a program's window on a real X server. Gives the test a
# fresh folder ($work), a list of processes to stop when it ends (add each one started in the
# background to `started`), and:
#   start_xvfb              starts a private Xvfb and points DISPLAY at it (X11 platform)
#   wait_for_window REGEX [SECONDS]
#                           prints the id of the first window whose title matches, waiting up
#                           to SECONDS (ten by default); prints nothing when none appears
work=$(mktemp -d)
started=()
stop_started() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop_started EXIT

start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  started+=($!)
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}

wait_for_window() {
  local found=""
  for _ in $(seq $((${2:-10} * 10))); do
    found=$(xdotool search --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}
