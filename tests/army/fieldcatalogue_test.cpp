// The field catalogue's fields as the command line names and checks them: names and labels, and
// what a refused name or list value is told.
#include "fieldcatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fieldcatalogue.h"
#include "record.h"

namespace {

TEST(Fields, ColumnNamesAndTheLabelsShowPrintsNameTheSameField) {
    struct Case {
        const char* name;
        const char* column;
    };
    // Lookup ignores letter case but not spacing. "second race" finds the label and "combatvalue"
    // the column, while a doubled space finds nothing.
    const Case cases[] = {
        {"SecondRace", "SecondRace"},       {"Second Race", "SecondRace"},
        {"second race", "SecondRace"},      {"Combat Bonus Value", "CombatValue"},
        {"combatvalue", "CombatValue"},     {"Special Ability Value", "SpecialValue"},
        {"Special Ability", "SpecialCode"}, {"Combat Bonus", "CombatTerrain"},
        {"Move Sound", "MoveSound"},        {"Move bonus 3", "MoveBonus3"},
        {"Strength", "Strength"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const army::EditField* f = army::FindEditField(c.name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->column, c.column);
    }
    // A name that is neither a column nor a label finds nothing, and so does the empty name.
    for (const char* unknown : {"Second  Race", "Value", "File", "FileStem", "Opaque1", ""}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(army::FindEditField(unknown), nullptr);
    }
}

TEST(Fields, AnUnknownNameIsPointedAtTheNearestField) {
    struct Case {
        const char* name;
        const char* told;
    };
    // "Combat Value" is neither the column CombatValue nor the label "Combat Bonus Value", so it
    // is refused but pointed at the column. MoveBonus5 is one letter from each of MoveBonus1,
    // MoveBonus2 and MoveBonus3, and the message names MoveBonus1.
    const Case cases[] = {
        {"Strenght", "did you mean Strength?"},  // two letters swapped
        {"Stength", "did you mean Strength?"},   // one letter missing
        {"hit", "did you mean Hits?"},
        {"Secnd Race", "did you mean SecondRace?"},
        {"MoveBonus5", "did you mean MoveBonus1?"},
        {"Combat Value", "did you mean CombatValue?"},
        {"Descripton", "did you mean Description?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(army::NoSuchField(c.name),
                  std::string("is no field of an army record; ") + c.told);
    }
    // Nothing near: every field is named, in file order.
    const std::string all = army::NoSuchField("Colour");
    EXPECT_EQ(all.find("did you mean"), std::string::npos) << all;
    EXPECT_TRUE(
        all.starts_with("is no field of an army record; the fields are Name, Description, "
                        "Medal, Strength,"))
        << all;
    EXPECT_TRUE(all.ends_with(", Sign, MoveSound, Facing, Sounds")) << all;
}

TEST(Fields, AValueThatIsNoEntryIsToldTheEntries) {
    struct Case {
        const char* column;
        const char* value;
        const char* told;
    };
    // Race and SecondRace are refused with the same message and list. Each list is shown in its
    // own order and spelling, such as "Dark Desert" with its space.
    const Case cases[] = {
        {"Race", "Hobbit",
         "is not a race; the races are None, Human, Dwarf, Elf, Orc, Gnoll, Demon, Undead, "
         "Dragon"},
        {"SecondRace", "hobbit",
         "is not a race; the races are None, Human, Dwarf, Elf, Orc, Gnoll, Demon, Undead, "
         "Dragon"},
        {"MoveBonus2", "Swim",
         "is not a move bonus; the move bonuses are None, Dungeon, Hills, Fly, Forest, Ice, "
         "Marsh, Woods"},
        {"CombatTerrain", "Sea",
         "is not a combat terrain; the terrains are None, Cavern, City, Desert, Dark Desert, "
         "Dungeon, Field, Forest, Hills, Ice, Lava, Marsh, Mountains, Open, Plains, Road, "
         "Water, Woods"},
        {"Facing", "Up",
         "is not a facing; the facings are North, Northwest, West, Southwest, South, Southeast, "
         "East, Northeast"},
        {"MoveSound", "Run",
         "is not a move sound; the move sounds are Walk, March, Stomp, Gallop, Sail, Flap, Pad, "
         "Wagon, Soar, Fire"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        army::TArmyRecord rec{};
        // The copy is taken before the call, so that the byte comparison below proves a refused
        // value leaves the record untouched.
        const army::TArmyRecord before = rec;
        // ApplyValue returns the refusal text, or no value when the value is taken.
        const auto refused = army::ApplyValue(rec, *army::FindEditField(c.column), c.value);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(*refused, c.told);
        EXPECT_TRUE(std::ranges::equal(army::RecordBytes(rec), army::RecordBytes(before)))
            << "a refused value changed the record";
    }
    army::TArmyRecord rec{};
    // Special abilities are entries with a two-digit number before their name. "99 Flight" matches
    // none, and only the ends of the long list, 00 None and 36 Lifedrain, are checked.
    const auto special = army::ApplyValue(rec, *army::FindEditField("SpecialCode"), "99 Flight");
    ASSERT_TRUE(special.has_value());
    EXPECT_TRUE(special->starts_with(
        "is not a special ability; the special abilities are 00 None, 01 Leadership, 02 Chaos,"))
        << *special;
    EXPECT_TRUE(special->ends_with(", 34 Group warding, 35 Necromancy, 36 Lifedrain")) << *special;
}

}  // namespace
