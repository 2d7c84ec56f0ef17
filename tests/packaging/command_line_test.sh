#!/usr/bin/env bash
# The editor's command line as a user or a desktop passes it.
#   command_line_test.sh EDITOR VERSION
set -euo pipefail
editor=$1
version=$2
work=$(mktemp -d)
xvfb_pid=""
editor_pid=""
cleanup() {
  [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# --help, -h and --version answer without any display: with the X11 platform forced and no
# display to connect to, creating the application object would abort.
for option in --help -h --version; do
  set +e
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$editor" "$option" 2>&1)
  status=$?
  set -e
  [ $status -eq 0 ] || problem "$option exited $status: $out"
  case $option in
    --version) [ "$out" = "quorvel-unit-editor $version" ] || problem "--version printed: $out" ;;
    *) grep -q '^Usage: quorvel-unit-editor \[FILE.arm\]$' <<<"$out" || problem "$option printed: $out" ;;
  esac
done

# A first argument that starts with '-' is a file to open. Seen from outside: the window's
# title carries the unit's name.
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  problem "Xvfb and xdotool are needed to see the window"
  exit $fail
fi
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM

python3 - "$work/-sir-dash.arm" <<'PY'
import sys
rec = bytearray(252)
rec[0:8] = b"Sir Dash"
open(sys.argv[1], "wb").write(rec)
PY
(cd "$work" && exec "$editor" -sir-dash.arm ignored.arm) >/dev/null 2>&1 &
editor_pid=$!
found=""
for _ in $(seq 100); do
  found=$(xdotool search --name '^Sir Dash - Quorvel Unit Editor$' 2>/dev/null || true)
  [ -n "$found" ] && break
  sleep 0.1
done
[ -n "$found" ] || problem "no window titled 'Sir Dash - Quorvel Unit Editor' appeared"

[ $fail -eq 0 ] && echo "command line: --help, -h, --version and a '-' file name work"
exit $fail
