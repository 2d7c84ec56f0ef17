#!/usr/bin/env bash
# Undo and redo with real key presses on a real X server, where the platform binds its own keys
# (Redo is Ctrl+Shift+Z there): the roster over one unit, keys typed with xdotool, and the file
# read back after each Ctrl+S.
#   x11_keys_test.sh QUORVEL_ROSTER QUORVEL_ARM
set -euo pipefail
roster=$1 arm=$2
source "$(dirname "$0")/../xvfb.sh"
start_xvfb
mkdir "$work/units" "$work/state"
head -c 252 /dev/zero >"$work/units/a.arm"
"$arm" set "$work/units/a.arm" Name=Archer Strength=2 >/dev/null
XDG_STATE_HOME="$work/state" "$roster" "$work/units" 2>"$work/stderr" &
started+=($!)
# The window once it is mapped (a window can be found by its title before it may take focus),
# waiting up to 30 s: a sanitizer build starts slowly.
win=""
for _ in $(seq 300); do
  win=$(xdotool search --onlyvisible --name 'units.* - Quorvel Roster' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "FAIL: no roster window; it said: $(cat "$work/stderr")"; exit 1; }
for _ in $(seq 50); do
  xdotool windowfocus --sync "$win" 2>/dev/null && break
  sleep 0.1
done
keys() { for k in "$@"; do xdotool key --clearmodifiers "$k"; sleep 0.2; done; }
strength() { "$arm" show "$work/units/a.arm" | awk '$1 == "Strength" { print $2 }'; }
fail=0
# waits up to 5 s for the file to hold Strength $1
saved() { for _ in $(seq 25); do [ "$(strength)" = "$1" ] && return 0; sleep 0.2; done; return 1; }
# Into the table, to the first row's Strength cell; 4, 6 and 8, each with Return (which moves
# down, so Up goes back). Each value saved differs from the file's, so a missed key shows.
keys ctrl+f Escape Down Right Right 4 Return Up 6 Return Up 8 Return Up
keys ctrl+z ctrl+z ctrl+shift+z ctrl+s     # 8 -> 6 -> 4 -> 6
saved 6 || { echo "FAIL: Ctrl+Z or Ctrl+Shift+Z missed (Strength $(strength), not 6)"; fail=1; }
keys ctrl+z ctrl+z ctrl+y ctrl+s           # 6 -> 4 -> 2 -> 4
saved 4 || { echo "FAIL: Ctrl+Z or Ctrl+Y missed (Strength $(strength), not 4)"; fail=1; }
if grep -q 'Ambiguous shortcut' "$work/stderr"; then
  echo "FAIL: $(grep 'Ambiguous shortcut' "$work/stderr" | head -1)"; fail=1
fi
keys ctrl+q
exit $fail
