#!/usr/bin/env bash
# Makes the example army files from nothing: each one starts as 252 zero bytes and gets every
# field through `quorvel-arm set`, so anyone can make them again and get the same bytes.
#   examples/make-examples.sh [QUORVEL_ARM [FOLDER]]
# QUORVEL_ARM defaults to build/cli/quorvel-arm, FOLDER to examples/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arm=${1:-$root/build/cli/quorvel-arm}
folder=${2:-$root/examples}

# unit NAME Field=Value...: writes FOLDER/NAME.arm.
unit() {
  local file="$folder/$1.arm"
  shift
  head -c 252 /dev/zero >"$file"
  "$arm" set "$file" "$@"
}

# Every list field is set, the unused ones to None, so no field keeps a value the editor would
# show as something else.
none_but() {
  local field
  for field in SecondRace MoveBonus1 MoveBonus2 MoveBonus3 MoveBonus4 CombatTerrain; do
    [[ " $* " == *" $field "* ]] || echo "$field=None"
  done
}

mapfile -t rest < <(none_but CombatTerrain)
unit knight "${rest[@]}" \
  "Name=Knight" \
  $'Description=Heavy horseman in plate.\nCharges across open ground.' \
  Medal=10 Strength=6 Move=8 Hits=3 Turns=2 Upkeep=4 View=2 \
  Race=Human "CombatTerrain=Plains" CombatValue=2 \
  Cost=450 Setup=150 "SpecialCode=01 Leadership" SpecialValue=1 Sign=1001 \
  MoveSound=Gallop Facing=East Sounds=4

mapfile -t rest < <(none_but MoveBonus1 MoveBonus2 CombatTerrain)
unit archer "${rest[@]}" \
  "Name=Elven Longbowman" \
  $'Description=Shoots from the tree line\nand is gone before the charge.' \
  Medal=5 Strength=3 Move=5 Hits=1 Turns=3 Upkeep=2 View=5 \
  Race=Elf MoveBonus1=Forest MoveBonus2=Woods "CombatTerrain=Forest" CombatValue=3 \
  Cost=250 Setup=80 "SpecialCode=1E Missiles" SpecialValue=4 Sign=1002 \
  MoveSound=Walk Facing=Southeast Sounds=2

mapfile -t rest < <(none_but SecondRace MoveBonus1 CombatTerrain)
unit dragon "${rest[@]}" \
  "Name=Red Dragon" \
  $'Description=Oldest of the mountain wyrms.\nFlies over any ground;\nits breath strikes a whole group.\nWorth every € of its cost.' \
  Medal=100 Strength=9 Move=12 Hits=4 Turns=5 Upkeep=15 View=7 \
  Race=Dragon SecondRace=Demon MoveBonus1=Fly "CombatTerrain=Mountains" CombatValue=4 \
  Cost=10000 Setup=3000 "SpecialCode=2B Group lighting" SpecialValue=6 Sign=65535 \
  MoveSound=Soar Facing=Northwest Sounds=16

mapfile -t rest < <(none_but MoveBonus1 MoveBonus2 CombatTerrain)
unit miner "${rest[@]}" \
  "Name=Dwarf Miner" \
  $'Description=Tunnels under walls — slow, but sure.' \
  Medal=20 Strength=5 Move=3 Hits=2 Turns=1 Upkeep=3 View=1 \
  Race=Dwarf MoveBonus1=Dungeon MoveBonus2=Hills "CombatTerrain=Cavern" CombatValue=3 \
  Cost=300 Setup=200 "SpecialCode=05 Siege" SpecialValue=3 Sign=1003 \
  MoveSound=March Facing=South Sounds=1

mapfile -t rest < <(none_but CombatTerrain)
unit galley "${rest[@]}" \
  "Name=War Galley" \
  $'Description=Rowed by forty, it holds the coast.' \
  Medal=0 Strength=4 Move=10 Hits=3 Turns=2 Upkeep=6 View=4 \
  Race=Human "CombatTerrain=Water" CombatValue=5 \
  Cost=800 Setup=400 "SpecialCode=06 Fortify" SpecialValue=2 Sign=1004 \
  MoveSound=Sail Facing=West Sounds=8

mapfile -t rest < <(none_but SecondRace MoveBonus1 MoveBonus2 CombatTerrain)
unit wraith "${rest[@]}" \
  "Name=Wraith" \
  $'Description=Drains the life of whatever it touches.\n\nSilent: it makes no sound at all.' \
  Medal=50 Strength=7 Move=6 Hits=2 Turns=4 Upkeep=9 View=6 \
  Race=Undead SecondRace=Demon MoveBonus1=Marsh MoveBonus2=Fly "CombatTerrain=Dark Desert" \
  CombatValue=2 Cost=1200 Setup=600 "SpecialCode=36 Lifedrain" SpecialValue=5 Sign=1005 \
  MoveSound=Pad Facing=North Sounds=0
