#!/usr/bin/env bash
# The editor for Windows as a user meets it, under Wine on a private X server: started with a
# file named outside ASCII on its command line, it shows that file's unit; a name typed with real
# keys and File > Save write the file byte for byte as quorvel-arm for Linux writes the same
# change to a file of the same name.
#   editor_window_test.sh EXAMPLES_DIR LINUX_QUORVEL_ARM WINDOWS_COMMAND... EDITOR_EXE
# WINDOWS_COMMAND runs a Windows program (Wine, as the build's emulator).
set -uo pipefail
source "$(dirname "$0")/arguments.sh"
source "$(dirname "$0")/../xvfb.sh"
editor=${windows[-1]}
unset 'windows[-1]'
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# As long as Wine may take to start on a busy machine.
wait_for_title() { wait_for_window "$1" 120; }

start_xvfb
name=$'Drachenk\u00f6nig.arm'
mkdir -p "$work/windows" "$work/linux"
cp "$examples/knight.arm" "$work/windows/$name"
cp "$examples/knight.arm" "$work/linux/$name"
"${windows[@]}" "$editor" "Z:${work//\//\\}\\windows\\$name" >"$work/editor.log" 2>&1 &
started+=($!)

window=$(wait_for_title '^Knight - Quorvel Unit Editor$')
if [ -z "$window" ]; then
  problem "no window 'Knight - Quorvel Unit Editor' for $name; windows shown:" \
    "$(xdotool search --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
  cat "$work/editor.log"
  exit 1
fi
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
# The name field has the focus at start; Ctrl+A selects what it holds, as on Windows.
xdotool key --window "$window" --delay 100 ctrl+a
xdotool type --window "$window" --delay 100 'Dragon Lord'
xdotool key --window "$window" --delay 300 alt+f s
[ -n "$(wait_for_title '^Dragon Lord - Quorvel Unit Editor$')" ] ||
  problem "the caption did not become 'Dragon Lord - Quorvel Unit Editor' after File > Save"

"$linux" set "$work/linux/$name" 'Name=Dragon Lord' >/dev/null || problem "quorvel-arm set failed"
if ! cmp -s "$work/windows/$name" "$work/linux/$name"; then
  problem "the editor's save differs from quorvel-arm's:"$'\n'"$(cmp -l "$work/windows/$name" "$work/linux/$name" | head)"
fi
[ "$fail" = 0 ] && echo "PASS: $name opened from the command line, edited with keys, saved as on Linux"
exit "$fail"
