#!/usr/bin/env bash
# quorvel-arm.exe as a Windows user meets it, run through the cross build's emulator (Wine, which
# maps drive Z: to /), with real files in a temporary folder: Unicode names on the command line
# and in a roster's name, '\' between folders, drive-letter paths, paths beyond MAX_PATH, the
# wildcards the program expands itself, the devices' names, the roster's File column written
# with '/' and read with '\', a closed pipe, and the limit of a command line.
#   windows_habits_test.sh EXAMPLES_DIR EMULATOR... QUORVEL_ARM.exe
# Windows paths end in '\' inside single quotes here, as they are meant to.
# shellcheck disable=SC1003
set -uo pipefail
examples=$(realpath "$1")
shift
arm=("$@")  # the emulator's command, then the program
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# Runs quorvel-arm; leaves the exit status in $status, the output in $out and $err.
run() {
  "${arm[@]}" "$@" >"$work/.out" 2>"$work/.err"
  status=$?
  out=$(tr -d '\r' <"$work/.out")
  err=$(tr -d '\r' <"$work/.err")
}
expect() {  # expect STATUS "what": checks the last run's status
  [ "$status" -eq "$1" ] || problem "$2: exit $status, wanted $1 (stderr: $err)"
}
has() {  # has TEXT "what" [ACTUAL]: the last run's output (or ACTUAL) holds TEXT
  local actual=${3-$out}
  case $actual in *"$1"*) ;; *) problem "$2: no '$1' in: ${actual:0:300}" ;; esac
}
# The path of a file here as Windows names it: Z: and '\' between the folders.
windows() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }
strength() {  # strength FILE: the Strength that show prints for an army file
  run show "$1"
  printf '%s' "$out" | sed -n 's/^  Strength  *//p'
}

mkdir units rosters
cp "$examples/knight.arm" units/knight.arm
cp "$examples/wraith.arm" units/wraith.arm
cp "$examples/archer.arm" "units/Réserve ✓.arm"
cp "$examples/dragon.arm" units/Dragon.ARM
cp "$examples/miner.arm" units/notes.txt

# A name beyond the ANSI code page on the command line reaches the file (argv in the ANSI code
# page would have turned the check mark into '?').
run show 'units\Réserve ✓.arm'
expect 0 "show of a Unicode name"
has "Elven Longbowman" "show of a Unicode name"
run set 'units\Réserve ✓.arm' Strength=9
expect 0 "set on a Unicode name"
[ "$(strength 'units\Réserve ✓.arm')" = 9 ] || problem "set did not change 'Réserve ✓.arm'"
# The value of -o is no pattern: only a UTF-16 command line gets its check mark to the file.
run export -o 'rosters\Liste ✓.csv' 'units\Réserve ✓.arm'
expect 0 "export to a roster of a Unicode name"
[ -f "rosters/Liste ✓.csv" ] || problem "no 'rosters/Liste ✓.csv': $(ls rosters)"
rm -f "rosters/Liste ✓.csv"

# '\' and '/' both separate; a drive letter starts an absolute path, with either separator.
for path in 'units\knight.arm' 'units/knight.arm' ".\\units\\knight.arm" \
  "$(windows units/knight.arm)" "$(windows units/knight.arm | tr '\\' /)"; do
  run show "$path"
  expect 0 "show $path"
  has "Knight" "show $path"
done
run check 'units\'
expect 0 "check of a folder named with '\\'"

# Paths beyond MAX_PATH (260), relative and absolute.
long=deep
for _ in 1 2 3 4 5; do long="$long/$(printf 'f%.0s' {1..55})"; done
mkdir -p "$long"
cp "$examples/knight.arm" "$long/knight.arm"
winlong=$(printf '%s' "$long" | tr / '\\')
[ ${#winlong} -gt 270 ] || problem "the long path is only ${#winlong} characters"
run set "$winlong\\knight.arm" Strength=8
expect 0 "set on a path of ${#winlong} characters"
[ "$(strength "$(windows "$long/knight.arm")")" = 8 ] ||
  problem "the long absolute path does not show the Strength set"
run export -o "$winlong\\long.csv" "$winlong"
expect 0 "export into a long folder"
[ -f "$long/long.csv" ] || problem "export wrote no roster in the long folder"

# Wildcards: the program expands them, in the folder named or the working folder, with '?' as
# one character, letters in either case, sorted by name (byte order, as a POSIX shell in the C
# locale sorts).
listed() { printf '%s\n' "$out" | grep -v '^ ' | grep -v '^$' | tr '\n' '|'; }
# (show names each file before its fields where it shows more than one: the files end in
# notes.txt, which holds no army file's name and is no pattern.)
while IFS='#' read -r pattern files; do
  run show "$pattern" 'units\notes.txt'
  [ "$(listed)" = "${files}units\notes.txt|" ] ||
    problem "show $pattern listed $(listed), wanted $files"
done <<'CASES'
units\*.arm#units\Dragon.ARM|units\Réserve ✓.arm|units\knight.arm|units\wraith.arm|
units/*.ARM#units/Dragon.ARM|units/Réserve ✓.arm|units/knight.arm|units/wraith.arm|
units\k?ight.arm#units\knight.arm|
units\R?serve ?.arm#units\Réserve ✓.arm|
units\*r*.arm#units\Dragon.ARM|units\Réserve ✓.arm|units\wraith.arm|
CASES
(
  cd units || exit 1
  "${arm[@]}" show 'w*.arm' 'k*.arm' 2>&1 | grep -v '^ ' | grep -v '^$' | tr -d '\r' | tr '\n' '|'
) >here.txt
[ "$(cat here.txt)" = "wraith.arm|knight.arm|" ] ||
  problem "show w*.arm k*.arm in the working folder: $(cat here.txt)"
# A pattern that matches nothing stays, and the message names it.
run show 'units\*.csv'
expect 1 "a pattern that matches nothing"
[ "$err" = 'quorvel-arm: units\*.csv: File not found' ] ||
  problem "a pattern that matches nothing said: $err"
# set expands its files, never its values.
run set 'units\k*.arm' 'units\w*.arm' 'Description=Stars * and ? stay'
expect 0 "set over two patterns"
for file in units/knight.arm units/wraith.arm; do
  run show "$file"
  has "Stars * and ? stay" "set over patterns, $file"
done

# The devices' names, in any case and with any extension, are refused in one line each, and
# neither a device nor a file of that name is written.
for args in "show nul.arm" "show units\\AUX.arm" "set con.arm Strength=1" \
  "set Com1.arm Strength=1" "export -o NUL units" "export -o rosters\\lpt9.csv units" \
  "import prn.csv" "check CON" \
  "show \\\\.\\NUL" "export -o \\\\.\\NUL units" "import \\\\.\\COM1"; do
  # shellcheck disable=SC2086
  run $args
  expect 1 "$args"
  # One line says why; set and import end with their count of problems as always.
  [ "$(printf '%s\n' "$err" | grep -vc 'problem; nothing was written')" -eq 1 ] ||
    problem "$args: not one line on stderr: $err"
  has "Invalid filename: " "$args" "$err"
  has " device on Windows" "$args" "$err"
done
made=$(find . -maxdepth 2 \( -iname 'nul*' -o -iname 'aux*' -o -iname 'con*' -o -iname 'com1*' \
  -o -iname 'lpt9*' -o -iname 'prn*' \))
[ -z "$made" ] || problem "a file of a device's name was made: $made"

# The File column is written with '/', whatever separates the folders on the command line, and
# relative to the roster's folder; to standard output the paths are as named, with '/'.
file_column() {
  tr -d '\r' <"$1" | awk -F, 'NR > 1 && /\.(arm|ARM),/ { print $1 }' | LC_ALL=C sort
}
run export -o 'rosters\all.csv' 'units\'
expect 0 "export of a folder named with '\\'"
wanted='../units/Dragon.ARM|../units/Réserve ✓.arm|../units/knight.arm|../units/wraith.arm|'
[ "$(file_column rosters/all.csv | tr '\n' '|')" = "$wanted" ] ||
  problem "File column from 'units\\': $(file_column rosters/all.csv | tr '\n' '|')"
run export "$(windows units/knight.arm)" 'units\wraith.arm'
expect 0 "export to standard output"
printf '%s\n' "$out" >stdout.csv
wanted="Z:$(realpath units/knight.arm)|units/wraith.arm|"
[ "$(file_column stdout.csv | tr '\n' '|')" = "$wanted" ] ||
  problem "File column on standard output: $(file_column stdout.csv | tr '\n' '|')"
cat <(file_column rosters/all.csv) <(file_column stdout.csv) | grep -q '\\' &&
  problem "a File column holds '\\'"

# import reads a File column with '\', relative to the roster's folder or absolute, from a
# roster of a Unicode name in a folder of a Unicode name.
mkdir "Listes é"
printf 'File,Strength\r\n..\\units\\knight.arm,3\r\n%s,4\r\n' "$(windows units/wraith.arm)" \
  >"Listes é/Équipe ✓.csv"
run import 'Listes é\Équipe ✓.csv'
expect 0 "import of a roster with '\\' in its File column"
[ "$(strength units/knight.arm)" = 3 ] ||
  problem "import did not write knight.arm through ..\\units"
[ "$(strength units/wraith.arm)" = 4 ] || problem "import did not write wraith.arm through Z:\\"
# A roster export writes from a folder named with '\' names every file for import again: each
# row finds its file through the '/' of its File column, and its fingerprint is that file's.
run export -o 'rosters\again.csv' 'units\'
run import --dry-run 'rosters\again.csv'
expect 0 "import of the roster export wrote"
[ -z "$out$err" ] || problem "import of the roster export wrote found changes: $out$err"

# A closed pipe on standard output ends quietly, as on Linux.
for _ in $(seq 1 60); do cp units/knight.arm "units/copy$_.arm" 2>/dev/null; done
"${arm[@]}" show 'units\' 2>pipe.err | head -c 1 >/dev/null
[ -s pipe.err ] && problem "a closed pipe was reported: $(cat pipe.err)"

# A command line at Windows' limit (32,766 characters and the NUL) may have been cut: one line
# says so and names the ways out; one character less is no trouble. One more, and the program is
# not started at all: Windows' CreateProcess fails in the caller (Wine's loader likewise).
# The emulator starts the program with the command line "PROGRAM" ARGS..., the program's
# Windows path quoted.
base=$(($(windows "${arm[-1]}" | wc -c) + 2))
for extra in 0 1; do
  # "PROGRAM" check PAD: two spaces and "check" (5) besides the program and the pad.
  pad=$((32766 - extra - base - 2 - 5))
  run check "$(head -c "$pad" /dev/zero | tr '\0' x)"
  if [ "$extra" -eq 0 ]; then
    has "the command line is at Windows' limit of 32,767 characters" "a line at the limit" "$err"
    has "name the folder, or a pattern such as units\\*.arm, instead of its files" \
      "the limit's ways out" "$err"
  else
    case $err in *"limit"*) problem "a line one below the limit was warned of: $err" ;; esac
  fi
done

# The help says what changes on Windows: wildcards and the limit.
run --help
has "expands '*' and '?' in file names itself" "--help"
has "32,767 characters" "--help"

exit $fail
