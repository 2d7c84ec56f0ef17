#!/usr/bin/env bash
# The README's recipe for field-level diffs of army files, in a real git repository: a changed
# field shows as one removed and one added line of `quorvel-arm show`, and nothing else changes
# (no file names, none of git's temporary paths).
#   git_diff_test.sh QUORVEL_ARM SOURCE_DIR
set -euo pipefail
arm=$1
source=$2
repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# quorvel-arm as an installed one is found: on PATH.
export PATH="$(cd "$(dirname "$arm")" && pwd):$PATH"
export GIT_CONFIG_NOSYSTEM=1 HOME="$repo"
cd "$repo"
git init -q .
git config user.name "Quorvel test"
git config user.email "test@quorvel.invalid"
# The recipe, as the README gives it.
git config diff.quorvel.textconv "quorvel-arm show"
echo '*.arm diff=quorvel' >.gitattributes
cp "$source/examples/knight.arm" "$source/examples/dragon.arm" .
git add .gitattributes knight.arm dragon.arm
git commit -q -m "Two units"

# Each case: file, assignment, the line of the field before and after (as patterns).
cases=(
  "knight.arm|Strength=7|  Strength +6|  Strength +7"
  "knight.arm|Race=Dwarf|  Race +Human|  Race +Dwarf"
  "dragon.arm|Facing=North|  Facing +Northwest|  Facing +North"
  "dragon.arm|CombatTerrain=Dark Desert|  Combat Bonus +Mountains|  Combat Bonus +Dark Desert"
)
for case in "${cases[@]}"; do
  IFS='|' read -r file assignment before after <<<"$case"
  git checkout -q -- .
  quorvel-arm set "$file" "$assignment" || { problem "$assignment: set failed"; continue; }
  diff=$(git diff -- "$file")
  changed=$(grep -E '^[-+]' <<<"$diff" | grep -vE '^(---|\+\+\+) ' || true)
  why=()
  [ "$(wc -l <<<"$changed")" -eq 2 ] && grep -qE "^-$before\$" <<<"$changed" &&
    grep -qE "^\+$after\$" <<<"$changed" || why+=("changes other lines than the field's")
  grep -vE '^(diff --git a/|index |--- a/|\+\+\+ b/)' <<<"$diff" | grep -qE '\.arm|/tmp/' &&
    why+=("names a file")
  grep -q '^Binary files' <<<"$diff" && why+=("is binary")
  if [ ${#why[@]} -gt 0 ]; then
    printf -v reasons '%s, ' "${why[@]}"
    problem "$assignment: the diff ${reasons%, }:"$'\n'"$diff"
  fi
done

# A commit's patch reads the same way.
git checkout -q -- .
quorvel-arm set knight.arm Sounds=9
git commit -q -am "Louder knight"
shown=$(git show --format= HEAD)
grep -qE '^-  Sounds +4$' <<<"$shown" && grep -qE '^\+  Sounds +9$' <<<"$shown" ||
  problem "git show of the commit has no field-level lines:"$'\n'"$shown"

[ $fail -eq 0 ] && echo "git diff: ${#cases[@]} field changes each show as exactly their field's line"
exit $fail
