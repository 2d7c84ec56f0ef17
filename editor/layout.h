// The window's layout: the size of its client area and where each field of the field catalogue
// and its label sit, in device-independent pixels. What the fields are, their labels' texts and
// their tab order are the catalogue's.
#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>

#include "fieldcatalogue.h"

namespace editor {

inline constexpr int kClientWidth = 554;
inline constexpr int kClientHeight = 250;

// Where a field and its label sit in the client area.
struct Placement {
    std::string_view control;
    int x, y, width, height;
    const char* label;  // the label's object name; nullptr: the field shares the label before it
    int labelX, labelY;
};

inline constexpr Placement kLayout[] = {
    {"txtName", 8, 21, 121, 21, "txtNameLabel", 8, 5},
    {"edStrength", 251, 20, 43, 21, "Label7", 250, 4},
    {"edHits", 312, 21, 43, 21, "Label6", 314, 4},
    {"edMove", 371, 21, 43, 21, "Label5", 374, 4},
    {"edView", 430, 21, 43, 21, "Label4", 434, 4},
    {"edMedal", 488, 21, 43, 21, "Label2", 488, 4},
    {"edCost", 252, 65, 43, 21, "Label10", 253, 50},
    {"edTurns", 313, 64, 43, 21, "Label9", 313, 50},
    {"edSetup", 370, 64, 43, 21, "Label8", 373, 50},
    {"edUpkeep", 430, 64, 43, 21, "Label3", 434, 49},
    {"cbSpecial", 251, 112, 110, 21, "Label11", 253, 97},
    {"edSpecial", 369, 112, 43, 21, "Label17", 370, 98},
    {"cbCombatBonus", 252, 158, 110, 21, "Label15", 253, 143},
    {"edCombat", 369, 158, 43, 21, "Label16", 370, 143},
    {"cbRace1", 436, 112, 97, 21, "Label19", 436, 97},
    {"cbRace2", 436, 158, 97, 21, "Label18", 436, 143},
    {"cbMoveBonus1", 9, 208, 97, 21, "Label21", 11, 192},
    {"cbMoveBonus2", 123, 208, 97, 21, nullptr, 0, 0},
    {"cbMoveBonus3", 237, 208, 97, 21, nullptr, 0, 0},
    {"cbMoveBonus4", 355, 208, 97, 21, nullptr, 0, 0},
    {"cbMoveSound", 9, 158, 76, 21, "Label13", 12, 144},
    {"edSounds", 93, 158, 40, 21, "Label12", 95, 142},
    {"cbFacing", 143, 158, 76, 21, "Label14", 146, 142},
    {"txtDescription", 8, 67, 209, 72, "lbDescription", 8, 48},
    {"edSign", 145, 21, 71, 21, "Label20", 146, 4},
};

// The placement of the catalogue field whose control is `control`, or nullptr.
constexpr const Placement* PlacementOf(std::string_view control) {
    for (const Placement& p : kLayout) {
        if (p.control == control) return &p;
    }
    return nullptr;
}

// Every field of the catalogue has its place, and every place is a field's.
static_assert(std::size(kLayout) == army::FieldCatalogue.size() &&
              std::ranges::all_of(army::FieldCatalogue, [](const army::EditField& f) {
                  return std::ranges::any_of(
                      kLayout, [&](const Placement& p) { return p.control == f.control; });
              }));

}  // namespace editor
