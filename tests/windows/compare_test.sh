#!/usr/bin/env bash
# quorvel-arm for Linux and for Windows on the same command lines: each case runs both programs
# on its own copy of the same fixture, from that copy as the working folder with relative paths
# (so that a path in a message is spelled the same by both), and compares standard output,
# standard error, the exit status and every file the copy holds afterwards, byte for byte.
# A case expected to differ names why and is checked for that very difference.
#   compare_test.sh EXAMPLES_DIR LINUX_PROGRAM WINDOWS_COMMAND...
# WINDOWS_COMMAND is the Windows program with what runs it (Wine, as the build's emulator).
set -uo pipefail

# shellcheck source=tests/windows/arguments.sh
source "$(dirname "$0")/arguments.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-compare.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

# ---- The fixture every case starts from -------------------------------------------------------

fixture=$work/fixture
mkdir -p "$fixture"/examples "$fixture"/units "$fixture"/base "$fixture"/mod "$fixture"/out
cp "$examples"/*.arm "$fixture"/examples/
cp "$examples"/*.arm "$fixture"/
cp "$examples"/knight.arm "$examples"/archer.arm "$fixture"/units/
# A record holding a race the editor cannot show.
cp "$examples"/knight.arm "$fixture"/odd.arm
printf 'Zzz\0' | dd of="$fixture"/odd.arm bs=1 seek=160 conv=notrunc status=none
# A file that is no whole record.
head -c 100 "$examples"/knight.arm >"$fixture"/short.arm
# Two folders to compare: one file changed, one removed, one added.
cp "$examples"/knight.arm "$examples"/archer.arm "$examples"/dragon.arm "$fixture"/base/
cp "$fixture"/odd.arm "$fixture"/mod/knight.arm
cp "$examples"/archer.arm "$examples"/miner.arm "$fixture"/mod/
# A file whose name is not ASCII.
cp "$examples"/knight.arm "$fixture/units/Ritter äß 日本.arm"
# Rosters to import: a good one, one with a refused value in its second row.
printf 'File,Strength,Name\nknight.arm,7,Sir Knight\narcher.arm,3,Archer\n' >"$fixture"/roster.csv
printf 'File,Strength\nknight.arm,7\narcher.arm,999\n' >"$fixture"/refused.csv

# ---- Running one program ----------------------------------------------------------------------

# Runs one program in a fresh copy of the fixture: run DIR STDIN PROGRAM... ARGS...
# Leaves DIR/tree (the files), DIR/out, DIR/err and DIR/status.
run() {
  local dir=$1 stdin=$2
  shift 2
  mkdir -p "$dir"
  cp -a "$fixture" "$dir/tree"
  (
    cd "$dir/tree" || exit 99
    [ -n "$prepare" ] && eval "$prepare"
    if [ -n "$stdin" ]; then
      "$@" <"$stdin" >"$dir/out" 2>"$dir/err"
    else
      "$@" </dev/null >"$dir/out" 2>"$dir/err"
    fi
    echo $? >"$dir/status"
  )
}

# Every file in the tree with its bytes' digest, and its write permission: what a case leaves.
files_of() {
  (cd "$1/tree" && find . -type f -print0 | sort -z | while IFS= read -r -d '' f; do
    printf '%s %s %s\n' "$(sha256sum <"$f" | cut -c1-16)" "$([ -w "$f" ] && echo rw || echo ro)" "$f"
  done)
}

# What differs between the two runs, as lines of "<what>: linux ... windows ..."; none when equal.
differences() {
  local l=$1 w=$2
  cmp -s "$l/status" "$w/status" || echo "exit status: Linux $(cat "$l/status"), Windows $(cat "$w/status")"
  cmp -s "$l/out" "$w/out" || { echo "standard output:"; diff "$l/out" "$w/out" | head -20; }
  cmp -s "$l/err" "$w/err" || { echo "standard error:"; diff "$l/err" "$w/err" | head -20; }
  local lf wf
  lf=$(files_of "$l") wf=$(files_of "$w")
  [ "$lf" = "$wf" ] || { echo "files:"; diff <(echo "$lf") <(echo "$wf") | head -20; }
}

# ---- The cases --------------------------------------------------------------------------------
# NAME|PREPARE|STDIN|ARGS|EXPECTED
# PREPARE is run in the copy first; ARGS are split as the shell splits words (quotes allowed);
# EXPECTED is "equal" or the name of a check_* function below for a case expected to differ.
cases=$(
  cat <<'EOF'
show_text|||show knight.arm|equal
show_several|||show knight.arm archer.arm dragon.arm|equal
show_json|||show --json knight.arm archer.arm|equal
show_raw|||show --raw knight.arm|equal
show_raw_json|||show --json --raw galley.arm|equal
show_folder|||show units|check_backslashes
show_examples_folder|||show examples|check_backslashes
show_unshowable_value|||show odd.arm|equal
show_short_file|||show short.arm|equal
check_clean|||check examples|equal
check_unshowable_value|||check odd.arm|equal
check_folder|||check .|check_backslashes
export_stdout|||export examples|equal
export_files|||export knight.arm odd.arm|equal
export_to_file|||export -o out/roster.csv examples|equal
export_to_file_joined|||export -oout/roster.csv base|equal
export_to_file_unicode_name|||export -o out/roster.csv units|equal
export_to_file_beside|||export -o roster-out.csv knight.arm archer.arm|equal
export_unicode_folder|||export units|equal
set_one|||set knight.arm Strength=5|equal
set_several|||set knight.arm archer.arm Strength=5 "Second Race=Elf"|equal
set_text_with_space|||set knight.arm "Description=Brave and true"|equal
set_refused_value|||set knight.arm Strength=999|equal
set_unknown_field|||set knight.arm Nonsense=1|equal
set_short_file|||set short.arm Strength=5|equal
set_missing_file|||set missing.arm Strength=5|equal
set_missing_folder|||set nowhere/x.arm Strength=5|equal
set_folder_argument|||set units Strength=5|equal
set_read_only_file|chmod a-w knight.arm||set knight.arm Strength=5|check_read_only_refused
set_unicode_name|||set "units/Ritter äß 日本.arm" Strength=5|equal
show_unicode_name|||show "units/Ritter äß 日本.arm"|equal
import_applied|||import roster.csv|equal
import_dry_run|||import --dry-run roster.csv|equal
import_refused_row|||import refused.csv|equal
import_standard_input||roster.csv|import -|equal
import_missing_roster|||import none.csv|equal
diff_folders|||diff base mod|equal
diff_same_folder|||diff base base|equal
diff_missing_folder|||diff base nowhere|equal
diff_missing_folders|||diff nowhere/base nowhere/mod|equal
diff_file_for_a_folder|||diff base knight.arm|equal
diff_through_a_file|||diff base knight.arm/mod|equal
usage_no_command||||equal
usage_unknown_command|||frobnicate|equal
usage_unknown_option|||show --colour knight.arm|equal
usage_no_file|||show|equal
usage_set_without_value|||set knight.arm Strength|equal
usage_output_without_file|||export -o|equal
usage_import_without_roster|||import|equal
help|||--help|check_windows_help
help_of_a_command|||set --help|equal
version|||--version|equal
missing_file|||show missing.arm|equal
missing_folder|||show nowhere/x.arm|equal
EOF
)

# ---- Expected differences ---------------------------------------------------------------------
# Each gets the two run folders and fails (printing why) unless the difference is the expected one.

# A read-only file: Linux lets root write it, and the Windows program refuses it as Windows
# does ("File access denied", by its read-only attribute, which Wine makes of the file's
# permission bits), leaving it as it was.
check_read_only_refused() {
  local l=$1 w=$2
  [ "$(cat "$l/status")" = 0 ] || { echo "Linux: exit status $(cat "$l/status"), not 0"; return 1; }
  [ "$(cat "$w/status")" = 1 ] || { echo "Windows: exit status $(cat "$w/status"), not 1"; return 1; }
  [ "$(cat "$w/err")" = "quorvel-arm: knight.arm: File access denied (nothing was written)" ] ||
    { echo "Windows: not the refusal:"; cat "$w/err"; return 1; }
  cmp -s "$w/tree/knight.arm" "$fixture/knight.arm" || { echo "Windows: the file changed"; return 1; }
  cmp -s "$l/tree/knight.arm" "$fixture/knight.arm" && { echo "Linux: the file did not change"; return 1; }
  return 0
}

# The files of a folder argument are named with the separator Windows writes, '\'
# ("units\knight.arm"), where Linux writes '/': the outputs differ in those separators alone.
check_backslashes() {
  local l=$1 w=$2
  cmp -s "$l/status" "$w/status" || { echo "the exit statuses differ"; return 1; }
  grep -qF -e "\\" "$w/out" "$w/err" || { echo 'Windows: no backslash in its output'; return 1; }
  cmp -s "$l/out" <(tr '\\' / <"$w/out") && cmp -s "$l/err" <(tr '\\' / <"$w/err") ||
    { echo "more differs than the separators"; return 1; }
  return 0
}

# The help of the Windows program ends with one paragraph more, on what is Windows' own
# (wildcards, both separators, the limit of a command line).
check_windows_help() {
  local l=$1 w=$2 lines
  cmp -s "$l/status" "$w/status" || { echo "the exit statuses differ"; return 1; }
  lines=$(wc -l <"$l/out")
  cmp -s "$l/out" <(head -n "$lines" "$w/out") || { echo "the Linux help is not where it begins"; return 1; }
  tail -n +"$((lines + 1))" "$w/out" | sed -n 2p | grep -q "^On Windows quorvel-arm expands" &&
    [ -z "$(tail -n +"$((lines + 1))" "$w/out" | head -n 1)" ] ||
    { echo "Windows: not one paragraph on Windows after it:"; tail -n +"$((lines + 1))" "$w/out"; return 1; }
  return 0
}

# ---- Running every case -----------------------------------------------------------------------

equal=0 expected=0 failed=0 names=()
while IFS='|' read -r name prepare stdin args expect; do
  [ -n "$name" ] || continue
  names+=("$name")
  eval "argv=($args)"
  stdin_path=
  [ -n "$stdin" ] && stdin_path=$fixture/$stdin
  run "$work/$name/linux" "$stdin_path" "$linux" "${argv[@]}"
  run "$work/$name/windows" "$stdin_path" "${windows[@]}" "${argv[@]}"
  found=$(differences "$work/$name/linux" "$work/$name/windows")
  if [ "$expect" = equal ]; then
    if [ -z "$found" ]; then
      equal=$((equal + 1))
    else
      failed=$((failed + 1))
      echo "FAIL: $name: the two programs differ"
      echo "$found" | sed 's/^/    /'
    fi
  else
    if [ -z "$found" ]; then
      failed=$((failed + 1))
      echo "FAIL: $name: expected to differ ($expect), but both gave the same"
    elif why=$("$expect" "$work/$name/linux" "$work/$name/windows"); then
      expected=$((expected + 1))
      echo "differs as expected: $name ($expect)"
    else
      failed=$((failed + 1))
      echo "FAIL: $name: not the expected difference ($expect): $why"
      echo "$found" | sed 's/^/    /'
    fi
  fi
done <<<"$cases"

# The names are the cases' identities in the report: two of one name would hide one.
dupes=$(printf '%s\n' "${names[@]}" | sort | uniq -d)
[ -z "$dupes" ] || { echo "FAIL: cases named twice: $dupes"; failed=$((failed + 1)); }

echo "${#names[@]} cases: $equal equal, $expected differing as expected, $failed failed"
[ "$failed" -eq 0 ]
