// The window's layout: the size of its client area and where each field and its label sit, in
// tab order, in device-independent pixels.
#pragma once

namespace editor {

inline constexpr int kClientWidth = 554;
inline constexpr int kClientHeight = 250;

// Where each field and its label sit in the client area, in tab order.
struct Placement {
    const char* control;
    int x, y, width, height;
    const char* label;      // nullptr: the field shares the label of the field before it
    const char* labelText;  // nullptr: given by the field (a numeric label, the counter)
    int labelX, labelY;
};

inline constexpr Placement kLayout[] = {
    {"txtName", 8, 21, 121, 21, "txtNameLabel", "Name", 8, 5},
    {"edStrength", 251, 20, 43, 21, "Label7", nullptr, 250, 4},
    {"edHits", 312, 21, 43, 21, "Label6", nullptr, 314, 4},
    {"edMove", 371, 21, 43, 21, "Label5", nullptr, 374, 4},
    {"edView", 430, 21, 43, 21, "Label4", nullptr, 434, 4},
    {"edMedal", 488, 21, 43, 21, "Label2", nullptr, 488, 4},
    {"edCost", 252, 65, 43, 21, "Label10", nullptr, 253, 50},
    {"edTurns", 313, 64, 43, 21, "Label9", nullptr, 313, 50},
    {"edSetup", 370, 64, 43, 21, "Label8", nullptr, 373, 50},
    {"edUpkeep", 430, 64, 43, 21, "Label3", nullptr, 434, 49},
    {"cbSpecial", 251, 112, 110, 21, "Label11", "Special Ability", 253, 97},
    {"edSpecial", 369, 112, 43, 21, "Label17", nullptr, 370, 98},
    {"cbCombatBonus", 252, 158, 110, 21, "Label15", "Combat Bonus", 253, 143},
    {"edCombat", 369, 158, 43, 21, "Label16", nullptr, 370, 143},
    {"cbRace1", 436, 112, 97, 21, "Label19", "Race", 436, 97},
    {"cbRace2", 436, 158, 97, 21, "Label18", "Second Race", 436, 143},
    {"cbMoveBonus1", 9, 208, 97, 21, "Label21", "Move bonuses", 11, 192},
    {"cbMoveBonus2", 123, 208, 97, 21, nullptr, nullptr, 0, 0},
    {"cbMoveBonus3", 237, 208, 97, 21, nullptr, nullptr, 0, 0},
    {"cbMoveBonus4", 355, 208, 97, 21, nullptr, nullptr, 0, 0},
    {"cbMoveSound", 9, 158, 76, 21, "Label13", "Move Sound", 12, 144},
    {"edSounds", 93, 158, 40, 21, "Label12", nullptr, 95, 142},
    {"cbFacing", 143, 158, 76, 21, "Label14", "Facing", 146, 142},
    {"txtDescription", 8, 67, 209, 72, "lbDescription", nullptr, 8, 48},
    {"edSign", 145, 21, 71, 21, "Label20", nullptr, 146, 4},
};

}  // namespace editor
