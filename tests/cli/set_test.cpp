// quorvel-arm set: Field=Value pairs applied to army files.
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "clifixture.h"

namespace clitest {
namespace {

// A value over its limit makes set exit with status 1 and leave the file exactly as it was.
// Accepted values are written in the forms the editor stores. A value already stored is not
// written again, even one the editor could not enter.
TEST_F(CliTest, SetAppliesTheSameRules) {
    const std::string before = Bytes(Unit("Knight", 5));
    WriteFile(dir_ / "knight.arm", before);
    Result r = Arm({"set", P("knight.arm"), "Strength=10"});
    // Status 1, with a message naming the file, the field, the value and the limit. Comparing the
    // file with `before` below shows that the refused set wrote no byte.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(P("knight.arm") + ": Strength: '10' is above the limit 9"),
              std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / "knight.arm"), before);

    // "race" and "2a group ACID" differ in case from the editor's spellings, yet both are
    // accepted. Each entry lands in its stored form, for example "Dark Desert" as "desertdk" and
    // "Facing=East" as 6.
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
    // Sounds=0 also zeroes the four bytes starting at SoundMarker, as the editor's "Sounds 0 and
    // its marker" row does.
    EXPECT_EQ(saved.substr(af::SoundMarker.offset, 4), std::string(4, '\0'));
    // FileStem was not named among the pairs, yet it holds "knight", taken from the file's name.
    EXPECT_EQ(saved.substr(af::FileStem.offset, 9), std::string("knight\0\0\0", 9));

    // Setting what is stored writes nothing, even a value the editor could not enter.
    WriteFile(dir_ / "odd.arm", Bytes(Odd()));
    r = Arm({"set", P("odd.arm"), "Strength=12", "Race=goblin", "Facing=9"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole file is compared, so not even FileStem or SoundMarker was rewritten.
    EXPECT_EQ(ReadFile(dir_ / "odd.arm"), Bytes(Odd()));
}

TEST_F(CliTest, SetWritesOnlyArmyFilesOfTheirOwnSize) {
    fs::create_directory(dir_ / "mod");
    // 252 record bytes followed by 48 more. Set must refuse, because writing the record alone
    // would drop the extra bytes.
    WriteFile(dir_ / "mod/big.arm", Bytes(Unit("Big", 1)) + std::string(48, 'x'));
    const Result set = Arm({"set", P("mod/big.arm"), "Strength=5"});
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("writing it would cut its last 48 bytes"), std::string::npos) << set.err;
    // Only the first 252 bytes are compared: the record stays unchanged after the refusal.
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
    // Exporting the folder lists a.arm and leaves out ".arm", so the name "Hidden" from its record
    // never appears.
    const Result exported = Arm({"export", P("ext")});
    EXPECT_EQ(exported.status, 0);
    EXPECT_NE(exported.out.find("a.arm"), std::string::npos) << exported.out;
    EXPECT_EQ(exported.out.find("Hidden"), std::string::npos) << exported.out;
}

// Forty files each get two processes started back to back, one per field. If both read the file
// before either wrote it, one field's change would be overwritten, and the file would count as
// lost below.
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

// Two sets over the same files in opposite orders, one file held a while by another program:
// both wait their turn and land, within a few seconds.
TEST_F(CliTest, SetsNamingFilesInOppositeOrdersBothLand) {
    std::vector<std::string> forward;
    for (int i = 0; i < 21; ++i) {
        forward.push_back(P("u" + std::to_string(i) + ".arm"));
        WriteFile(forward.back(), Bytes(Unit("Unit", 1)));
    }
    // `flock -o` keeps file 10 locked for the two seconds its `sleep` runs.
    const pid_t holder = Start({"/usr/bin/flock", "-o", forward[10], "sleep", "2"});
    // Spins while a non-blocking flock on the same file still succeeds, that is, until the holder
    // really has the lock. Both sets therefore start while file 10 is held.
    while (RunProgram({"/usr/bin/flock", "-n", forward[10], "true"}, dir_).status == 0) {
    }
    std::vector<std::string> a{QUORVEL_ARM, "set"};
    a.insert(a.end(), forward.begin(), forward.end());
    a.push_back("Strength=7");
    std::vector<std::string> b{QUORVEL_ARM, "set"};
    // b names the files in reverse. Two processes that each held some locks while waiting for the
    // rest in opposite orders would block each other; the 15-second bound below checks that both
    // finish.
    b.insert(b.end(), forward.rbegin(), forward.rend());
    b.push_back("Medal=50");
    const auto start = std::chrono::steady_clock::now();
    const pid_t first = Start(a);
    const pid_t second = Start(b);
    EXPECT_EQ(ExitStatus(first), 0);
    EXPECT_EQ(ExitStatus(second), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    // Reaps the holder process.
    ExitStatus(holder);
    for (const std::string& path : forward) {
        const std::string saved = ReadFile(path);
        EXPECT_TRUE(saved[af::Strength.offset] == 7 && saved[af::Medal.offset] == 50) << path;
    }
}

// Files another program keeps locked: the batch waits for them for one spell in all, not one
// for each, then refuses, naming the program that holds each lock.
TEST_F(CliTest, SetWaitsForLocksHeldElsewhereOnceForTheWholeBatch) {
    // args[0] is "set", so file i sits at args[i + 1].
    std::vector<std::string> args{"set"};
    std::vector<pid_t> holders;
    for (int i = 0; i < 5; ++i) {
        args.push_back(P("u" + std::to_string(i) + ".arm"));
        WriteFile(args.back(), Bytes(Unit("Unit", 1)));
        // u0, u2 and u4 are each held for sixty seconds; u1 and u3 stay free.
        if (i % 2 == 0)
            holders.push_back(Start({"/usr/bin/flock", "-o", args.back(), "sleep", "60"}));
    }
    // Odd indices 1, 3 and 5 are u0, u2 and u4. This waits until each of those locks is in place.
    for (std::size_t i = 1; i < args.size(); i += 2) {
        while (RunProgram({"/usr/bin/flock", "-n", args[i], "true"}, dir_).status == 0) {
        }
    }
    args.push_back("Strength=7");
    const auto start = std::chrono::steady_clock::now();
    const Result r = Arm(args);
    const auto took = std::chrono::steady_clock::now() - start;
    // The holders are stopped and reaped as soon as the run returns, so the sixty-second sleeps do
    // not outlast the test.
    for (const pid_t pid : holders) {
        ::kill(pid, SIGTERM);
        ExitStatus(pid);
    }
    EXPECT_EQ(r.status, 1);
    // Three held files waited on one after another would take longer. Under 20 seconds shows a
    // single wait for the batch.
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_NE(r.err.find("u0.arm: locked by flock (process "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("for too long; try again"), std::string::npos) << r.err;
    // The free files u1 and u3 are unchanged too: the refusal covers the whole batch.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ReadFile(args[static_cast<std::size_t>(i) + 1]), Bytes(Unit("Unit", 1)));
}

}  // namespace
}  // namespace clitest
