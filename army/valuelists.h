// The fixed lists of coded values and the rules that translate between a stored value and a
// list index. A list index is the position in the display order; -1 means "no entry".
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace army {

inline constexpr int kNoEntry = -1;

// Display texts, in display order.
inline constexpr std::array<std::string_view, 32> SpecialAbilities = {
    "00 None",           "01 Leadership",   "02 Chaos",        "03 Morale",      "04 Fear",
    "05 Siege",          "06 Fortify",      "10 Invisibility", "1A Poison",      "1B Disease",
    "1C Assassin",       "1E Missiles",     "20 Trample",      "21 Curse",       "25 Banding",
    "26 Acid",           "27 Lighting",     "28 Paralysis",    "29 Warding",     "2A Group acid",
    "2B Group lighting", "2C Dragonslayer", "2D Demonslayer",  "2E Deathslayer", "2F Humanslayer",
    "30 Gnollslayer",    "31 Dwarfslayer",  "32 Orcslayer",    "33 Elfslayer",   "34 Group warding",
    "35 Necromancy",     "36 Lifedrain",
};

inline constexpr std::array<std::string_view, 18> CombatBonusTerrains = {
    "None", "Cavern", "City",  "Desert",    "Dark Desert", "Dungeon", "Field", "Forest", "Hills",
    "Ice",  "Lava",   "Marsh", "Mountains", "Open",        "Plains",  "Road",  "Water",  "Woods",
};

// The stored terrain names, parallel to CombatBonusTerrains.
inline constexpr std::array<std::string_view, 18> CombatTerrains = {
    "none", "cavern", "city",  "desert", "desertdk", "dungeon", "field", "forest", "hills",
    "ice",  "lava",   "marsh", "mntns",  "open",     "plains",  "road",  "water",  "woods",
};

inline constexpr std::array<std::string_view, 9> Races = {
    "None", "Human", "Dwarf", "Elf", "Orc", "Gnoll", "Demon", "Undead", "Dragon",
};

inline constexpr std::array<std::string_view, 8> MoveBonuses = {
    "None", "Dungeon", "Hills", "Fly", "Forest", "Ice", "Marsh", "Woods",
};

inline constexpr std::array<std::string_view, 10> MoveSounds = {
    "Walk", "March", "Stomp", "Gallop", "Sail", "Flap", "Pad", "Wagon", "Soar", "Fire",
};

inline constexpr std::array<std::string_view, 8> Facings = {
    "North", "Northwest", "West", "Southwest", "South", "Southeast", "East", "Northeast",
};

// A list whose entries are stored by name. Without a table of stored names, an entry is stored
// as its display text in lower case.
struct NamedList {
    std::span<const std::string_view> display;
    std::span<const std::string_view> stored;
};

inline constexpr NamedList TerrainList{CombatBonusTerrains, CombatTerrains};
inline constexpr NamedList RaceList{Races, {}};
inline constexpr NamedList MoveBonusList{MoveBonuses, {}};

// ASCII letters only; every other byte is left as it is.
std::string LowerCase(std::string_view text);
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// Sum of each hex digit times 16 to the power of its position, counted from the last character
// (position 0); characters that are not hex digits add nothing but still hold their position.
int HexToInt(std::string_view text);

// Special abilities: the code is HexToInt of a display text's first two characters, so the
// display texts are the only table of codes.
int SpecialCodeOf(std::string_view displayText);
int SpecialIndexOfCode(int code);

// Named lists: the stored name of an entry, and the first entry whose stored name equals the
// whole given name, ignoring ASCII case.
std::string StoredName(const NamedList& list, int index);
int IndexOfStoredName(const NamedList& list, std::string_view name);

// Movement sounds are stored as index + 1, facings as the index itself; a number no entry has
// gives kNoEntry.
int MoveSoundNumber(int index);
int MoveSoundIndex(int number);
int FacingIndex(int number);

}  // namespace army
