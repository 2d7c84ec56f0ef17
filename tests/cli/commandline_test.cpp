// What every command of quorvel-arm shares: usage, help, messages, and folders read.
#include <algorithm>
#include <string>
#include <vector>

#include "clifixture.h"

namespace clitest {
namespace {

using clitest::PrintTo;

// One row of the table. It holds the arguments after the program name, the exit status, and text
// that standard output and standard error must each contain. An empty text always passes, since
// find("") returns 0.
struct Usage {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* inOut;
    const char* inErr;
};

// Help exits 0, a bad command line exits 2, and a file that cannot be opened exits 1.
const Usage kUsages[] = {
    {"NoCommand", {}, 2, "", "no command given"},
    {"UnknownCommand", {"frobnicate"}, 2, "", "unknown command frobnicate"},
    {"Help", {"--help"}, 0, "commands:", ""},
    {"ShowHelp", {"show", "--help"}, 0, "usage: quorvel-arm show", ""},
    {"ExportHelp", {"export", "--help"}, 0, "usage: quorvel-arm export", ""},
    {"ImportHelp", {"import", "--help"}, 0, "usage: quorvel-arm import", ""},
    {"SetHelp", {"set", "--help"}, 0, "usage: quorvel-arm set", ""},
    {"DiffHelp", {"diff", "--help"}, 0, "2 trouble", ""},
    {"ShowWithoutFile", {"show"}, 2, "", "show: no file named"},
    {"UnknownOption", {"show", "--colour", "x.arm"}, 2, "", "unknown option --colour"},
    {"OutputWithoutFile", {"export", "-o"}, 2, "", "-o needs a file"},
    {"SetWithoutValue", {"set", "x.arm", "Strength"}, 2, "", "'Strength' is not Field=Value"},
    {"ImportWithoutRoster", {"import"}, 2, "", "name one CSV file"},
    {"ShowInMissingFolder",
     {"show", "/nonexistent/x.arm"},
     1,
     "",
     "/nonexistent/x.arm: Invalid filename"},
};

using Usages = CliTableTest<Usage>;

TEST_P(Usages, UsageErrorsAndHelp) {
    const Usage& c = GetParam();
    const Result r = Arm(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.out.find(c.inOut), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    // A failure must be told in exactly one line of standard error. Help rows are not counted,
    // because their standard error is not checked.
    if (c.status != 0) {
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(CliTest, Usages, ::testing::ValuesIn(kUsages), RowName());

TEST_F(CliTest, MessagesEscapeControlCharactersAndShortenLongValues) {
    WriteFile(dir_ / "unit.arm", Bytes(Unit("Unit", 2)));
    const std::string longName = "\x1B[31mRed\r\nalert " + std::string(60, 'x');
    WriteFile(dir_ / "roster.csv", "File,Name\r\nunit.arm,\"" + longName + "\"\r\n");
    const Result r = Arm({"import", P("roster.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvel-arm: " + P("roster.csv") +
                         ":2: Name: '\\e[31mRed\\r\\nalert xxxxxxxxxxxxxxxxxxxxxxxx...' is "
                         "longer than the field's 16 characters\n"
                         "quorvel-arm: " +
                         P("roster.csv") + ": 1 problem; nothing was written\n");

    // The file name holds a raw line break and a 0x01 byte, and the message shows both escaped.
    const Result named = Arm({"set", P("new\nline\x01.arm"), "Strength=1"});
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find(P("new\\nline\\x01.arm") +
                             ": Invalid filename: the name holds a control character\n"),
              std::string::npos)
        << named.err;
    // Two lines in all. Printing the name's line break raw would split its message and raise the
    // count.
    EXPECT_EQ(std::count(named.err.begin(), named.err.end(), '\n'), 2) << named.err;
}

// The commands that read folders.
struct FolderReader {
    // The test's name and the command run on the folder.
    const char* name;
    const char* command;
};

const FolderReader kFolderReaders[] = {{"Export", "export"}, {"Show", "show"}, {"Check", "check"}};

using FolderReaders = CliTableTest<FolderReader>;

// The folder holds one readable file, three links that cannot be read and one link to a folder.
// Only the three should give a line each.
TEST_P(FolderReaders, FolderWithBadEntriesGivesOneLineForEach) {
    const std::string command = GetParam().command;
    fs::create_directory(dir_ / "units");
    fs::create_directory(dir_ / "locked");
    WriteFile(dir_ / "locked/x.arm", Bytes(Unit("Locked", 1)));
    // The locked folder is open to its owner alone, so the program run below as nobody cannot
    // reach x.arm through locked.arm. The test's own folder is opened to others only for passing
    // through.
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(dir_ / "units", fs::perms::all);
    WriteFile(dir_ / "units/good.arm", Bytes(Unit("Good", 1)));
    fs::permissions(dir_ / "units/good.arm", fs::perms::all);
    // loop.arm points to itself, and vanished.arm points to a name that does not exist.
    fs::create_symlink("loop.arm", dir_ / "units/loop.arm");
    fs::create_symlink("gone.arm", dir_ / "units/vanished.arm");
    fs::create_symlink("../locked/x.arm", dir_ / "units/locked.arm");
    fs::create_symlink("../locked", dir_ / "units/shut.arm");  // a folder, so not listed
    // Runs the command as nobody, with no extra groups, a user other than the folders' owner. The
    // owner-only permissions then hold against it.
    const std::vector<std::string> asNobody{"setpriv", "--reuid=nobody", "--regid=nogroup",
                                            "--clear-groups", QUORVEL_ARM};
    std::vector<std::string> argv = asNobody;
    argv.push_back(command);
    argv.push_back(P("units"));
    const Result r = RunProgram(argv, dir_ / "scratch");
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string u = "quorvel-arm: " + P("units") + "/";
    EXPECT_NE(r.err.find(u + "locked.arm: File access denied\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(u + "loop.arm: I/O error 40\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(u + "vanished.arm: File not found\n"), std::string::npos) << r.err;
    // Exactly three lines: good.arm and the link to a folder must add none.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
}

INSTANTIATE_TEST_SUITE_P(CliTest, FolderReaders, ::testing::ValuesIn(kFolderReaders), RowName());

}  // namespace
}  // namespace clitest
