// The editable numeric fields: each one's control, label, limit and initial text, and the record
// field it stands for. The limit serves twice: as the most characters the field accepts and as
// its largest value. Every front end takes its numeric rules from this one table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "record.h"

namespace army {

struct NumericField {
    std::string_view control;
    std::string_view label;
    int limit;
    std::string_view initialText;
    ArmyField field;
};

inline constexpr std::array<NumericField, 13> NumericFields = {{
    {"edStrength", "Strength", 9, "1", ArmyFields::Strength},
    {"edHits", "Hits", 4, "1", ArmyFields::Hits},
    {"edMove", "Move", 99, "16", ArmyFields::Move},
    {"edView", "View", 7, "1", ArmyFields::View},
    {"edMedal", "Medal", 100, "10", ArmyFields::Medal},
    {"edCost", "Cost", 10000, "10", ArmyFields::Cost},
    {"edTurns", "Turns", 5, "1", ArmyFields::Turns},
    {"edSetup", "Setup", 3000, "10", ArmyFields::Setup},
    {"edUpkeep", "Upkeep", 15, "1", ArmyFields::Upkeep},
    {"edSpecial", "Value", 9, "1", ArmyFields::SpecialValue},
    {"edCombat", "Value", 9, "1", ArmyFields::CombatValue},
    {"edSounds", "Sounds", 16, "1", ArmyFields::Sounds},
    {"edSign", "Sign", 65535, "1", ArmyFields::Sign},
}};

// A field's value kept within 0..limit: above the limit becomes the limit, below 0 becomes 0.
constexpr std::int64_t ClampToLimit(const NumericField& f, std::int64_t value) {
    return value < 0 ? 0 : (value > f.limit ? f.limit : value);
}

}  // namespace army
