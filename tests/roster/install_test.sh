#!/usr/bin/env bash
# Installs into a temporary DESTDIR and checks the roster's own files: the program runs, the
# desktop entry is valid and claims no file type, the icon is an SVG, the man page renders.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
fail=0
problem() { echo "FAIL: $*"; fail=1; }

bin="$dest/usr/bin/quorvel-roster"
[ -x "$bin" ] || problem "quorvel-roster is not installed as a program"
QT_QPA_PLATFORM=offscreen "$bin" --version | grep -qx 'Quorvel Roster [0-9.]*' ||
  problem "--version does not name the program and its version"

desktop="$dest/usr/share/applications/org.quorvel.Roster.desktop"
desktop-file-validate "$desktop" || problem "desktop-file-validate refused the desktop entry"
grep -qx 'Exec=quorvel-roster %f' "$desktop" || problem "the desktop entry starts something else"
grep -qx 'Icon=quorvel-roster' "$desktop" || problem "the desktop entry has another icon"
! grep -q '^MimeType=' "$desktop" || problem "the roster's desktop entry claims a file type"

xmllint --noout "$dest/usr/share/icons/hicolor/scalable/apps/quorvel-roster.svg" ||
  problem "the icon is no SVG"

man="$dest/usr/share/man/man1/quorvel-roster.1.gz"
gzip -t "$man" || problem "the man page is not gzip-compressed"
page=$(gzip -dc "$man" | groff -man -Tutf8 -ww 2>&1 >/dev/null) && [ -z "$page" ] ||
  problem "groff warns about the man page: $page"
gzip -dc "$man" | groff -man -Tutf8 2>/dev/null | grep -q 'quorvel-roster *- *edit every unit' ||
  problem "the man page has no NAME line"
exit $fail
