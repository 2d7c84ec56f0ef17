// quorvel-arm import: a CSV roster applied to the army files it names, all rows or none.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "clifixture.h"

namespace clitest {
namespace {

using clitest::PrintTo;

// Applying an unedited export must change nothing. Comparing contents alone would pass even if
// import rewrote every file with the same bytes, so the modification time of odd.arm is checked as
// well: rows that match the file must be skipped, not written.
TEST_F(CliTest, ExportThenImportWithoutEditLeavesEveryFileByteForByte) {
    fs::create_directory(dir_ / "units");
    const std::string odd = Bytes(Odd());
    const std::string plain = Bytes(Unit("Knight", 5));
    WriteFile(dir_ / "units/odd.arm", odd);
    WriteFile(dir_ / "units/plain.arm", plain);
    // Taken before the export and import run, so any write by either, even of identical bytes,
    // moves the time away from this value.
    const auto before = fs::last_write_time(dir_ / "units/odd.arm");

    const Result exported = Arm({"export", "-o", P("roster.csv"), P("units")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const Result imported = Arm({"import", P("roster.csv")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "");
    EXPECT_EQ(ReadFile(dir_ / "units/odd.arm"), odd);
    EXPECT_EQ(ReadFile(dir_ / "units/plain.arm"), plain);
    EXPECT_EQ(fs::last_write_time(dir_ / "units/odd.arm"), before) << "a row without change wrote";
}

// Exactly one cell of one row is edited. The other file must stay byte for byte, and the edited
// file may differ only in the Strength byte and in its 9-byte FileStem field.
TEST_F(CliTest, ChangedStrengthChangesOnlyStrengthAndTheDerivedFieldsOfThatFile) {
    const std::string a = Bytes(Unit("Alpha", 3));
    const std::string b = Bytes(Unit("Beta", 4));
    WriteFile(dir_ / "alpha.arm", a);
    WriteFile(dir_ / "beta.arm", b);
    ASSERT_EQ(Arm({"export", "-o", P("roster.csv"), P("alpha.arm"), P("beta.arm")}).status, 0);
    std::string csv = ReadFile(dir_ / "roster.csv");
    const std::size_t row = csv.find("beta.arm");
    // The search starts at beta.arm's row, so alpha's ",3," cannot match. The commas on both sides
    // keep it from matching a digit inside a longer number.
    const std::size_t strength = csv.find(",4,", row);  // Medal 0, Strength 4
    ASSERT_NE(strength, std::string::npos) << csv;
    // The replacement is as long as the text it replaces (3 characters), so the rest of the roster
    // keeps its offsets.
    csv.replace(strength, 3, ",7,");
    WriteFile(dir_ / "roster.csv", csv);

    const Result r = Arm({"import", P("roster.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "alpha.arm"), a);
    const std::string saved = ReadFile(dir_ / "beta.arm");
    // 252 is the size of an army file. It matches the LongerArmyFile message further down, where
    // 300 bytes is 48 more than 252.
    ASSERT_EQ(saved.size(), 252u);
    // Every byte outside the Strength byte and the stem is compared with the original. The stem is
    // skipped here and checked whole after the loop.
    for (std::size_t i = 0; i < 252; ++i) {
        const bool strengthByte = i == af::Strength.offset;
        const bool stemByte = i >= af::FileStem.offset && i < af::FileStem.offset + 9;
        if (strengthByte) {
            // The Strength byte holds the number itself, 7, not the digit character '7'.
            EXPECT_EQ(saved[i], 7);
        } else if (!stemByte) {
            EXPECT_EQ(saved[i], b[i]) << "byte " << i;
        }
    }
    // The stem must read "beta", the file's name without ".arm", padded to 9 bytes with NULs.
    EXPECT_EQ(saved.substr(af::FileStem.offset, 9), std::string("beta\0\0\0\0\0", 9));
}

struct RefusedValueRow {
    const char* name;
    const char* column;
    // Because alpha already holds this value, alpha's row differs from its file only in Medal.
    const char* alphaValue;  // what alpha holds, so its cell changes nothing
    const char* bad;
    const char* message;
};

// NameTooLong is 17 characters against the 16-character field. CostNotANumber shows that the whole
// cell must parse, not just a leading number. The race and facing messages list every allowed
// value.
const RefusedValueRow kRefusedValues[] = {
    {"StrengthAboveItsLimit", "Strength", "3", "10", "Strength: '10' is above the limit 9"},
    {"RaceNotInTheList", "Race", "None", "Goblin",
     "Race: 'Goblin' is not a race; the races are None, Human, Dwarf, Elf, Orc, Gnoll, Demon, "
     "Undead, Dragon"},
    {"NameTooLong", "Name", "Alpha", "Seventeen chars!!",
     "Name: 'Seventeen chars!!' is longer than the field's 16 characters"},
    {"CostNotANumber", "Cost", "0", "12a", "Cost: '12a' is not a valid integer value"},
    {"CostBelowZero", "Cost", "0", "-1", "Cost: '-1' is below 0"},
    {"NameOutsideTheCodePage", "Name", "Alpha", "\xD0\x96uk",
     "Name: '\xD0\x96uk' holds a character the army file cannot store"},
    {"FacingNotInTheList", "Facing", "North", "Up",
     "Facing: 'Up' is not a facing; the facings are North, Northwest, West, Southwest, South, "
     "Southeast, East, Northeast"},
};

using RefusedValue = CliTableTest<RefusedValueRow>;

TEST_P(RefusedValue, OneRefusedValueWritesNoFileAndNamesLineColumnAndValue) {
    const RefusedValueRow& c = GetParam();
    const std::string a = Bytes(Unit("Alpha", 3));
    const std::string b = Bytes(Unit("Beta", 4));
    WriteFile(dir_ / "alpha.arm", a);
    WriteFile(dir_ / "beta.arm", b);
    // Line 2 changes alpha's Medal validly; line 3 carries the refused value.
    WriteFile(dir_ / "roster.csv", std::string("File,Medal,") + c.column + "\r\n" +
                                       "alpha.arm,50," + c.alphaValue + "\r\n" + "beta.arm,0," +
                                       c.bad + "\r\n");
    const Result r = Arm({"import", P("roster.csv")});
    EXPECT_EQ(r.status, 1);
    // find is used rather than equality because a summary line follows the problem. The expected
    // form is "quorvel-arm: <roster>:<line>: <message>" and a newline.
    EXPECT_NE(r.err.find("quorvel-arm: " + P("roster.csv") + ":3: " + c.message + "\n"),
              std::string::npos)
        << r.err;
    // Alpha's own row was valid; it is still not written.
    EXPECT_EQ(ReadFile(dir_ / "alpha.arm"), a);
    EXPECT_EQ(ReadFile(dir_ / "beta.arm"), b);
}

INSTANTIATE_TEST_SUITE_P(CliTest, RefusedValue, ::testing::ValuesIn(kRefusedValues), RowName());

// The Name cell is quoted because it holds a comma. The Description cell holds doubled quotes, a
// CRLF line break and a bare LF line break. All of these must reach the file intact, and a second
// export must give them back.
TEST_F(CliTest, QuotedCellsAndCodePageCharactersSurvive) {
    WriteFile(dir_ / "unit.arm", Bytes(Unit("Plain", 1)));
    WriteFile(
        dir_ / "roster.csv",
        "File,Name,Description\r\n"
        "unit.arm,\"Ren\xC3\xA9, \xE2\x82\xAC\",\"Says \"\"hi\"\", then\r\nleaves\nfast\"\r\n");
    const Result r = Arm({"import", P("roster.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string saved = ReadFile(dir_ / "unit.arm");
    // The 16-byte Name field holds 7 bytes and 9 NUL bytes. Each multibyte UTF-8 sequence in the
    // cell becomes a single byte.
    EXPECT_EQ(saved.substr(0, 16), std::string("Ren\xE9, \x80\0\0\0\0\0\0\0\0\0", 16));
    // The Description starts at byte 16. Each doubled quote became one quote, and the bare LF line
    // break after "leaves" is stored as CRLF like the other line break.
    EXPECT_EQ(saved.substr(16, 29), std::string("Says \"hi\", then\r\nleaves\r\nfast\0", 29));

    // A re-export writes each stored CRLF in the Description as a bare "\n" inside the quoted
    // cell. It doubles the quotes again and turns the Name's single bytes back into the same UTF-8
    // as the input.
    ASSERT_EQ(Arm({"export", "-o", P("again.csv"), P("unit.arm")}).status, 0);
    EXPECT_NE(
        ReadFile(dir_ / "again.csv")
            .find(
                "unit.arm,\"Ren\xC3\xA9, \xE2\x82\xAC\",\"Says \"\"hi\"\", then\nleaves\nfast\","),
        std::string::npos);
}

struct RosterProblem {
    const char* name;
    const char* csv;
    const char* message;
};

const RosterProblem kRosterProblems[] = {
    {"MisspelledColumn", "File,Strenght\r\na.arm,2\r\n",
     ":1: column 'Strenght' is no field of an army record; did you mean Strength?"},
    {"NoFileColumn", "Name\r\nX\r\n", ":1: no File column names the army files"},
    {"ColumnTwice", "File,Name,name\r\na.arm,X,Y\r\n", ":1: column 'name' appears twice"},
    {"FileTwice", "File,Strength\r\na.arm,2\r\na.arm,3\r\n", "a.arm: the same file as "},
    {"RowTooShort", "File,Strength\r\na.arm\r\n",
     ":2: has 1 fields, the header 2: no cell for column 2 ('Strength')"},
    {"RowTooLong", "File,Strength\r\na.arm,1,\r\n",
     ":2: has 3 fields, the header 2: column 3 has no header"},
    {"QuoteNotClosed", "File,Name\r\na.arm,\"open\r\n",
     ":2: column 2 (Name): a quoted field is not closed"},
    {"MissingFile", "File,Name\r\nmissing.arm,X\r\n", "missing.arm: File not found"},
};

using RosterProblems = CliTableTest<RosterProblem>;

// Each problem must end the import with status 1 before anything is written. a.arm must stay
// unchanged even in the rows that never name it.
TEST_P(RosterProblems, RosterProblemsAreRefusedBeforeAnyWrite) {
    const RosterProblem& c = GetParam();
    WriteFile(dir_ / "a.arm", Bytes(Unit("A", 1)));
    WriteFile(dir_ / "roster.csv", c.csv);
    const Result r = Arm({"import", P("roster.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "a.arm"), Bytes(Unit("A", 1)));
}

INSTANTIATE_TEST_SUITE_P(CliTest, RosterProblems, ::testing::ValuesIn(kRosterProblems), RowName());

// Records far longer than the reader's limit. The long part is a hole in a sparse file, which
// reads as zero bytes and takes no room on the disk; the reader stops within its limit.
struct LongRecord {
    const char* name;
    const char* before;  // the roster up to the long part
    // The count of zero bytes that resize_file adds after `before`. It is written as a hole, not
    // as data.
    std::uintmax_t zeros;
    const char* after;
    const char* message;
};

// 2^30 bytes, 1024 times the 1 MiB record limit named in the messages.
constexpr std::uintmax_t kGiB = std::uintmax_t{1} << 30;

// In the third entry the record has 2 MiB of zeros (2 << 20), which is over the limit. The quote
// inside the unquoted cell comes first, and it is the error reported, not the length.
const LongRecord kLongRecords[] = {
    {"ClosedCellOfAGigabyte", "File,Name\r\na.arm,\"", kGiB, "\"\r\n",
     ":2: a record is longer than 1 MiB\n"},
    {"ClosedHeaderCellOfAGigabyte", "File,\"", kGiB, "\"\r\na.arm,X\r\n",
     ":1: a record is longer than 1 MiB\n"},
    {"QuoteInsideAnUnquotedCellOfALongRecord", "File,Name\r\na.arm,x\"y", 2 << 20, "\r\n",
     ":2: column 2 (Name): a quote inside an unquoted field\n"},
};

using LongRecords = CliTableTest<LongRecord>;

TEST_P(LongRecords, RecordLongerThanTheLimitIsReportedSo) {
    const LongRecord& c = GetParam();
    WriteFile(dir_ / "a.arm", Bytes(Unit("A", 1)));
    const fs::path roster = dir_ / "roster.csv";
    WriteFile(roster, c.before);
    // The file is extended from its current size, so the hole begins right after `before` and
    // `after` is appended behind it.
    fs::resize_file(roster, fs::file_size(roster) + c.zeros);
    {
        std::ofstream out(roster, std::ios::binary | std::ios::app);
        out << c.after;
        // The append must succeed, or import would read a roster that lacks its ending.
        ASSERT_TRUE(out.flush());
    }
    const Result r = Arm({"import", P("roster.csv")});
    EXPECT_EQ(r.status, 1);
    // Each message starts with ':', so joined with the path it reads "<roster>:<line>: ...".
    EXPECT_NE(r.err.find(P("roster.csv") + c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "a.arm"), Bytes(Unit("A", 1)));
}

INSTANTIATE_TEST_SUITE_P(CliTest, LongRecords, ::testing::ValuesIn(kLongRecords), RowName());

// Alpha's row matches its file, so only beta.arm is listed. The fields print as Name, Description,
// Strength, Race, not in the roster's column order. The CRLF inside the quoted Description prints
// as the two characters "\n".
TEST_F(CliTest, DryRunPrintsTheChangesAndWritesNothing) {
    const std::string alpha = Bytes(Unit("Alpha", 3));
    const std::string beta = Bytes(Unit("Beta", 4));
    WriteFile(dir_ / "alpha.arm", alpha);
    WriteFile(dir_ / "beta.arm", beta);
    WriteFile(dir_ / "roster.csv",
              "File,Name,Strength,Race,Description\r\n"
              "alpha.arm,Alpha,3,None,A unit\r\n"
              "beta.arm,Beta the Bold,7,Dwarf,\"Two\r\nlines\"\r\n");
    const auto before = fs::last_write_time(dir_ / "beta.arm");
    const Result r = Arm({"import", "--dry-run", P("roster.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, P("beta.arm") +
                         "\n"
                         "  Name: 'Beta' -> 'Beta the Bold'\n"
                         "  Description: 'A unit' -> 'Two\\nlines'\n"
                         "  Strength: '4' -> '7'\n"
                         "  Race: 'None' -> 'Dwarf'\n");
    EXPECT_EQ(ReadFile(dir_ / "alpha.arm"), alpha);
    EXPECT_EQ(ReadFile(dir_ / "beta.arm"), beta);
    // The modification time confirms that the dry run did not even rewrite beta.arm with its old
    // bytes.
    EXPECT_EQ(fs::last_write_time(dir_ / "beta.arm"), before);

    // A refused row: the dry run says so as the import would, and still writes nothing.
    WriteFile(dir_ / "roster.csv", "File,Strength\r\nalpha.arm,5\r\nbeta.arm,10\r\n");
    const Result refused = Arm({"import", "--dry-run", P("roster.csv")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(":3: Strength: '10' is above the limit 9\n"), std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadFile(dir_ / "alpha.arm"), alpha);
}

// Export with no -o and export with "-o -" must print the same text to standard output, and
// neither may create a file named "-". Import of "-" reads the roster from the file given to Arm
// as standard input, and its messages name "standard input" where a path would stand.
TEST_F(CliTest, DashIsStandardInputForImportAndStandardOutputForExport) {
    WriteFile(dir_ / "alpha.arm", Bytes(Unit("Alpha", 3)));
    const Result toStdout = Arm({"export", P("alpha.arm")});
    const Result dash = Arm({"export", "-o", "-", P("alpha.arm")});
    ASSERT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, toStdout.out);
    EXPECT_FALSE(fs::exists("-"));
    EXPECT_NE(dash.out.find("\r\n" + P("alpha.arm") + ",Alpha,"), std::string::npos) << dash.out;

    std::string csv = dash.out;
    // 7 is the length of ",Alpha,", so only the Name cell is replaced.
    csv.replace(csv.find(",Alpha,"), 7, ",Sir Alpha,");
    WriteFile(dir_ / "edited.csv", csv);
    const Result r = Arm({"import", "-"}, P("edited.csv"));
    ASSERT_EQ(r.status, 0) << r.err;
    // "Sir Alpha" is 9 characters, followed by the field's NUL padding.
    EXPECT_EQ(ReadFile(dir_ / "alpha.arm").substr(0, 10), std::string("Sir Alpha\0", 10));

    // Strength 10 is over the limit 9, so this import is refused and the message shows where the
    // row came from.
    WriteFile(dir_ / "edited.csv", "File,Strength\r\n" + P("alpha.arm") + ",10\r\n");
    const Result refused = Arm({"import", "-"}, P("edited.csv"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("quorvel-arm: standard input:2: Strength: '10'"), std::string::npos)
        << refused.err;
}

struct IrregularRoster {
    const char* name;
    const char* path;  // as it is when it starts with '/', else in the test's folder
    const char* message;
};

// Reading /dev/zero never reaches an end, and opening a FIFO for reading waits for a writer. These
// rows can finish only if import checks the file's type before reading it. Folder and Missing each
// have a message of their own.
const IrregularRoster kIrregularRosters[] = {
    {"Device", "/dev/zero", "is no regular file (a FIFO or a device); name a CSV file or -"},
    {"Fifo", "fifo.csv", "is no regular file (a FIFO or a device); name a CSV file or -"},
    {"Folder", "folder.csv", "is a folder, not a CSV file"},
    {"Missing", "missing.csv", "File not found"},
};

using IrregularRosters = CliTableTest<IrregularRoster>;

TEST_P(IrregularRosters, RosterThatIsNoRegularFileIsRefusedAtOnce) {
    const IrregularRoster& c = GetParam();
    // The FIFO and the folder are made in every instance, whatever its path, so the table's
    // relative paths exist when named.
    ASSERT_EQ(::mkfifo(P("fifo.csv").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder.csv");
    const std::string path = c.path[0] == '/' ? std::string(c.path) : P(c.path);
    const Result r = Arm({"import", path});
    EXPECT_EQ(r.status, 1);
    // Equality, not find: the refusal must be the only line on standard error.
    EXPECT_EQ(r.err, "quorvel-arm: " + path + ": " + c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(CliTest, IrregularRosters, ::testing::ValuesIn(kIrregularRosters),
                         RowName());

// A cell typed with one apostrophe in a spreadsheet stores the text after it.
TEST_F(CliTest, CellTypedWithOneApostropheStoresTheTextAfterIt) {
    WriteFile(dir_ / "unit.arm", Bytes(Unit("Unit", 2)));
    // The File and Name cells lose their leading apostrophe. The Strength cell keeps it, as the
    // expected message ''5' shows, so it is no valid number.
    WriteFile(dir_ / "roster.csv", "File,Name,Strength\r\n'unit.arm,'=Sir,'5\r\n");
    const Result r = Arm({"import", P("roster.csv")});
    EXPECT_EQ(r.status, 1) << "an apostrophe makes no number";
    EXPECT_NE(r.err.find("Strength: ''5' is not a valid integer value"), std::string::npos)
        << r.err;
    WriteFile(dir_ / "roster.csv", "File,Name\r\n'unit.arm,'=Sir\r\n");
    ASSERT_EQ(Arm({"import", P("roster.csv")}).status, 0);
    // The stored Name is "=Sir" and a NUL: the apostrophe is dropped and the '=' is kept as text.
    EXPECT_EQ(ReadFile(dir_ / "unit.arm").substr(0, 5), std::string("=Sir\0", 5));
}

struct ControlCharacterPath {
    const char* name;
    // A std::string, not a const char*, because the Nul entry holds an embedded NUL that a C
    // string would cut off.
    std::string cell;
};

// The Nul cell is 10 bytes. Cut at its NUL it would name unit.arm, which exists. That is why
// unit.arm is checked below to stay unchanged.
const ControlCharacterPath kControlCharacterPaths[] = {
    {"Nul", std::string("unit.arm\0x", 10)},
    {"LineBreak", std::string("unit.arm\n")},
    {"Delete", std::string("unit\x7F.arm")},
};

using ControlCharacterPaths = CliTableTest<ControlCharacterPath>;

TEST_P(ControlCharacterPaths, FilePathWithControlCharacterIsRefusedNotCut) {
    const std::string& cell = GetParam().cell;
    const std::string unit = Bytes(Unit("Unit", 2));
    WriteFile(dir_ / "unit.arm", unit);
    // The cell is quoted so that the LineBreak entry's '\n' stays inside the cell.
    WriteFile(dir_ / "roster.csv", "File,Strength\r\n\"" + cell + "\",5\r\n");
    const Result r = Arm({"import", P("roster.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(":2: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": Invalid filename: the name holds a control character\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(dir_ / "unit.arm"), unit);
}

INSTANTIATE_TEST_SUITE_P(CliTest, ControlCharacterPaths,
                         ::testing::ValuesIn(kControlCharacterPaths), RowName());

// Characters above 127 that a terminal or a reader takes for control, in a File cell: the
// message naming the file shows each as an escape, never the character itself.
struct WideControlPath {
    const char* name;
    const char* character;  // UTF-8, or a lone byte
    const char* escape;
};

const WideControlPath kWideControlPaths[] = {
    {"ControlSequenceIntroducer", "\xC2\x9B", "\\u009b"},
    {"NextLine", "\xC2\x85", "\\u0085"},
    {"FirstC1Control", "\xC2\x80", "\\u0080"},
    {"LineSeparator", "\xE2\x80\xA8", "\\u2028"},
    {"ParagraphSeparator", "\xE2\x80\xA9", "\\u2029"},
    {"LoneC1Byte", "\x9B", "\\x9b"},
};

using WideControlPaths = CliTableTest<WideControlPath>;

TEST_P(WideControlPaths, FileCellWithWideControlIsEscapedInTheMessage) {
    const WideControlPath& c = GetParam();
    // No file has this name, so import reports "File not found", and the name is shown inside that
    // message.
    const std::string cell = std::string("unit") + c.character + "[31m.arm";
    WriteFile(dir_ / "roster.csv", "File,Strength\r\n\"" + cell + "\",5\r\n");
    const Result r = Arm({"import", P("roster.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string("unit") + c.escape + "[31m.arm: File not found\n"),
              std::string::npos)
        << r.err;
    // The raw bytes of the character must appear nowhere in standard error, not just be absent
    // from the escaped name.
    EXPECT_EQ(r.err.find(c.character), std::string::npos) << r.err;
    // What is no control stays as it is: a letter, a euro sign, a no-break space.
    WriteFile(dir_ / "roster.csv",
              "File,Strength\r\n\"caf\xC3\xA9 \xE2\x82\xAC\xC2\xA0.arm\",5\r\n");
    // These bytes must appear in the message exactly as they stand in the cell, with no escaping.
    EXPECT_NE(Arm({"import", P("roster.csv")})
                  .err.find("caf\xC3\xA9 \xE2\x82\xAC\xC2\xA0.arm: File not found\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(CliTest, WideControlPaths, ::testing::ValuesIn(kWideControlPaths),
                         RowName());

TEST_F(CliTest, RosterInLinkedFolderEditsTheExportedFile) {
    // roster/ is a link to deep/inside/; from there "../units" would be deep/units, a decoy.
    fs::create_directories(dir_ / "deep/inside");
    fs::create_directories(dir_ / "deep/units");
    fs::create_directory(dir_ / "units");
    // The link target is relative to the link's own folder, so roster resolves to
    // dir_/deep/inside.
    fs::create_directory_symlink("deep/inside", dir_ / "roster");
    const std::string decoy = Bytes(Unit("Decoy", 1));
    // The decoys carry the name Decoy, so a write that lands in deep/units rather than units shows
    // up as changed bytes.
    WriteFile(dir_ / "deep/units/a.arm", decoy);
    WriteFile(dir_ / "deep/units/b.arm", decoy);
    WriteFile(dir_ / "units/a.arm", Bytes(Unit("Real", 1)));
    WriteFile(dir_ / "units/b.arm", Bytes(Unit("Linked", 1)));
    fs::create_symlink("../units/b.arm", dir_ / "deep/linked.arm");  // a linked file, too

    ASSERT_EQ(
        Arm({"export", "-o", P("roster/r.csv"), P("units/a.arm"), P("deep/linked.arm")}).status, 0);
    std::string csv = ReadFile(dir_ / "roster/r.csv");
    // From deep/inside, "../../units/a.arm" resolves to units/a.arm, so the export writes its
    // paths relative to the roster's real folder.
    EXPECT_NE(csv.find("\r\n../../units/a.arm,Real,"), std::string::npos) << csv;
    // The row names the link itself, ../linked.arm, not its target units/b.arm.
    EXPECT_NE(csv.find("\r\n../linked.arm,Linked,"), std::string::npos) << csv;
    // `at += 5` steps past each replacement, which has the same length as the text it replaced, so
    // no match is skipped or edited twice.
    for (std::size_t at = 0; (at = csv.find(",0,1,", at)) != std::string::npos; at += 5)
        csv.replace(at, 5, ",0,3,");  // Medal 0, Strength 1 -> 3
    WriteFile(dir_ / "roster/r.csv", csv);
    const Result r = Arm({"import", P("roster/r.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "units/a.arm")[af::Strength.offset], 3);
    // The row naming the link changed the link's target file.
    EXPECT_EQ(ReadFile(dir_ / "units/b.arm")[af::Strength.offset], 3);
    // The link must still be a link, so the import wrote through it rather than putting a regular
    // file in its place.
    EXPECT_TRUE(fs::is_symlink(dir_ / "deep/linked.arm"));
    EXPECT_EQ(ReadFile(dir_ / "deep/units/a.arm"), decoy);
    EXPECT_EQ(ReadFile(dir_ / "deep/units/b.arm"), decoy);
}

TEST_F(CliTest, LineNumbersStayRightInALongRoster) {
    // Rows long enough that the roster is read in several pieces; every other description
    // holds a line break, so that records and lines differ.
    const std::string padding = [] {
        std::string p;
        for (int i = 0; i < 1000; ++i)
            p += "./";
        return p;
    }();
    std::string csv = "File,Strength,Description\r\n";
    int line = 2;
    int badLine = 0;
    for (int i = 0; i < 800; ++i) {
        const std::string name = "u" + std::to_string(i) + ".arm";
        WriteFile(dir_ / name, Bytes(Unit("U", 1)));
        const bool bad = i == 700;
        if (bad) badLine = line;
        csv += padding + name + "," + (bad ? "10" : "1") + "," +
               (i % 2 ? "\"A\r\nunit\"" : "A unit") + "\r\n";
        line += 1 + i % 2;
    }
    // 800 rows of over 2000 bytes each make more than 1 MiB.
    ASSERT_GT(csv.size(), 1u << 20);
    WriteFile(dir_ / "roster.csv", csv);
    const Result r = Arm({"import", P("roster.csv")});
    EXPECT_EQ(r.status, 1);
    // Exactly two lines: the problem at the row's first line, then the summary that nothing was
    // written.
    EXPECT_EQ(r.err, "quorvel-arm: " + P("roster.csv") + ":" + std::to_string(badLine) +
                         ": Strength: '10' is above the limit 9\nquorvel-arm: " + P("roster.csv") +
                         ": 1 problem; nothing was written\n");
}

// Used for every path whose name does not end in .arm.
const std::string kNotArmy =
    "not an army file (its name does not end in .arm); use the window for such a file";

struct OtherFile {
    const char* name;
    const char* cell;
    bool absolute;  // the cell is the path of `cell` in the test's folder
    std::string message;
};

// LinkToTextFile is named outward.arm but links to notes.txt, and it gets the not-army message, so
// the check sees the link's target. LongerArmyFile is 252 + 48 = 300 bytes.
const OtherFile kOtherFiles[] = {
    {"RelativeTextFile", "../notes.txt", false, kNotArmy},
    {"AbsoluteTextFile", "notes.txt", true, kNotArmy},
    {"LinkToTextFile", "outward.arm", false, kNotArmy},
    {"LongerArmyFile", "big.arm", false,
     "is 300 bytes, not 252: writing it would cut its last 48 bytes; use the window for such a "
     "file"},
};

using OtherFiles = CliTableTest<OtherFile>;

TEST_P(OtherFiles, OnlyArmyFilesOfTheirOwnSizeAreWritten) {
    const OtherFile& c = GetParam();
    fs::create_directory(dir_ / "mod");
    const std::string notes = std::string(300, 'n');
    WriteFile(dir_ / "notes.txt", notes);
    WriteFile(dir_ / "mod/big.arm", Bytes(Unit("Big", 1)) + std::string(48, 'x'));
    fs::create_symlink("../notes.txt", dir_ / "mod/outward.arm");
    // The roster sits in mod/, so a relative cell resolves from there: "../notes.txt" is
    // dir_/notes.txt and "big.arm" is mod/big.arm.
    WriteFile(dir_ / "mod/roster.csv", StrengthRoster({c.absolute ? P(c.cell) : c.cell}, 5));
    const Result r = Arm({"import", P("mod/roster.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(":2: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": " + c.message + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "notes.txt"), notes);
    // big.arm keeps its 300 bytes; it is not cut to 252.
    EXPECT_EQ(ReadFile(dir_ / "mod/big.arm").size(), 300u);
}

INSTANTIATE_TEST_SUITE_P(CliTest, OtherFiles, ::testing::ValuesIn(kOtherFiles), RowName());

struct SecondName {
    const char* name;
    const char* path;  // names a.arm again, in the test's folder
};

// Each entry reaches dir_/a.arm a different way. HardLink shares a.arm's inode under a different
// path, with no link to follow, so only the file's identity matches it to a.arm.
const SecondName kSecondNames[] = {
    {"SameName", "a.arm"},        {"ThroughParentFolder", "sub/../a.arm"},
    {"SymbolicLink", "link.arm"}, {"LinkedFolder", "here/a.arm"},
    {"HardLink", "hard.arm"},
};

using SecondNames = CliTableTest<SecondName>;

TEST_P(SecondNames, OneFileNamedTwiceIsRefusedHoweverItIsNamed) {
    const char* second = GetParam().path;
    const std::string unit = Bytes(Unit("Unit", 1));
    WriteFile(dir_ / "a.arm", unit);
    fs::create_directory(dir_ / "sub");
    fs::create_symlink("a.arm", dir_ / "link.arm");
    fs::create_directory_symlink(".", dir_ / "here");
    fs::create_hard_link(dir_ / "a.arm", dir_ / "hard.arm");
    WriteFile(dir_ / "roster.csv",
              "File,Strength,Medal\r\na.arm,5,0\r\n" + std::string(second) + ",1,50\r\n");
    const Result r = Arm({"import", P("roster.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(P("roster.csv") + ":3: "), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "a.arm"), unit);
}

INSTANTIATE_TEST_SUITE_P(CliTest, SecondNames, ::testing::ValuesIn(kSecondNames), RowName());

// Rows are checked one after the other, each file under a lock of its own: between two checks
// another program may replace the first file and give the second name the first file's old
// identity (a hard link made just then, or a freed inode number the file system hands out
// again). The two are different files when the second is read, and both rows land.
TEST_F(CliTest, FileGivenAnEarlierRowsOldIdentityMeanwhileIsNoSecondName) {
    const std::string strace = "/usr/bin/strace";
    // Tracing /bin/true first tells whether strace may trace processes here. Where it may not, the
    // test is skipped rather than failed.
    if (RunProgram({strace, "-f", "-qq", "-o", "/dev/null", "/bin/true"}, dir_).status != 0) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    WriteFile(dir_ / "a.arm", Bytes(Unit("Alpha", 1)));
    WriteFile(dir_ / "b.arm", Bytes(Unit("Beta", 1)));
    WriteFile(dir_ / "roster.csv",
              "File,Strength\r\n" + P("a.arm") + ",5\r\n" + P("b.arm") + ",6\r\n");
    // The import's open of b.arm, its second open of a row's file, waits 3 s at its start.
    const std::string trace = P("import.trace");
    const NoLeakCheckUnderTrace traced;
    // -P limits the trace and the fault injection to the openat calls on a.arm and b.arm. when=2
    // delays the second of them by delay_enter=3000000 microseconds, 3 s. -f follows child
    // processes too.
    const pid_t import = Start({strace, "-f", "-qq", "-o", trace, "-e", "trace=openat", "-e",
                                "inject=openat:delay_enter=3000000:when=2", "-P", P("a.arm"), "-P",
                                P("b.arm"), QUORVEL_ARM, "import", P("roster.csv")});
    ASSERT_GT(import, 0);
    bool aRead = false;
    // The loop polls up to 200 times, 20 ms apart, for about 4 s in all, for the read-write open
    // of a.arm in the trace. It ends while b.arm's open is still held by the 3 s delay.
    for (int i = 0; i < 200 && !aRead; ++i) {
        aRead = fs::exists(trace) && ReadFile(trace).find("a.arm\", O_RDWR") != std::string::npos;
        if (!aRead) ::usleep(20'000);
    }
    ASSERT_TRUE(aRead) << "the import never opened a.arm";
    // Meanwhile: b.arm becomes a second name of the file a.arm was, and a.arm a new file.
    fs::remove(dir_ / "b.arm");
    fs::create_hard_link(dir_ / "a.arm", dir_ / "b.arm");
    fs::copy_file(dir_ / "a.arm", dir_ / "new.arm");
    fs::rename(dir_ / "new.arm", dir_ / "a.arm");
    // Both rows must land: the file now at a.arm gets Strength 5 and b.arm gets 6. The identity
    // that b.arm took over is no reason to refuse its row.
    EXPECT_EQ(ExitStatus(import), 0) << ReadFile(trace);
    EXPECT_EQ(ReadFile(dir_ / "a.arm")[af::Strength.offset], 5);
    EXPECT_EQ(ReadFile(dir_ / "b.arm")[af::Strength.offset], 6);
}

TEST_F(CliTest, ImmutableFileAmongFiveLeavesAllFiveUnchanged) {
    std::vector<std::string> cells;
    for (int i = 0; i < 5; ++i) {
        cells.push_back("u" + std::to_string(i) + ".arm");
        WriteFile(dir_ / cells.back(), Bytes(Unit("Unit", 1)));
    }
    const std::string locked = P("u3.arm");
    // Setting the immutable flag needs privilege and file system support, so the test is skipped
    // where chattr fails.
    if (RunProgram({"chattr", "+i", locked}, dir_ / "scratch").status != 0) {
        GTEST_SKIP() << "chattr +i is refused on " << dir_ << "'s file system";
    }
    WriteFile(dir_ / "roster.csv", StrengthRoster(cells, 5));
    const Result r = Arm({"import", P("roster.csv")});
    // The flag is cleared before any expectation, so a failing check cannot leave behind a file
    // the test's cleanup cannot remove.
    RunProgram({"chattr", "-i", locked}, dir_ / "scratch");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    // A single line on standard error: the summary, with nothing before it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    for (const std::string& cell : cells) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(ReadFile(dir_ / cell), Bytes(Unit("Unit", 1)));
        // Besides the files, no temporary ".<name>.quorvel-new" file may be left beside any of
        // them.
        EXPECT_FALSE(fs::exists(dir_ / ("." + cell + ".quorvel-new")));
    }
}

TEST_F(CliTest, KillDuringALargeImportLeavesEveryFileOldOrNew) {
    // On tmpfs, where syncing costs nothing, so that 5,000 files take a second, not a minute.
    char pattern[] = "/dev/shm/quorvel-arm-kill-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and returns null on failure.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    // The destructor removes the folder even when an ASSERT returns early.
    struct Remove {
        fs::path dir;
        ~Remove() { fs::remove_all(dir); }
    } remove{dir};
    constexpr int kFiles = 5000;
    const std::string old = Bytes(Unit("Unit", 1));
    std::vector<std::string> cells;
    for (int i = 0; i < kFiles; ++i) {
        // Numbers from 10000 to 14999 give every name the same five digits.
        cells.push_back("u" + std::to_string(10000 + i) + ".arm");
        WriteFile(dir / cells.back(), old);
    }
    WriteFile(dir / "roster.csv", StrengthRoster(cells, 5));
    const auto tempCount = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            n += entry.path().filename().string().ends_with(".quorvel-new");
        return n;
    };
    const fs::path first = dir / cells.front();
    const auto firstInode = [&] {
        struct stat st {};
        // Returns 0 when stat fails.
        return ::stat(first.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t original = firstInode();
    // Once while the temporary files are written, once while they are renamed.
    const std::function<bool()> moments[] = {[&] { return tempCount() > 0; },
                                             [&] { return firstInode() != original; }};
    std::vector<std::string> afterKill;
    for (const auto& reached : moments) {
        const pid_t pid = Start({QUORVEL_ARM, "import", (dir / "roster.csv").string()});
        ASSERT_GT(pid, 0);
        // WNOHANG returns 0 while the import still runs. An import that ends before the moment
        // fails the test instead of leaving the loop spinning.
        while (!reached()) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the import ended before the kill";
        }
        ::kill(pid, SIGKILL);
        EXPECT_EQ(ExitStatus(pid), -1);
        EXPECT_LE(tempCount(), kFiles);
        // The contents are saved after each kill, kFiles per moment, in the order k * kFiles + i.
        for (const std::string& cell : cells)
            afterKill.push_back(ReadFile(dir / cell));
    }
    // The next import completes the rest and replaces every temporary file left.
    const Result r = Arm({"import", (dir / "roster.csv").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tempCount(), 0);
    int neither = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string now = ReadFile(dir / cells[i]);
        EXPECT_EQ(now[af::Strength.offset], 5);
        for (std::size_t k = 0; k < 2; ++k) {
            const std::string& seen = afterKill[k * cells.size() + i];
            // Each saved content counts unless it equals the old file or the final one. A torn or
            // partly written file would be neither.
            neither += seen != old && seen != now;
        }
    }
    EXPECT_EQ(neither, 0);
}

TEST_F(CliTest, RowWhoseFileChangedSinceTheExportIsRefused) {
    WriteFile(dir_ / "a.arm", Bytes(Unit("Alpha", 1)));
    WriteFile(dir_ / "b.arm", Bytes(Unit("Beta", 1)));
    ASSERT_EQ(Arm({"export", "-o", P("roster.csv"), P("a.arm"), P("b.arm")}).status, 0);
    std::string csv = ReadFile(dir_ / "roster.csv");
    // The export ends each header with a Fingerprint column, which the stripping loop below
    // removes.
    EXPECT_NE(csv.find(",Fingerprint\r\n"), std::string::npos);
    for (std::size_t at = 0; (at = csv.find(",0,1,", at)) != std::string::npos; at += 5)
        csv.replace(at, 5, ",0,3,");  // Medal 0, Strength 1 -> 3 in both rows
    WriteFile(dir_ / "roster.csv", csv);
    ASSERT_EQ(Arm({"set", P("b.arm"), "Name=Beta Prime"}).status, 0);  // after the export
    const std::string b = ReadFile(dir_ / "b.arm");

    const Result r = Arm({"import", P("roster.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvel-arm: " + P("roster.csv") + ":3: " + P("b.arm") +
                         ": changed since the roster was exported; export again, or drop the "
                         "Fingerprint column to apply the row as it is\n"
                         "quorvel-arm: " +
                         P("roster.csv") + ": 1 problem; nothing was written\n");
    EXPECT_EQ(ReadFile(dir_ / "b.arm"), b);
    EXPECT_EQ(ReadFile(dir_ / "a.arm"), Bytes(Unit("Alpha", 1)));

    // Without the column (or with an empty cell) the rows apply as they are.
    std::string dropped;
    // Each line is cut at its last comma, which drops the Fingerprint column. Every line here ends
    // with that column and no cell holds a line break.
    for (std::size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2)
        dropped += csv.substr(at, csv.rfind(',', end) - at) + "\r\n";
    WriteFile(dir_ / "roster.csv", dropped);
    const Result applied = Arm({"import", P("roster.csv")});
    ASSERT_EQ(applied.status, 0) << applied.err << dropped;
    // The row's Name, exported before the set, is applied too: what the fingerprint guards.
    EXPECT_EQ(ReadFile(dir_ / "b.arm")[af::Strength.offset], 3);
    // The Name is back to "Beta": the row's value written over the "Beta Prime" set after the
    // export.
    EXPECT_EQ(ReadFile(dir_ / "b.arm").substr(0, 5), std::string("Beta\0", 5));
}

}  // namespace
}  // namespace clitest
