#!/usr/bin/env bash
# The Windows package as a user gets it: cpack's ZIP of the build, unpacked, holds one folder
# quorvel-arm-VERSION-win64 with the stripped program, the licence and the README in CR LF, and
# the program runs from there.
#   zip_test.sh BUILD_DIR VERSION WINDOWS_COMMAND...
# WINDOWS_COMMAND runs a Windows program (Wine, as the build's emulator), the program's path
# is put after it.
set -uo pipefail
build=$(cd "$1" && pwd)
version=$2
shift 2
emulator=("$@")
out=$(mktemp -d)
trap 'rm -rf "$out" "$build/_CPack_Packages"' EXIT
fail=0
problem() { echo "FAIL: $*"; fail=1; }

(cd "$build" && cpack -G ZIP -B "$out" >/dev/null) || { echo "FAIL: cpack -G ZIP failed"; exit 1; }
name=quorvel-arm-$version-win64
[ -f "$out/$name.zip" ] || { echo "FAIL: no $name.zip in: $(ls "$out")"; exit 1; }

listed=$(unzip -Z1 "$out/$name.zip" | grep -v '/$' | sort)
wanted=$(printf '%s\n' "$name/LICENSE.txt" "$name/README.txt" "$name/quorvel-arm.exe" | sort)
[ "$listed" = "$wanted" ] || problem "the ZIP holds:"$'\n'"$listed"
unzip -q "$out/$name.zip" -d "$out/unpacked" || { echo "FAIL: unzip failed"; exit 1; }
folder=$out/unpacked/$name

# Stripped: no symbols and no debug sections, and so well under the unstripped program's size.
exe=$folder/quorvel-arm.exe
if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug'; then
  problem "quorvel-arm.exe holds debug sections"
fi
size=$(stat -c %s "$exe")
[ "$size" -lt 4000000 ] || problem "quorvel-arm.exe is $size bytes: not stripped?"
# Static: no DLL beyond the system's own.
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
for dll in $dlls; do
  case $dll in
    kernel32.dll | msvcrt.dll | shell32.dll | advapi32.dll | user32.dll) ;;
    *) problem "quorvel-arm.exe needs $dll, which Windows does not have" ;;
  esac
done

# Text files for Windows: every line ends in CR LF.
for text in LICENSE.txt README.txt; do
  [ -s "$folder/$text" ] || { problem "$text is empty"; continue; }
  lines=$(wc -l <"$folder/$text")
  crlf=$(grep -c $'\r$' "$folder/$text")
  [ "$lines" = "$crlf" ] || problem "$text: $crlf of $lines lines end in CR LF"
done
grep -q "MIT License" "$folder/LICENSE.txt" || problem "LICENSE.txt is not the licence"
grep -q "version $version" "$folder/README.txt" || problem "README.txt names no version $version"
grep -q 'quorvel-arm set units\\\*.arm' "$folder/README.txt" || problem "README.txt has no Windows paths"

# The program runs from the unpacked folder.
got=$(cd "$folder" && "${emulator[@]}" ./quorvel-arm.exe --version 2>&1)
[ "$got" = "quorvel-arm $version" ] || problem "quorvel-arm.exe --version: '$got'"

[ "$fail" = 0 ] && echo "$name.zip: quorvel-arm.exe ($size bytes, stripped, static), LICENSE.txt, README.txt; --version: $got"
exit "$fail"
