/*
 * Checks the army value lists and their helpers. It covers the special abilities against their
 * numeric codes in both directions, and codes that have no entry. It also covers the hex reader,
 * the stored names of terrain, race and move-bonus entries and their case-blind lookup, ASCII-only
 * lower-casing, and move sounds numbered from one beside facings indexed from zero. Each
 * table-driven test runs its cases under SCOPED_TRACE, so a failure names the entry or code that
 * broke.
 */
#include "valuelists.h"

#include <gtest/gtest.h>

#include <string>

namespace army {
namespace {

TEST(ValueLists, EverySpecialAbilityYieldsItsCode) {
    // The codes are written in the order of SpecialAbilities, so entry i must yield codes[i] and
    // code i must lead back to index i; the gaps between them (8 to 15, 17 to 25, 29, 31, 34 to
    // 36) are the codes the next test expects to match nothing.
    const int codes[32] = {0,  1,  2,  3,  4,  5,  6,  16, 26, 27, 28, 30, 32, 33, 37, 38,
                           39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54};
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(std::string(SpecialAbilities[static_cast<std::size_t>(i)]));
        EXPECT_EQ(SpecialCodeOf(SpecialAbilities[static_cast<std::size_t>(i)]), codes[i]);
        EXPECT_EQ(SpecialIndexOfCode(codes[i]), i);
    }
    // Pins the exact text of one entry, so a list shifted by one entry fails here as well as in
    // the loop.
    EXPECT_EQ(SpecialAbilities[16], "27 Lighting");
}

TEST(ValueLists, CodesWithoutAnEntryMatchNothing) {
    // Probes the edges of the gaps, a code past the last one listed, a value wider than a byte and
    // a negative value; each must give kNoEntry rather than a nearby index.
    for (int code : {7, 15, 17, 25, 29, 31, 34, 36, 55, 255, 65535, -1}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(SpecialIndexOfCode(code), kNoEntry);
    }
}

// The empty text must give 0, the code of the first entry, rather than an error or kNoEntry.
TEST(ValueLists, SpecialCodeOfTheEmptyTextIsZero) {
    EXPECT_EQ(SpecialCodeOf(""), 0);
}

// A character counts by its distance from the end, so "A " is 10 times 16 = 160, while " A" is 10.
// Characters that are not hex digits add nothing: "zz" gives 0, and "g1" gives only the 1.
TEST(ValueLists, HexToIntCountsPositionsFromTheLastCharacter) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"1A", 26},  {"2f", 47}, {"A ", 160}, {" A", 10}, {"", 0},
        {"FF", 255}, {"zz", 0},  {"10", 16},  {"g1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HexToInt(c.text), c.value);
    }
}

// Each stored name is the short lowercase form the file holds. Every CombatTerrains text must be
// shorter than 9 bytes.
TEST(ValueLists, StoredNamesOfEntries) {
    EXPECT_EQ(StoredName(TerrainList, 4), "desertdk");
    EXPECT_EQ(StoredName(TerrainList, 12), "mntns");
    EXPECT_EQ(StoredName(TerrainList, 0), "none");
    EXPECT_EQ(StoredName(RaceList, 1), "human");
    EXPECT_EQ(StoredName(RaceList, 8), "dragon");
    EXPECT_EQ(StoredName(MoveBonusList, 3), "fly");
    for (std::string_view name : CombatTerrains)
        EXPECT_LT(name.size(), 9u) << name;
}

// Only whole names match: a prefix ("hum"), a longer text ("humans") and a display text ("Dark
// Desert") all give -1. ASCII case is ignored, but the byte E9 after "fly" is not ASCII, so
// "fly\xE9" misses.
TEST(ValueLists, IndexOfStoredNameMatchesTheWholeNameIgnoringAsciiCase) {
    struct Case {
        const NamedList& list;
        const char* name;
        int index;
    };
    const Case cases[] = {
        {TerrainList, "MNTNS", 12},
        {TerrainList, "mntns", 12},
        {TerrainList, "mountains", -1},
        {TerrainList, "desertdk", 4},
        {TerrainList, "Dark Desert", -1},
        {TerrainList, "woods", 17},
        {TerrainList, "", -1},
        {RaceList, "human", 1},
        {RaceList, "Human", 1},
        {RaceList, "HUMAN", 1},
        {RaceList, "hum", -1},
        {RaceList, "humans", -1},
        {RaceList, "none", 0},
        {MoveBonusList, "FLY", 3},
        {MoveBonusList, "wOODs", 7},
        {MoveBonusList, "fly\xE9", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IndexOfStoredName(c.list, c.name), c.index);
    }
}

TEST(ValueLists, LowerCaseTouchesAsciiLettersOnly) {
    EXPECT_EQ(LowerCase("Dark Desert"), "dark desert");
    // The byte C9 lies above ASCII and stays as it is; only L and F are lowered.
    EXPECT_EQ(LowerCase("\xC9LF-9"), "\xC9lf-9");
}

// MoveSoundNumber adds one to an index, and MoveSoundIndex takes it back for 1 to 10 only.
// FacingIndex passes 0 to 7 through unchanged and rejects 8 and anything above.
TEST(ValueLists, MoveSoundsCountFromOneAndFacingsFromZero) {
    EXPECT_EQ(MoveSoundNumber(0), 1);
    EXPECT_EQ(MoveSoundNumber(9), 10);
    EXPECT_EQ(MoveSoundIndex(1), 0);
    EXPECT_EQ(MoveSoundIndex(10), 9);
    EXPECT_EQ(MoveSoundIndex(0), kNoEntry);
    EXPECT_EQ(MoveSoundIndex(11), kNoEntry);
    EXPECT_EQ(FacingIndex(0), 0);
    EXPECT_EQ(FacingIndex(7), 7);
    EXPECT_EQ(FacingIndex(8), kNoEntry);
    EXPECT_EQ(FacingIndex(255), kNoEntry);
    EXPECT_EQ(MoveSounds[9], "Fire");
    EXPECT_EQ(Facings[7], "Northeast");
}

}  // namespace
}  // namespace army
