// quorvel-arm export: a CSV roster of army files, one row a file and one column a field.
#include <sys/stat.h>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "clifixture.h"
#include "record.h"

namespace clitest {
namespace {

using clitest::PrintTo;

TEST_F(CliTest, ExportWritesDisplayTextsStoredValuesAndRelativePaths) {
    fs::create_directory(dir_ / "units");
    WriteFile(dir_ / "units/odd.arm", Bytes(Odd()));
    ASSERT_EQ(Arm({"export", "-o", P("roster.csv"), P("units")}).status, 0);
    const std::string csv = ReadFile(dir_ / "roster.csv");
    // The File column is relative to the CSV; the name is UTF-8; the description's CR LF is a
    // line break in the quoted cell, its lone CR and LF the symbols the editor shows.
    EXPECT_NE(csv.find("\r\nunits/odd.arm,Caf\xC3\xA9 \xE2\x82\xAC\xC2\x81,"
                       "\"a,\"\"b\"\"\nc\xE2\x90\x8D"
                       "d\xE2\x90\x8A"
                       "e\xC2\xA0\","),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find(",goblin,,"), std::string::npos) << csv;    // races as stored
    EXPECT_NE(csv.find(",Mountains,"), std::string::npos) << csv;  // MNTNS is Mountains
    EXPECT_NE(csv.find(",12,"), std::string::npos) << csv;         // Strength above 9
    EXPECT_NE(csv.find(",7,"), std::string::npos) << csv;          // special code 7
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "File,Name,Description,Medal,Strength,Move,Hits,Turns,Upkeep,View,Race,SecondRace,"
              "MoveBonus1,MoveBonus2,MoveBonus3,MoveBonus4,CombatTerrain,CombatValue,Cost,Setup,"
              "SpecialCode,SpecialValue,Sign,MoveSound,Facing,Sounds,Fingerprint");
}

TEST_F(CliTest, DirectoryExportListsArmFilesByName) {
    fs::create_directory(dir_ / "units");
    const char* names[] = {"c.arm", "A.ARM", "b.Arm", "notes.txt", "d.arm.bak"};
    for (const char* n : names)
        WriteFile(dir_ / "units" / n, Bytes(Unit(n, 1)));
    fs::create_directory(dir_ / "units/e.arm");
    const Result r = Arm({"export", P("units")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> files;
    for (std::size_t at = r.out.find("\r\n"); at != std::string::npos;
         at = r.out.find("\r\n", at + 2)) {
        const std::size_t end = r.out.find(',', at);
        if (end != std::string::npos) files.push_back(r.out.substr(at + 2, end - at - 2));
    }
    const std::string u = P("units") + "/";
    EXPECT_EQ(files, (std::vector<std::string>{u + "A.ARM", u + "b.Arm", u + "c.arm"}));
}

struct RefusedOutput {
    const char* name;
    const char* out;    // in the test's folder
    const char* input;  // in the test's folder
    const char* message;
};

const RefusedOutput kRefusedOutputs[] = {
    {"OtherArmyFile", "other.ARM", "unit.arm",
     "is an army file name; name the CSV roster otherwise"},
    {"NewArmyFile", "new.arm", "unit.arm", "is an army file name; name the CSV roster otherwise"},
    {"TheInputItself", "unit.csv", "unit.csv",
     "is one of the files exported; name another CSV roster"},
    {"HardLinkToTheInput", "linked.csv", "unit.csv",
     "is one of the files exported; name another CSV roster"},
};

using ExportOutput = CliTableTest<RefusedOutput>;

TEST_P(ExportOutput, ExportRefusesAnArmFileOrOneOfItsInputsAsOutput) {
    const RefusedOutput& c = GetParam();
    const std::string unit = Bytes(Unit("Unit", 2));
    WriteFile(dir_ / "unit.arm", unit);
    WriteFile(dir_ / "other.ARM", unit);
    WriteFile(dir_ / "unit.csv", unit);  // an army record under another name
    fs::create_hard_link(dir_ / "unit.csv", dir_ / "linked.csv");
    const Result r = Arm({"export", "-o", P(c.out), P(c.input)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvel-arm: " + P(c.out) + ": " + c.message + "\n");
    EXPECT_EQ(ReadFile(dir_ / "unit.arm"), unit);
    EXPECT_EQ(ReadFile(dir_ / "other.ARM"), unit);
    EXPECT_EQ(ReadFile(dir_ / "unit.csv"), unit);
    EXPECT_FALSE(fs::exists(dir_ / "new.arm"));
}

INSTANTIATE_TEST_SUITE_P(CliTest, ExportOutput, ::testing::ValuesIn(kRefusedOutputs), RowName());

// A symbolic link named as the output is looked through: the file it finally names is what
// would be written, so a link to an army file (one that exists or one still to be created,
// directly or through another link) is refused as that army file's name is.
struct LinkedOutput {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link, what it points to
    const char* out;
    const char* target;  // the army file the links end at
};

const LinkedOutput kLinkedOutputs[] = {
    {"LinkToAnArmyFile", {{"roster.csv", "other.ARM"}}, "roster.csv", "other.ARM"},
    {"LinkToANewArmyFile", {{"roster.csv", "new.arm"}}, "roster.csv", "new.arm"},
    {"LinkToALinkToAnArmyFile",
     {{"roster.csv", "other.ARM"}, {"sheet.csv", "roster.csv"}},
     "sheet.csv",
     "other.ARM"},
};

using LinkedExportOutput = CliTableTest<LinkedOutput>;

TEST_P(LinkedExportOutput, ExportRefusesALinkToAnArmyFileAsOutput) {
    const LinkedOutput& c = GetParam();
    const std::string unit = Bytes(Unit("Unit", 2));
    WriteFile(dir_ / "unit.arm", unit);
    WriteFile(dir_ / "other.ARM", unit);
    for (const auto& [link, to] : c.links)
        fs::create_symlink(to, dir_ / link);
    const Result r = Arm({"export", "-o", P(c.out), P("unit.arm")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvel-arm: " + P(c.out) + ": is a symbolic link to the army file " +
                         P(c.target) + "; name the CSV roster otherwise\n");
    EXPECT_EQ(ReadFile(dir_ / "unit.arm"), unit);
    EXPECT_EQ(ReadFile(dir_ / "other.ARM"), unit);
    EXPECT_FALSE(fs::exists(dir_ / "new.arm"));
    for (const auto& [link, to] : c.links)
        EXPECT_TRUE(fs::is_symlink(dir_ / link)) << link;
}

INSTANTIATE_TEST_SUITE_P(CliTest, LinkedExportOutput, ::testing::ValuesIn(kLinkedOutputs),
                         RowName());

// A folder where one army file has several names (a hard link, a symbolic link): the roster
// names each file once, by its first name in sorted order, and says on standard error which
// names it left out, so that importing it unchanged changes nothing.
TEST_F(CliTest, ExportNamesAFileWithSeveralNamesOnceSoThatItImportsUnchanged) {
    fs::create_directory(dir_ / "units");
    WriteFile(dir_ / "units/b.arm", Bytes(Unit("Bee", 2)));
    WriteFile(dir_ / "units/c.arm", Bytes(Unit("Sea", 3)));
    fs::create_hard_link(dir_ / "units/b.arm", dir_ / "units/d.arm");
    fs::create_symlink("c.arm", dir_ / "units/a link.arm");  // sorts before the file itself
    fs::create_symlink("b.arm", dir_ / "units/e link.arm");
    const std::vector<std::string> names = {"a link.arm", "b.arm", "c.arm", "d.arm", "e link.arm"};
    std::vector<fs::file_time_type> times;
    for (const std::string& name : names)
        times.push_back(fs::last_write_time(dir_ / "units" / name));

    const Result exported = Arm({"export", "-o", P("roster.csv"), P("units")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string u = P("units") + "/";
    EXPECT_EQ(exported.err, "quorvel-arm: " + u + "c.arm: left out: the same file as " + u +
                                "a link.arm; a roster names each file once\n"
                                "quorvel-arm: " +
                                u + "d.arm: left out: the same file as " + u +
                                "b.arm; a roster names each file once\n"
                                "quorvel-arm: " +
                                u + "e link.arm: left out: the same file as " + u +
                                "b.arm; a roster names each file once\n");
    const std::string csv = ReadFile(dir_ / "roster.csv");
    std::vector<std::string> rows;
    for (std::size_t at = csv.find("\r\n"); at + 2 < csv.size(); at = csv.find("\r\n", at + 2))
        rows.push_back(csv.substr(at + 2, csv.find(',', at) - at - 2));
    EXPECT_EQ(rows, (std::vector<std::string>{"units/a link.arm", "units/b.arm"}));

    const Result imported = Arm({"import", P("roster.csv")});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "");
    EXPECT_EQ(imported.out, "");
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(fs::last_write_time(dir_ / "units" / names[i]), times[i]) << names[i];
    EXPECT_EQ(fs::hard_link_count(dir_ / "units/b.arm"), 2u);
    EXPECT_TRUE(fs::is_symlink(dir_ / "units/a link.arm"));
}

// Export reads the files a folder lists as regular files several at once (io_uring), and
// every other file, or every file where the system refuses that, one by one: the roster and the
// messages are the same either way. The folder has enough files for both threads and for several
// rounds of the ring, and among them each kind of file the batch must hand back to the one-file
// read: too short, a FIFO, a hard link, a symbolic link, a name with a control character.
TEST_F(CliTest, ExportReadsAFolderAlikeWhetherItsFilesAreReadTogetherOrOneByOne) {
    const std::string strace = "/usr/bin/strace";
    if (RunProgram({strace, "-f", "-qq", "-o", "/dev/null", "/bin/true"}, dir_).status != 0) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    fs::create_directory(dir_ / "units");
    for (int i = 0; i < 300; ++i) {
        WriteFile(dir_ / "units" / ("u" + std::to_string(1000 + i) + ".arm"),
                  Bytes(Unit("Unit " + std::to_string(i), i % 10)));
    }
    std::string longer = Bytes(Unit("Longer", 4)) + "after the record";
    WriteFile(dir_ / "units/long.arm", longer);
    fs::create_hard_link(dir_ / "units/u1000.arm", dir_ / "units/u1200 hard.arm");
    fs::create_symlink("u1001.arm", dir_ / "units/u1100 link.arm");
    fs::create_directory(dir_ / "units/folder.arm");
    const std::vector<std::string> export_ = {QUORVEL_ARM, "export", P("units")};
    const NoLeakCheckUnderTrace traced;
    // The same export traced for the ring's calls, and with the ring refused as a sandbox may.
    const auto run = [&](bool refused) {
        const std::string trace = P(refused ? "refused.trace" : "ring.trace");
        std::vector<std::string> argv = {
            strace, "-f", "-qq", "-o", trace, "-e", "trace=io_uring_setup,io_uring_enter"};
        if (refused) argv.push_back("-e"), argv.push_back("inject=io_uring_setup:error=EPERM");
        argv.insert(argv.end(), export_.begin(), export_.end());
        const Result r = RunProgram(argv, dir_);
        return std::pair(r, ReadFile(trace));
    };
    const auto together = run(false);
    const auto alone = run(true);
    EXPECT_EQ(alone.second.find("io_uring_enter"), std::string::npos) << alone.second;
    // Where the system gives a ring at all, the batch used it.
    const std::size_t setup = together.second.find("io_uring_setup(");
    const std::string setupLine =
        setup == std::string::npos
            ? std::string()
            : together.second.substr(setup, together.second.find('\n', setup) - setup);
    if (!setupLine.empty() && setupLine.find("= -1") == std::string::npos) {
        EXPECT_NE(together.second.find("io_uring_enter"), std::string::npos) << together.second;
    } else {
        std::cout << "no io_uring here (" << setupLine << "): both runs read one by one\n";
    }
    ASSERT_EQ(together.first.status, 0) << together.first.err;
    EXPECT_EQ(together.first.out, alone.first.out);
    EXPECT_EQ(together.first.err, alone.first.err);
    EXPECT_EQ(together.first.out, RunArm({"export", P("units")}, dir_).out);
    const std::string u = P("units") + "/";
    EXPECT_EQ(together.first.err, "quorvel-arm: " + u +
                                      "u1100 link.arm: left out: the same file as " + u +
                                      "u1001.arm; a roster names each file once\n"
                                      "quorvel-arm: " +
                                      u + "u1200 hard.arm: left out: the same file as " + u +
                                      "u1000.arm; a roster names each file once\n");
    EXPECT_NE(together.first.out.find("\r\n" + u + "long.arm,Longer,"), std::string::npos);
    EXPECT_NE(together.first.out.find("\r\n" + u + "u1299.arm,Unit 299,"), std::string::npos);

    // Files that cannot be read: the same messages, in the listing's order, and no roster.
    WriteFile(dir_ / "units/short.arm", Bytes(Unit("Short", 1)).substr(0, 100));
    ASSERT_EQ(::mkfifo(P("units/fifo.arm").c_str(), 0644), 0);
    WriteFile(dir_ / "units" / "control\x01.arm", Bytes(Unit("Control", 1)));
    const auto failing = run(false);
    const auto failingAlone = run(true);
    EXPECT_EQ(failing.first.status, 1);
    EXPECT_EQ(failing.first.out, "");
    EXPECT_EQ(failing.first.err, failingAlone.first.err);
    EXPECT_EQ(failing.first.err,
              "quorvel-arm: " + u +
                  "control\\x01.arm: Invalid filename: the name holds a control character\n"
                  "quorvel-arm: " +
                  u +
                  "fifo.arm: File access denied\n"
                  "quorvel-arm: " +
                  u + "short.arm: Read beyond end of file\n");
}

struct FormulaLikeText {
    const char* name;
    army::ArmyField field;
    const char* stored;
    const char* cell;  // as export writes it
};

const FormulaLikeText kFormulaLikeTexts[] = {
    {"DescriptionEquals", af::Description, "=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
    {"NamePlus", af::Name, "+1+2", "'+1+2"},
    {"NameMinus", af::Name, "-Sword", "'-Sword"},
    {"NameAt", af::Name, "@SUM(A1)", "'@SUM(A1)"},
    {"NameTab", af::Name, "\tTabbed", "'\tTabbed"},
    {"NameCarriageReturn", af::Name, "\rCR first", "\"'\rCR first\""},
    {"DescriptionLoneCarriageReturn", af::Description, "\rLone CR",
     "\xE2\x90\x8DLone CR"},  // shown as the CR symbol
    {"NameApostrophe", af::Name, "'Quoted", "''Quoted"},
    {"RaceEquals", af::Race, "=1+1", "'=1+1"},
    {"NameEqualsInside", af::Name, "Plain=Text", "Plain=Text"},
};

using FormulaLike = CliTableTest<FormulaLikeText>;

TEST_P(FormulaLike, FormulaLikeTextsGetOneApostropheAndComeBackAsTheyWere) {
    const FormulaLikeText& c = GetParam();
    army::TArmyRecord rec = Unit("Unit", 2);
    army::StrToField(rec, c.field, c.stored);
    const std::string bytes = Bytes(rec);
    WriteFile(dir_ / "unit.arm", bytes);
    ASSERT_EQ(Arm({"export", "-o", P("roster.csv"), P("unit.arm")}).status, 0);
    const std::string csv = ReadFile(dir_ / "roster.csv");
    EXPECT_NE(csv.find("," + std::string(c.cell) + ","), std::string::npos) << csv;
    const Result r = Arm({"import", P("roster.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "unit.arm"), bytes);
}

INSTANTIATE_TEST_SUITE_P(CliTest, FormulaLike, ::testing::ValuesIn(kFormulaLikeTexts), RowName());

}  // namespace
}  // namespace clitest
