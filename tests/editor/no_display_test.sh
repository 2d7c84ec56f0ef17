#!/usr/bin/env bash
# The editor started where there is no display to open its window on: one line on standard
# error and exit status 1, never Qt's abort.
#   no_display_test.sh EDITOR
set -uo pipefail
editor=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# Each case: a name, the environment's variables, then after "--" the editor's arguments.
check() {
  local name=$1 vars=() args=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  args=("$@")
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${vars[@]}" \
    "$editor" "${args[@]}" "$work/unit.arm" >"$work/out" 2>"$work/err"
  local status=$?
  local err
  err=$(cat "$work/err")
  if [ $status -ne 1 ] || [ "$err" != "no display to open the window on" ] || [ -s "$work/out" ]; then
    echo "FAIL: $name: exit $status, stderr: $err"
    fail=1
  fi
}

check "no display and no platform named"
check "X11 named, no DISPLAY" QT_QPA_PLATFORM=xcb
check "-platform xcb, no DISPLAY" -- -platform xcb
check "X11 display nobody serves" QT_QPA_PLATFORM=xcb DISPLAY=:4711
check "Wayland named, no WAYLAND_DISPLAY" QT_QPA_PLATFORM=wayland
check "Wayland, then X11, neither there" "QT_QPA_PLATFORM=wayland;xcb"

[ $fail -eq 0 ] && echo "no display: one line and exit status 1 in every case"
exit $fail
