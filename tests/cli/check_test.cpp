// quorvel-arm check: each field holding a value the editor cannot show.
#include <string>

#include "clifixture.h"

namespace clitest {
namespace {

// Check must print nothing and exit 0 for a file whose every field the editor can show. For a
// folder holding any such file it exits 1, printing one line per field on standard output, each
// prefixed by the file's path.
TEST_F(CliTest, CheckListsEachFieldTheEditorCannotShow) {
    fs::create_directory(dir_ / "units");
    WriteFile(dir_ / "units/odd.arm", Bytes(Odd()));
    WriteFile(dir_ / "units/plain.arm", Bytes(Unit("Knight", 5)));

    const Result clean = Arm({"check", P("units/plain.arm")});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out, "");

    // Naming the folder checks each army file in it. plain.arm must not appear at all, because it
    // has nothing to report.
    const Result all = Arm({"check", P("units")});
    EXPECT_EQ(all.status, 1);
    const std::string odd = P("units/odd.arm") + ": ";
    EXPECT_NE(all.out.find(odd + "Strength: '12' is stored; the editor shows \"9\"\n"),
              std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find(odd + "Facing: '9' is stored; the editor shows no entry\n"),
              std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find(odd + "Race: 'goblin' is stored; the editor shows \"None\"\n"),
              std::string::npos)
        << all.out;
    EXPECT_EQ(all.out.find("plain.arm"), std::string::npos) << all.out;
    EXPECT_EQ(all.err, "");

    // A missing file is reported as one line on standard error and makes the status 1, although
    // the other file named is clean.
    const Result missing = Arm({"check", P("units/plain.arm"), P("gone.arm")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "quorvel-arm: " + P("gone.arm") + ": File not found\n");
}

}  // namespace
}  // namespace clitest
