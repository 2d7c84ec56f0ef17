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

[ $fail -eq 0 ] && echo "deb: $(basename "$deb"): Depends: $depends"
exit $fail
