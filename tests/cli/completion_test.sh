#!/usr/bin/env bash
# Bash completion for quorvel-arm, driven as bash drives it: COMP_WORDS and COMP_CWORD set, the
# completion function called, COMPREPLY read. The program is found on PATH, as installed.
#   completion_test.sh QUORVEL_ARM COMPLETION_FILE
set -uo pipefail
PATH=$(dirname "$(realpath "$1")"):$PATH
# shellcheck source=/dev/null
source "$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
head -c 252 /dev/zero >knight.arm
head -c 252 /dev/zero >ARCHER.ARM
echo notes >notes.txt
mkdir units
fail=0

# complete "WORD WORD ... CURRENT" EXPECTED...: the words are split at '|'; the last one is being
# completed. The offers are compared sorted, one a line.
complete_words() {
  local line=$1
  shift
  IFS='|' read -r -a COMP_WORDS <<<"$line"
  [[ $line == *'|' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _quorvel_arm quorvel-arm "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got wanted
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  wanted=$(printf '%s\n' "$@" | sort)
  [[ $# -eq 0 ]] && wanted=""
  [[ ${#COMPREPLY[@]} -eq 0 ]] && got=""
  if [[ $got != "$wanted" ]]; then
    echo "FAIL: '$line' offered:"$'\n'"$got"$'\n'"wanted:"$'\n'"$wanted"
    fail=1
  fi
}

# Commands and options.
complete_words 'quorvel-arm|' show export import set check diff --help --version
complete_words 'quorvel-arm|s' show set
complete_words 'quorvel-arm|--v' --version
complete_words 'quorvel-arm|show|--' --json --raw --help
complete_words 'quorvel-arm|show|--json|--r' --raw
complete_words 'quorvel-arm|export|-' -o --output --help
complete_words 'quorvel-arm|import|--d' --dry-run
complete_words 'quorvel-arm|diff|-' --help

# Army files in any case and folders; after -o, and for import, any file.
complete_words 'quorvel-arm|show|' ARCHER.ARM knight.arm units
complete_words 'quorvel-arm|export|units|' ARCHER.ARM knight.arm units
complete_words 'quorvel-arm|export|-o|' ARCHER.ARM knight.arm notes.txt units
complete_words 'quorvel-arm|export|--output|n' notes.txt
complete_words 'quorvel-arm|import|n' notes.txt
complete_words 'quorvel-arm|check|k' knight.arm
# diff compares two folders: only folders are offered, for both.
complete_words 'quorvel-arm|diff|' units
complete_words 'quorvel-arm|diff|units|' units
complete_words 'quorvel-arm|diff|k'

# set: files until one is named, then field names with their '=' as well.
complete_words 'quorvel-arm|set|' ARCHER.ARM knight.arm units
complete_words 'quorvel-arm|set|knight.arm|Str' Strength=
complete_words 'quorvel-arm|set|knight.arm|se' SecondRace= Setup=
complete_words 'quorvel-arm|set|knight.arm|Strength=1|so' Sounds=
complete_words 'quorvel-arm|set|knight.arm|k' knight.arm
complete_words 'quorvel-arm|set|knight.arm|u' units/ Upkeep=

# After "Field=": the field's list entries, quoted for the shell, by any case of their start,
# for a field named by its label too. '=' splits the word (bash's default) or does not.
complete_words 'quorvel-arm|set|knight.arm|Race|=|' None Human Dwarf Elf Orc Gnoll Demon Undead Dragon
complete_words 'quorvel-arm|set|knight.arm|Race|=' None Human Dwarf Elf Orc Gnoll Demon Undead Dragon
complete_words 'quorvel-arm|set|knight.arm|Race|=|D' Dwarf Demon Dragon
complete_words 'quorvel-arm|set|knight.arm|race|=|dw' Dwarf
complete_words 'quorvel-arm|set|knight.arm|Race=Dw' Race=Dwarf
complete_words 'quorvel-arm|set|knight.arm|CombatTerrain|=|Da' 'Dark\ Desert'
complete_words 'quorvel-arm|set|knight.arm|Facing|=|north' North Northwest Northeast
complete_words 'quorvel-arm|set|knight.arm|MoveSound|=|s' Stomp Sail Soar
complete_words 'quorvel-arm|set|knight.arm|SpecialCode|=|2' '20\ Trample' '21\ Curse' \
  '25\ Banding' '26\ Acid' '27\ Lighting' '28\ Paralysis' '29\ Warding' '2A\ Group\ acid' \
  '2B\ Group\ lighting' '2C\ Dragonslayer' '2D\ Demonslayer' '2E\ Deathslayer' '2F\ Humanslayer'
complete_words 'quorvel-arm|set|knight.arm|MoveBonus4|=|F' Fly Forest
complete_words 'quorvel-arm|set|knight.arm|Strength|=|'
complete_words 'quorvel-arm|set|knight.arm|Name|=|'

# Every field name the program accepts is offered, and nothing else.
fields=$(quorvel-arm --complete fields)
[ "$(wc -l <<<"$fields")" -eq 25 ] || { echo "FAIL: not 25 field names: $fields"; fail=1; }
# shellcheck disable=SC2046
complete_words 'quorvel-arm|set|knight.arm|' ARCHER.ARM knight.arm units/ $(sed 's/$/=/' <<<"$fields")

[ $fail -eq 0 ] && echo "completion offers what quorvel-arm takes"
exit $fail
