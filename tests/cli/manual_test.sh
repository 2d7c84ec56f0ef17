#!/usr/bin/env bash
# The manual page of quorvel-arm says what the program takes: every field name, every entry of
# every list, and each number's limit, checked against the program itself.
#   manual_test.sh QUORVEL_ARM MAN_PAGE
set -uo pipefail
arm=$(realpath "$1")
page=$(tr '\n' ' ' <"$2" | sed 's/\\-/-/g; s/  */ /g')  # one line, as groff reads the words
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# Every field is named in the tag of an entry under FIELDS (MoveBonus2 and MoveBonus3 within
# the range "MoveBonus1 to MoveBonus4").
tags=" $(awk 'after { print; after = 0 } /^\.TP/ { after = 1 }' "$2" | tr -d '",' | tr '\n' ' ') "
fields=$("$arm" --complete fields)
[ -n "$fields" ] || problem "the program names no fields"
for field in $fields; do
  case $field in MoveBonus2 | MoveBonus3) field=MoveBonus1 ;; esac
  [[ $tags == *" $field "* ]] || problem "the manual has no entry for the field $field"
  # Each list entry is listed, followed by ',' or '.'.
  while IFS= read -r entry; do
    [[ -z $entry ]] && continue
    [[ $page == *" $entry,"* || $page == *" $entry."* ]] ||
      problem "the manual does not list '$entry' of $field"
  done <<<"$("$arm" --complete values "$field")"
done

# Each "0 to N." under a number field is its limit: N is taken, N + 1 refused as above it.
head -c 252 /dev/zero >"$work/unit.arm"
limits=$(grep -o '\.TP \.BR\? [A-Za-z]*\( "[^"]*"\)\? 0 to [0-9]*\.' <<<"$page")
[ "$(wc -l <<<"$limits")" -eq 13 ] || problem "not 13 number fields with limits: $limits"
while read -r _ _ field rest; do
  limit=${rest##* to }
  limit=${limit%.}
  "$arm" set "$work/unit.arm" "$field=$limit" 2>/dev/null || problem "$field=$limit was refused"
  err=$("$arm" set "$work/unit.arm" "$field=$((limit + 1))" 2>&1)
  [[ $err == *"is above the limit $limit"* ]] || problem "$field=$((limit + 1)) said: $err"
done <<<"$limits"

[ $fail -eq 0 ] && echo "the manual names every field, entry and limit the program has"
exit $fail
