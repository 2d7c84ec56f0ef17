#!/usr/bin/env bash
# Builds the Debian package and checks its contents and its computed dependencies.
#   deb_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out" "$build/_CPack_Packages"' EXIT

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/*.deb)
fail=0
problem() { echo "FAIL: $*"; fail=1; }

expected=$(sort "$here/files.txt")
actual=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || problem "package files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6; do
  grep -q "$lib" <<<"$depends" || problem "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = quorvel-unit-editor ] || problem "wrong package name"

# The description is plain text: a summary, then lines indented by one space, " ." between
# paragraphs, none longer than 80 characters, and nothing left of a CMake list.
description=$(dpkg-deb -f "$deb" Description)
grep -q ';' <<<"$description" && problem "the description holds a ';':"$'\n'"$description"
tail -n +2 <<<"$description" | grep -qv '^ ' && problem "a description line is not indented"
awk 'length > 80 { bad = 1 } END { exit !bad }' <<<"$description" &&
  problem "a description line is longer than 80 characters"

# The changelog's latest entry is this version.
changelog=$(mktemp)
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/quorvel-unit-editor/changelog.gz |
  zcat >"$changelog"
logged=$(dpkg-parsechangelog -l "$changelog" -S Version)
rm -f "$changelog"
[ "$logged" = "$(dpkg-deb -f "$deb" Version)" ] ||
  problem "the changelog's latest version $logged is not the package's"

# Debian's package checker finds no error. Warnings are printed and left to the reader.
set +e
report=$(lintian --fail-on error "$deb" 2>&1)
status=$?
set -e
report=$(grep -v '^running with root privileges' <<<"$report" || true)
[ -n "$report" ] && echo "lintian:"$'\n'"$report"
[ $status -eq 0 ] && ! grep -q '^E: ' <<<"$report" || problem "lintian reports an error (exit $status)"

[ $fail -eq 0 ] && echo "deb: $(basename "$deb"): Depends: $depends"
exit $fail
