#!/usr/bin/env bash
# quorvel-roster's command line without a display: --help and --version answer, a folder that
# does not exist is one line and status 1 before any window, and no display is one line too.
#   command_line_test.sh QUORVEL_ROSTER
set -uo pipefail
roster=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
run() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$roster" "$@" >"$work/out" 2>"$work/err"; }
expect() {  # NAME STATUS STDOUT-REGEX (empty: no output) STDERR (all of it)
  local status=$? name=$1 out_ok=1
  if [ -z "$3" ]; then [ ! -s "$work/out" ] || out_ok=0; else grep -Eq "$3" "$work/out" || out_ok=0; fi
  if [ "$status" -ne "$2" ] || [ $out_ok -eq 0 ] || [ "$(cat "$work/err")" != "$4" ]; then
    echo "FAIL: $name: exit $status, stdout: $(head -c 200 "$work/out"), stderr: $(cat "$work/err")"
    fail=1
  fi
}
run --help; expect "--help" 0 '^Usage: quorvel-roster \[FOLDER\]$' ""
run -h; expect "-h" 0 '^Usage: quorvel-roster' ""
run --version; expect "--version" 0 '^Quorvel Roster [0-9.]+$' ""
run "$work/missing"; expect "missing folder" 1 "" "quorvel-roster: $work/missing: no such folder"
touch "$work/file.arm"
run "$work/file.arm"; expect "a file for a folder" 1 "" "quorvel-roster: $work/file.arm: not a folder"
run "$work"; expect "no display" 1 "" "no display to open the window on"
exit $fail
