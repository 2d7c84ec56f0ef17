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

# Compressed files carry neither a name nor a time stamp (gzip -n): the header's flags byte and
# its four time bytes are zero, so every build gives the same bytes.
reproducible_gzip() {
  [ "$(od -An -tx1 -j3 -N5 "$1" | tr -d ' \n')" = 0000000000 ]
}
for page in quorvel-unit-editor quorvel-arm; do
  gz="$share/man/man1/$page.1.gz"
  reproducible_gzip "$gz" || problem "$page.1.gz holds a name or a time stamp"
  out=$(zcat "$gz" | groff -man -ww -z 2>&1) || problem "groff failed on $page.1"
  [ -z "$out" ] || problem "groff warns on $page.1: $out"
  zgrep -q '@PROJECT_VERSION@' "$gz" && problem "$page.1 kept its version placeholder"
done

doc="$share/doc/quorvel-unit-editor"
reproducible_gzip "$doc/changelog.gz" || problem "changelog.gz holds a name or a time stamp"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
  problem "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$doc/copyright" || problem "the copyright file names no MIT (Expat) licence"
# The licence text there is the one in LICENSE, word for word.
licence=$(sed -n '/^Permission is hereby granted/,$p' "$here/../../LICENSE")
packaged=$(sed -n '/^License: Expat$/,$p' "$doc/copyright" | sed -n '/^ Permission/,$p' |
  sed -e 's/^ //' -e 's/^\.$//')
[ "$licence" = "$packaged" ] || problem "the copyright file's licence text differs from LICENSE"
grep -q '<project_license>MIT</project_license>' "$share/metainfo/org.quorvel.UnitEditor.metainfo.xml" ||
  problem "the metainfo does not name the MIT licence"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$share/metainfo/org.quorvel.UnitEditor.metainfo.xml" ||
  problem "the metainfo's own licence is not CC0-1.0"

[ $fail -eq 0 ] && echo "install: all files present and valid"
exit $fail
