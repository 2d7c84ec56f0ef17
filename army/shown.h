// What the editor shows for a stored value: the list entry it selects, with every fallback for a
// value that matches no entry. A facing or movement sound no entry has shows no entry
// (FacingIndex, MoveSoundIndex). The window and the command-line tool both follow these rules.
#pragma once

#include <string_view>

#include "valuelists.h"

namespace army {

// A code no entry has shows entry 0 ("00 None").
int ShownSpecialIndex(unsigned code);
// An empty name, or one that is no stored terrain name, shows entry 0 ("None").
int ShownTerrainIndex(std::string_view storedName);
// An empty name keeps the list's `previous` selection; an unknown one shows entry 0 ("None").
int ShownRaceIndex(std::string_view storedName, int previous);
// An empty or unknown name shows entry 0 ("None").
int ShownMoveBonusIndex(std::string_view storedName);

}  // namespace army
