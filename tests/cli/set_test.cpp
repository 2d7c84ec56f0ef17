// quorvel-arm set: Field=Value pairs applied to army files.
#include <string>
#include <vector>

#include "clifixture.h"

namespace clitest {
namespace {

TEST_F(CliTest, SetAppliesTheSameRules) {
    const std::string before = Bytes(Unit("Knight", 5));
    WriteFile(dir_ / "knight.arm", before);
    Result r = Arm({"set", P("knight.arm"), "Strength=10"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(P("knight.arm") + ": Strength: '10' is above the limit 9"),
              std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / "knight.arm"), before);

    r = Arm({"set", P("knight.arm"), "Strength=9", "race=dwarf", "CombatTerrain=Dark Desert",
             "SpecialCode=2a group ACID", "Facing=East", "MoveSound=Fire", "Sounds=0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string saved = ReadFile(dir_ / "knight.arm");
    EXPECT_EQ(saved[af::Strength.offset], 9);
    EXPECT_EQ(saved.substr(af::Race.offset, 9), std::string("dwarf\0\0\0\0", 9));
    EXPECT_EQ(saved.substr(af::CombatTerrain.offset, 9), std::string("desertdk\0", 9));
    EXPECT_EQ(saved.substr(af::SpecialCode.offset, 2), std::string("\x2A\0", 2));
    EXPECT_EQ(saved[af::Facing.offset], 6);
    EXPECT_EQ(saved[af::MoveSound.offset], 10);
    EXPECT_EQ(saved.substr(af::SoundMarker.offset, 4), std::string(4, '\0'));
    EXPECT_EQ(saved.substr(af::FileStem.offset, 9), std::string("knight\0\0\0", 9));

    // Setting what is stored writes nothing, even a value the editor could not enter.
    WriteFile(dir_ / "odd.arm", Bytes(Odd()));
    r = Arm({"set", P("odd.arm"), "Strength=12", "Race=goblin", "Facing=9"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "odd.arm"), Bytes(Odd()));
}

TEST_F(CliTest, SetWritesOnlyArmyFilesOfTheirOwnSize) {
    fs::create_directory(dir_ / "mod");
    WriteFile(dir_ / "mod/big.arm", Bytes(Unit("Big", 1)) + std::string(48, 'x'));
    const Result set = Arm({"set", P("mod/big.arm"), "Strength=5"});
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("writing it would cut its last 48 bytes"), std::string::npos) << set.err;
    EXPECT_EQ(ReadFile(dir_ / "mod/big.arm").substr(0, 252), Bytes(Unit("Big", 1)));
    // Reading still takes the first 252 bytes.
    EXPECT_EQ(Arm({"show", P("mod/big.arm")}).status, 0);
}

// A file named just ".arm" is no army file to set, import or export alike.
TEST_F(CliTest, FileNamedOnlyTheExtensionIsNoArmyFile) {
    fs::create_directory(dir_ / "ext");
    WriteFile(dir_ / "ext/.arm", Bytes(Unit("Hidden", 1)));
    WriteFile(dir_ / "ext/a.arm", Bytes(Unit("Shown", 1)));
    const Result set = Arm({"set", P("ext/.arm"), "Strength=5"});
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("its name is only the extension .arm"), std::string::npos) << set.err;
    EXPECT_EQ(ReadFile(dir_ / "ext/.arm"), Bytes(Unit("Hidden", 1)));
    const Result exported = Arm({"export", P("ext")});
    EXPECT_EQ(exported.status, 0);
    EXPECT_NE(exported.out.find("a.arm"), std::string::npos) << exported.out;
    EXPECT_EQ(exported.out.find("Hidden"), std::string::npos) << exported.out;
}

TEST_F(CliTest, ConcurrentSetsLoseNoUpdate) {
    // Each pair changes different fields of one file at the same moment: both must survive.
    constexpr int kPairs = 40;
    std::vector<pid_t> pids;
    for (int i = 0; i < kPairs; ++i)
        WriteFile(dir_ / ("u" + std::to_string(i) + ".arm"), Bytes(Unit("Unit", 1)));
    for (int i = 0; i < kPairs; ++i) {
        const std::string path = P("u" + std::to_string(i) + ".arm");
        pids.push_back(Start({QUORVEL_ARM, "set", path, "Strength=7"}));
        pids.push_back(Start({QUORVEL_ARM, "set", path, "Medal=50"}));
    }
    for (pid_t pid : pids)
        EXPECT_EQ(ExitStatus(pid), 0);
    int lost = 0;
    for (int i = 0; i < kPairs; ++i) {
        const std::string saved = ReadFile(dir_ / ("u" + std::to_string(i) + ".arm"));
        lost += saved[af::Strength.offset] != 7 || saved[af::Medal.offset] != 50;
    }
    EXPECT_EQ(lost, 0);
}

}  // namespace
}  // namespace clitest
