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
win=$(wait_for_window 'units.* - Quorvel Roster')
[ -n "$win" ] || { echo "FAIL: no roster window"; exit 1; }
xdotool windowfocus --sync "$win"
keys() { for k in "$@"; do xdotool key --clearmodifiers "$k"; sleep 0.15; done; }
strength() { "$arm" show "$work/units/a.arm" | awk '$1 == "Strength" { print $2 }'; }
fail=0
# Into the table, to the first row's Strength cell; 4 and Return, undo, redo, save.
keys ctrl+f Escape Down Right Right 4 Return Up ctrl+z ctrl+shift+z ctrl+s
sleep 0.5
[ "$(strength)" = 4 ] || { echo "FAIL: Ctrl+Shift+Z did not redo (Strength $(strength))"; fail=1; }
keys ctrl+z ctrl+y ctrl+z ctrl+s
sleep 0.5
[ "$(strength)" = 2 ] || { echo "FAIL: Ctrl+Y or Ctrl+Z missed (Strength $(strength))"; fail=1; }
if grep -q 'Ambiguous shortcut' "$work/stderr"; then
  echo "FAIL: $(grep 'Ambiguous shortcut' "$work/stderr" | head -1)"; fail=1
fi
keys ctrl+q
exit $fail
