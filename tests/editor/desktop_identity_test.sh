#!/usr/bin/env bash
# The editor's window as a desktop identifies it: its X11 WM_CLASS is the class the desktop
# entry names (StartupWMClass), so the desktop shows the entry's name and icon for the window.
# (On Wayland the window's app id is the desktop file name, org.quorvel.UnitEditor, which
# QGuiApplication::desktopFileName gives Qt's Wayland platform.)
#   desktop_identity_test.sh EDITOR DESKTOP_ENTRY
set -euo pipefail
editor=$1
entry=$2
source "$(dirname "$0")/../xvfb.sh"
start_xvfb

"$editor" >/dev/null 2>&1 &
started+=($!)
window=$(wait_for_window '^New Unit - Quorvel Unit Editor$')
[ -n "$window" ] || { echo "FAIL: the window did not appear"; exit 1; }

# WM_CLASS(STRING) = "instance", "class"
wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/\2/p')
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
if [ -z "$wanted" ] || [ "$wm_class" != "$wanted" ]; then
  echo "FAIL: WM_CLASS class '$wm_class', the desktop entry's StartupWMClass '$wanted'"
  exit 1
fi
echo "desktop identity: WM_CLASS $wm_class, as $(basename "$entry") says"
