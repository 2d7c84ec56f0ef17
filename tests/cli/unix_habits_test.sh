#!/usr/bin/env bash
# quorvel-arm as a shell user meets it: options, "-", several files for set, a roster saved by a
# spreadsheet, and standard output that cannot be written (a full disk, a closed pipe).
#   unix_habits_test.sh QUORVEL_ARM VERSION
set -uo pipefail
arm=$(realpath "$1")
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# Runs quorvel-arm; leaves the exit status in $status, the output in $out and $err.
run() {
  "$arm" "$@" >"$work/.out" 2>"$work/.err"
  status=$?
  out=$(cat "$work/.out")
  err=$(cat "$work/.err")
}
expect() {  # expect STATUS "what": checks the last run's status
  [ "$status" -eq "$1" ] || problem "$2: exit $status, wanted $1 (stderr: $err)"
}
one_line() {  # one_line "what": the last run wrote exactly one line on standard error
  [ "$(wc -l <"$work/.err")" -eq 1 ] || problem "$1: not one line on stderr: $err"
}
unit() { head -c 252 /dev/zero >"$1"; }

unit a.arm
unit b.arm

# --version answers with the project's version.
run --version
expect 0 "--version"
[ "$out" = "quorvel-arm $version" ] || problem "--version printed: $out"

# Every spelling of the output option writes the same roster as standard output gets.
run export a.arm b.arm
expect 0 "export to standard output"
printf '%s\n' "$out" >stdout.csv
while IFS='|' read -r spelling file; do
  # shellcheck disable=SC2086
  run export $spelling a.arm b.arm
  expect 0 "export $spelling"
  [ -f "$file" ] || { problem "export $spelling wrote no $file"; continue; }
  cmp -s <(tr -d '\r' <"$file") <(tr -d '\r' <stdout.csv) ||
    problem "export $spelling wrote another roster than standard output got"
done <<'CASES'
-o o1.csv|o1.csv
-oo2.csv|o2.csv
--output o3.csv|o3.csv
--output=o4.csv|o4.csv
CASES

# "-" is a file name for the command, never an option: import reads standard input from it and
# export -o writes standard output to it.
run import - </dev/null
[ "$status" -ne 2 ] || problem "import - was taken for a wrong command line: $err"
run export -o - a.arm
[ "$status" -ne 2 ] || problem "export -o - was taken for a wrong command line: $err"
rm -f ./-

# Wrong command lines: exit 2, one line.
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  run $args
  expect 2 "$args"
  one_line "$args"
  [[ $err == *"$message"* ]] || problem "$args: said '$err', wanted '$message'"
done <<'CASES'
export a.arm --output|export: --output needs a file
export -o|export: -o needs a file
export --output= a.arm|export: -o needs a file
export --outpt=x.csv a.arm|export: unknown option --outpt=x.csv
show --json=yes a.arm|show: --json takes no value
show -x a.arm|show: unknown option -x
import a.csv b.csv|import: name one CSV file
set a.arm|set: name a file and at least one Field=Value
set Strength=1|set: name a file and at least one Field=Value
set a.arm b.arm|set: 'b.arm' is not Field=Value
set a.arm Strength=1 b.arm|set: 'b.arm' is not Field=Value
set a.arm =1|set: '=1' is not Field=Value
set a.arm --|set: '--' is not followed by a file name
set -n a.arm Strength=1|set: unknown option -n
CASES

# set: today's one file, several files, and a file name holding '=' after "--".
field() { "$arm" show "$1" | sed -n "s/^  $2  *//p"; }
run set a.arm Strength=2
expect 0 "set one file"
[ "$(field a.arm Strength)" = 2 ] || problem "set one file: Strength is $(field a.arm Strength)"
run set a.arm b.arm Strength=3 Hits=4
expect 0 "set two files"
for f in a.arm b.arm; do
  [ "$(field $f Strength)/$(field $f Hits)" = 3/4 ] || problem "set two files: $f not changed"
done
unit 'odd=name.arm'
run set -- 'odd=name.arm' a.arm -- -- Strength=5
[ "$status" -ne 2 ] || problem "set with '--' before names: $err"
run set -- 'odd=name.arm' Strength=5
expect 0 "set -- odd=name.arm"
[ "$(field 'odd=name.arm' Strength)" = 5 ] || problem "a file name holding '=' was not set"

# The labels show prints name fields too, in set and in a roster's header; one field named
# twice, by its name and its label, is refused.
run set a.arm "Second Race=Elf" "combat bonus value=4"
expect 0 "set by labels"
[ "$(field a.arm 'Second Race')/$(field a.arm 'Combat Bonus Value')" = Elf/4 ] ||
  problem "set by labels did not set Second Race and Combat Bonus Value"
printf 'File,Combat Bonus Value,Move Sound\r\na.arm,6,Gallop\r\n' >labels.csv
run import labels.csv
expect 0 "import with labels in the header"
[ "$(field a.arm 'Combat Bonus Value')/$(field a.arm 'Move Sound')" = 6/Gallop ] ||
  problem "import by labels did not set the fields"
printf 'File,SecondRace,Second Race\r\na.arm,Elf,Elf\r\n' >twice.csv
run import twice.csv
expect 1 "import naming a field twice"
[[ $err == *"twice.csv:1: column 'Second Race' appears twice"* ]] || problem "import twice said: $err"

# A refused roster: one line per problem, each naming its line and column, then one summary.
printf 'File,Strength,Race\r\na.arm,10,Hobbit\r\nb.arm,1\r\n' >bad.csv
run import bad.csv
expect 1 "import of a roster with three problems"
wanted="quorvel-arm: bad.csv:2: Strength: '10' is above the limit 9
quorvel-arm: bad.csv:2: Race: 'Hobbit' is not a race; the races are None, Human, Dwarf, Elf, Orc, Gnoll, Demon, Undead, Dragon
quorvel-arm: bad.csv:3: has 2 fields, the header 3: no cell for column 3 ('Race')
quorvel-arm: bad.csv: 3 problems; nothing was written"
[ "$err" = "$wanted" ] || problem "import of a bad roster said:"$'\n'"$err"
run set a.arm Colour=red
expect 1 "set of an unknown field"
[ "$(tail -1 <<<"$err")" = "quorvel-arm: a.arm: 1 problem; nothing was written" ] ||
  problem "set of an unknown field said: $err"

# A roster as a spreadsheet in a ';' locale saves it: ';' between the fields, one more ';' at the
# end of every record, blank lines after the last record. Strength changes from 3 to 7.
unit sheet.arm
run set sheet.arm Strength=3
"$arm" export -o sheet.csv sheet.arm
sed -e 's/,/;/g' -e 's/\r$/;\r/' -e '2s/^\(\([^;]*;\)\{4\}\)3;/\17;/' sheet.csv >semicolons.csv
printf '\r\n\r\n' >>semicolons.csv
grep -q '^sheet.arm;;;0;7;' semicolons.csv || problem "the test's roster did not come out as meant"
run import semicolons.csv
expect 0 "import of a ';' roster"
[ "$(field sheet.arm Strength)" = 7 ] || problem "the ';' roster did not set Strength 7"

# A full disk on standard output: one line, exit 1, for every command that prints.
for args in "show a.arm" "show --json a.arm" "export a.arm" "--help" "--version"; do
  # shellcheck disable=SC2086
  "$arm" $args >/dev/full 2>"$work/.err"
  status=$?
  err=$(cat "$work/.err")
  expect 1 "$args >/dev/full"
  one_line "$args >/dev/full"
  [ "$err" = "quorvel-arm: standard output: Disk full" ] || problem "$args >/dev/full said: $err"
done

# diff counts output it could not write as trouble, as diff(1) does: 2, with the same line.
mkdir base mod
unit base/a.arm
printf '\1' | cat - a.arm | head -c 252 >mod/a.arm
run diff base mod
expect 1 "diff of a changed file"
"$arm" diff base mod >/dev/full 2>"$work/.err"
status=$?
expect 2 "diff >/dev/full"
[ "$(cat "$work/.err")" = "quorvel-arm: standard output: Disk full" ] ||
  problem "diff >/dev/full said: $(cat "$work/.err")"

# A closed pipe: the reader wanted no more, so the program stops quietly with 1 (not killed
# by SIGPIPE). The output is far more than a pipe holds, so the writes do meet the closed end.
mkdir many
for i in $(seq 1 400); do cp a.arm "many/u$i.arm"; done
"$arm" show many/*.arm 2>"$work/.err" | head -1 >/dev/null
status=${PIPESTATUS[0]}
expect 1 "show | head -1"
[ ! -s "$work/.err" ] || problem "show | head -1 said: $(cat "$work/.err")"

# A full disk met long before the end still names its cause, once.
"$arm" show many/*.arm >/dev/full 2>"$work/.err"
status=$?
expect 1 "show of many files >/dev/full"
[ "$(cat "$work/.err")" = "quorvel-arm: standard output: Disk full" ] ||
  problem "show of many files >/dev/full said: $(cat "$work/.err")"

[ $fail -eq 0 ] && echo "quorvel-arm keeps the shell's habits"
exit $fail
