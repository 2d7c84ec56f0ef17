// quorvel-arm show: every field as the editor shows it, as text or JSON.
#include <nlohmann/json.hpp>
#include <string>

#include "clifixture.h"

namespace clitest {
namespace {

TEST_F(CliTest, ShowJsonParsesAndMarksWhatTheEditorCannotShow) {
    WriteFile(dir_ / "odd.arm", Bytes(Odd()));
    WriteFile(dir_ / "plain.arm", Bytes(Unit("Knight", 5)));
    // With --json the output is one JSON array holding an object per file, in the order the files
    // are named.
    const Result r = Arm({"show", "--json", "--raw", P("odd.arm"), P("plain.arm")});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    ASSERT_TRUE(doc.is_array());
    ASSERT_EQ(doc.size(), 2u);
    const nlohmann::json& odd = doc[0];
    EXPECT_EQ(odd["File"], P("odd.arm"));
    EXPECT_EQ(odd["Name"], "Caf\u00e9 \u20ac\u0081");
    EXPECT_EQ(odd["Description"], "a,\"b\"\nc\u240dd\u240ae\u00a0");
    EXPECT_EQ(odd["Strength"], 12);
    EXPECT_EQ(odd["Race"], "goblin");
    EXPECT_EQ(odd["CombatTerrain"], "Mountains");
    // The pattern bytes put most numbers above their limits too. What the editor shows instead
    // has the type of the field itself: a number for a number.
    EXPECT_EQ(odd["StoredOnly"], (nlohmann::json{{"Strength", 9},
                                                 {"Cost", 10000},
                                                 {"CombatValue", 9},
                                                 {"Hits", 4},
                                                 {"Move", 99},
                                                 {"Setup", 3000},
                                                 {"Sounds", 16},
                                                 {"SpecialValue", 9},
                                                 {"Turns", 5},
                                                 {"Upkeep", 15},
                                                 {"Race", "None"},
                                                 {"SecondRace", "None"},
                                                 {"MoveBonus1", "None"},
                                                 {"MoveBonus2", "None"},
                                                 {"MoveBonus3", "None"},
                                                 {"MoveBonus4", "None"},
                                                 {"SpecialCode", "00 None"},
                                                 {"MoveSound", ""},
                                                 {"Facing", ""}}))
        << odd["StoredOnly"].dump();
    // Each StoredOnly value must have the JSON type of the field's own value. For example,
    // Strength's stored 12 sits beside the 9 the editor shows, both numbers.
    for (const auto& [column, value] : odd["StoredOnly"].items()) {
        EXPECT_EQ(value.type(), odd[column].type()) << column;
    }
    EXPECT_EQ(odd["Opaque1"].get<std::string>().size(), 2u);
    // Opaque2's 10 bytes give a 20-character string, two characters per byte.
    EXPECT_EQ(odd["Opaque2"].get<std::string>().size(), 20u);
    EXPECT_EQ(doc[1]["Name"], "Knight");
    EXPECT_EQ(doc[1]["FileStem"], "stem");
    EXPECT_EQ(doc[1]["SoundMarker"], 5);
    // A record the editor can show in full has an empty StoredOnly object.
    EXPECT_TRUE(doc[1]["StoredOnly"].empty());

    const Result text = Arm({"show", P("odd.arm")});
    // A text line gives the stored value and then, in brackets, the editor's value, or "no entry"
    // when the editor's list has none for it.
    EXPECT_NE(text.out.find("  Strength              12  [stored value; the editor shows \"9\"]\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(
        text.out.find("  Facing                9  [stored value; the editor shows no entry]\n"),
        std::string::npos)
        << text.out;
}

TEST_F(CliTest, ShowNamesTheFileOnlyAmongSeveral) {
    WriteFile(dir_ / "knight.arm", Bytes(Unit("Knight", 5)));
    WriteFile(dir_ / "wolf.arm", Bytes(Unit("Wolf", 2)));
    const Result one = Arm({"show", P("knight.arm")});
    ASSERT_EQ(one.status, 0) << one.err;
    // With one file the output starts straight with the fields, without the path.
    EXPECT_EQ(one.out.substr(0, one.out.find('\n')), "  Name                  Knight");
    EXPECT_EQ(one.out.find(P("knight.arm")), std::string::npos) << one.out;

    const Result two = Arm({"show", P("knight.arm"), P("wolf.arm")});
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(two.out.substr(0, two.out.find('\n')), P("knight.arm"));
    // With several files, each block starts with its path, and a blank line separates the blocks.
    EXPECT_NE(two.out.find("\n\n" + P("wolf.arm") + "\n  Name                  Wolf\n"),
              std::string::npos)
        << two.out;
}

}  // namespace
}  // namespace clitest
