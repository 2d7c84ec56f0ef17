#!/usr/bin/env bash
# The editor's window as a desktop identifies it: its X11 WM_CLASS is the class the desktop
# entry names (StartupWMClass), so the desktop shows the entry's name and icon for the window.
# (On Wayland the window's app id is the desktop file name, org.quorvel.UnitEditor, which
# QGuiApplication::desktopFileName gives Qt's Wayland platform.)
#   desktop_identity_test.sh EDITOR DESKTOP_ENTRY
set -euo pipefail
editor=$1
entry=$2
work=$(mktemp -d)
xvfb_pid=""
editor_pid=""
cleanup() {
  [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

"$editor" >/dev/null 2>&1 &
editor_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^New Unit - Quorvel Unit Editor$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: the window did not appear"; exit 1; }

# WM_CLASS(STRING) = "instance", "class"
wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/\2/p')
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
if [ -z "$wanted" ] || [ "$wm_class" != "$wanted" ]; then
  echo "FAIL: WM_CLASS class '$wm_class', the desktop entry's StartupWMClass '$wanted'"
  exit 1
fi
echo "desktop identity: WM_CLASS $wm_class, as $(basename "$entry") says"
