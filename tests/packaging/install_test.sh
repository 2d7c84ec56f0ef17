#!/usr/bin/env bash
# Installs into a temporary DESTDIR with prefix /usr and checks every file and its validity.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# Exactly the expected files, nothing more.
expected=$(sort "$here/files.txt")
actual=$(cd "$dest" && find . -type f | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || problem "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"
for f in usr/bin/quorvel-arm usr/bin/quorvel-unit-editor; do
  [ -x "$dest/$f" ] || problem "$f is not executable"
done

share="$dest/usr/share"
desktop="$share/applications/org.quorvel.UnitEditor.desktop"
desktop-file-validate "$desktop" || problem "desktop-file-validate refused the desktop entry"
grep -qx 'Exec=quorvel-unit-editor %f' "$desktop" || problem "the desktop entry does not pass the file"
grep -qx 'MimeType=application/x-quorvel-army;' "$desktop" || problem "the desktop entry names no army type"
grep -qx 'Icon=quorvel-unit-editor' "$desktop" || problem "the desktop entry has another icon"

appstreamcli validate --no-net "$share/metainfo/org.quorvel.UnitEditor.metainfo.xml" ||
  problem "appstreamcli refused the metainfo"
grep -q '<release version="[0-9]' "$share/metainfo/org.quorvel.UnitEditor.metainfo.xml" ||
  problem "the metainfo's release has no version"

mime="$share/mime/packages/quorvel-unit-editor.xml"
xmllint --noout "$mime" || problem "the MIME package is not well-formed XML"
grep -q '<glob pattern="\*.arm" case-sensitive="false"/>' "$mime" || problem "no case-insensitive *.arm glob"
grep -q 'type="application/x-quorvel-army"' "$mime" || problem "the MIME type is missing"
xmllint --noout "$share/icons/hicolor/scalable/apps/quorvel-unit-editor.svg" || problem "the icon is no SVG"

# The MIME database built from the package maps "*.arm" in any case to the type.
if command -v update-mime-database >/dev/null; then
  mkdir -p "$dest/mime/packages"
  cp "$mime" "$dest/mime/packages/"
  update-mime-database "$dest/mime" >/dev/null 2>&1
  grep -q 'application/x-quorvel-army:\*\.arm' "$dest/mime/globs2" || problem "globs2 lacks *.arm"
fi

for page in quorvel-unit-editor quorvel-arm; do
  out=$(groff -man -ww -z "$share/man/man1/$page.1" 2>&1) || problem "groff failed on $page.1"
  [ -z "$out" ] || problem "groff warns on $page.1: $out"
  grep -q '@PROJECT_VERSION@' "$share/man/man1/$page.1" && problem "$page.1 kept its version placeholder"
done

[ $fail -eq 0 ] && echo "install: all files present and valid"
exit $fail
