// The names under which a user meets the fields whose label alone is ambiguous or shared: a
// screen reader announces them in the window, and the command-line tool prints and accepts them.
// Every other field is named by its label.
#pragma once

#include <array>
#include <string_view>

#include "record.h"

namespace army {

struct AccessibleName {
    std::string_view control;  // the window's control
    ArmyField field;           // the record field it edits
    std::string_view name;
};

inline constexpr std::array<AccessibleName, 7> AccessibleNames = {{
    {"edSpecial", ArmyFields::SpecialValue, "Special Ability Value"},
    {"edCombat", ArmyFields::CombatValue, "Combat Bonus Value"},
    {"cbMoveBonus1", ArmyFields::MoveBonus1, "Move bonus 1"},
    {"cbMoveBonus2", ArmyFields::MoveBonus2, "Move bonus 2"},
    {"cbMoveBonus3", ArmyFields::MoveBonus3, "Move bonus 3"},
    {"cbMoveBonus4", ArmyFields::MoveBonus4, "Move bonus 4"},
    {"txtDescription", ArmyFields::Description, "Description"},
}};

// The name of the field labelled `label`: its accessible name where it has one, else the label.
constexpr std::string_view NameOfField(const ArmyField& field, std::string_view label) {
    for (const AccessibleName& a : AccessibleNames) {
        if (a.field.offset == field.offset) return a.name;
    }
    return label;
}

}  // namespace army
