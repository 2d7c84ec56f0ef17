#!/usr/bin/env bash
# The editor's command line as a user or a desktop passes it.
#   command_line_test.sh EDITOR VERSION
set -euo pipefail
editor=$1
version=$2
source "$(dirname "$0")/../xvfb.sh"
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
start_xvfb

{ printf 'Sir Dash'; head -c 244 /dev/zero; } >"$work/-sir-dash.arm"  # a 252-byte record
(cd "$work" && exec "$editor" -sir-dash.arm ignored.arm) >/dev/null 2>&1 &
started+=($!)
[ -n "$(wait_for_window '^Sir Dash - Quorvel Unit Editor$')" ] ||
  problem "no window titled 'Sir Dash - Quorvel Unit Editor' appeared"

[ $fail -eq 0 ] && echo "command line: --help, -h, --version and a '-' file name work"
exit $fail
