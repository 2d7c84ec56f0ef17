/*
 * Maps stored codes and names to the list index the editor selects, using 0 whenever a lookup
 * yields kNoEntry.
 */
#include "shown.h"

namespace army {

namespace {

int OrNone(int index) {
    return index == kNoEntry ? 0 : index;
}

}  // namespace

int ShownSpecialIndex(unsigned code) {
    return OrNone(SpecialIndexOfCode(static_cast<int>(code)));
}

int ShownTerrainIndex(std::string_view storedName) {
    return storedName.empty() ? 0 : OrNone(IndexOfStoredName(TerrainList, storedName));
}

int ShownRaceIndex(std::string_view storedName, int previous) {
    // An empty race keeps `previous`, which is itself mapped to 0 when it is kNoEntry.
    return storedName.empty() ? OrNone(previous) : OrNone(IndexOfStoredName(RaceList, storedName));
}

int ShownMoveBonusIndex(std::string_view storedName) {
    return storedName.empty() ? 0 : OrNone(IndexOfStoredName(MoveBonusList, storedName));
}

}  // namespace army
