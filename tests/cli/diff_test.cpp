// quorvel-arm diff: what a mod changes, two folders of army files compared by file name and
// field by field, with diff(1)'s exit statuses.
#include <string>
#include <utility>
#include <vector>

#include "clifixture.h"
#include "record.h"

namespace clitest {
namespace {

using clitest::PrintTo;

// The base folder's knight, as the editor could have written it.
army::TArmyRecord Knight() {
    return Unit("Knight", 4);
}

// The knight's bytes after an edit of the record.
template <typename Edit>
std::string KnightWith(Edit edit) {
    army::TArmyRecord rec = Knight();
    edit(rec);
    return Bytes(rec);
}

std::string KnightWithNumber(const army::ArmyField& field, int value) {
    return KnightWith([&](army::TArmyRecord& rec) { army::PutNumber(rec, field, value); });
}

std::string KnightWithText(const army::ArmyField& field, const std::string& text) {
    return KnightWith([&](army::TArmyRecord& rec) { army::StrToField(rec, field, text); });
}

const std::string kKnight = Bytes(Knight());
const std::string kWolf = Bytes(Unit("Wolf", 2));

constexpr const char* kWrongCount =
    "quorvel-arm: diff: name two folders, BASE_DIR and MOD_DIR (see 'quorvel-arm diff --help')\n";

struct DiffCase {
    const char* name;
    // Made in the test's folder: a path and its bytes; a path ending in '/' is a folder.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;  // after "diff", each a path in the test's folder
    int status;
    std::string out;
    std::string err;  // "@/" stands for the test's folder
};

const DiffCase kDiffCases[] = {
    // Only *.arm files are compared, as export lists them: neither a text file nor a folder
    // named like an army file is a difference.
    {"IdenticalFolders",
     {{"base/knight.arm", kKnight},
      {"base/wolf.arm", kWolf},
      {"mod/knight.arm", kKnight},
      {"mod/wolf.arm", kWolf},
      {"mod/notes.txt", "notes"},
      {"mod/extra.arm/", ""}},
     {"base", "mod"},
     0,
     "",
     ""},
    {"EmptyFolders", {{"base/", ""}, {"mod/", ""}}, {"base", "mod"}, 0, "", ""},
    {"ChangedNumber",
     {{"base/knight.arm", kKnight}, {"mod/knight.arm", KnightWithNumber(af::Strength, 7)}},
     {"base", "mod"},
     1,
     "knight.arm: Strength: '4' -> '7'\n",
     ""},
    {"ChangedName",
     {{"base/knight.arm", kKnight}, {"mod/knight.arm", KnightWithText(af::Name, "Sir Knight")}},
     {"base", "mod"},
     1,
     "knight.arm: Name: 'Knight' -> 'Sir Knight'\n",
     ""},
    // A line break of the description is escaped, so that each difference stays one line.
    {"ChangedDescriptionOnOneLine",
     {{"base/knight.arm", kKnight},
      {"mod/knight.arm", KnightWithText(af::Description, "A unit\r\nthat rides")}},
     {"base", "mod"},
     1,
     "knight.arm: Description: 'A unit' -> 'A unit\\nthat rides'\n",
     ""},
    // A list field shows its entries' display texts, not the stored names.
    {"ChangedList",
     {{"base/knight.arm", kKnight},
      {"mod/knight.arm", KnightWithText(af::CombatTerrain, "desertdk")}},
     {"base", "mod"},
     1,
     "knight.arm: CombatTerrain: 'None' -> 'Dark Desert'\n",
     ""},
    // File order (Medal before Strength, Move before Hits), not the window's tab order.
    {"SeveralChangesInFileOrder",
     {{"base/knight.arm", kKnight}, {"mod/knight.arm", KnightWith([](army::TArmyRecord& rec) {
                                         army::PutNumber(rec, af::Sign, 300);
                                         army::PutNumber(rec, af::Hits, 3);
                                         army::PutNumber(rec, af::Move, 20);
                                         army::PutNumber(rec, af::Medal, 50);
                                         army::PutNumber(rec, af::Strength, 9);
                                         army::StrToField(rec, af::Race, "elf");
                                         army::StrToField(rec, af::Name, "Lancer");
                                     })}},
     {"base", "mod"},
     1,
     "knight.arm: Name: 'Knight' -> 'Lancer'\n"
     "knight.arm: Medal: '0' -> '50'\n"
     "knight.arm: Strength: '4' -> '9'\n"
     "knight.arm: Move: '0' -> '20'\n"
     "knight.arm: Hits: '0' -> '3'\n"
     "knight.arm: Race: 'None' -> 'Elf'\n"
     "knight.arm: Sign: '0' -> '300'\n",
     ""},
    {"FileOnlyInBase",
     {{"base/knight.arm", kKnight}, {"base/wolf.arm", kWolf}, {"mod/knight.arm", kKnight}},
     {"base", "mod"},
     1,
     "wolf.arm: removed\n",
     ""},
    {"FileOnlyInMod",
     {{"base/knight.arm", kKnight}, {"mod/knight.arm", kKnight}, {"mod/wolf.arm", kWolf}},
     {"base", "mod"},
     1,
     "wolf.arm: added\n",
     ""},
    // One list of names from both folders, sorted: each file's lines where its name sorts.
    {"FilesInNameOrder",
     {{"base/a.arm", kWolf},
      {"base/c.arm", kKnight},
      {"mod/b.arm", kWolf},
      {"mod/c.arm", KnightWithNumber(af::Strength, 7)}},
     {"base", "mod"},
     1,
     "a.arm: removed\n"
     "b.arm: added\n"
     "c.arm: Strength: '4' -> '7'\n",
     ""},
    // Files are matched by their exact names: a name in another case is another file.
    {"NamesMatchedExactly",
     {{"base/Knight.ARM", kKnight}, {"mod/knight.arm", kKnight}},
     {"base", "mod"},
     1,
     "Knight.ARM: removed\n"
     "knight.arm: added\n",
     ""},
    {"ControlCharacterInNameEscaped",
     {{"base/", ""}, {"mod/new\x1B[2J.arm", kKnight}},
     {"base", "mod"},
     1,
     "new\\e[2J.arm: added\n",
     ""},
    // Bytes the editor never shows still differ: a line says which fields hold them.
    {"OpaqueBytesOnly",
     {{"base/knight.arm", kKnight}, {"mod/knight.arm", KnightWith([](army::TArmyRecord& rec) {
                                         army::FieldBytes(rec, af::Opaque2)[3] = 0xFF;
                                     })}},
     {"base", "mod"},
     1,
     "knight.arm: bytes the editor does not show differ in Opaque2\n",
     ""},
    // A byte after a text's terminator, the fields a save derives and the uninterpreted ones,
    // in file order.
    {"UnshownBytesOfSeveralFields",
     {{"base/knight.arm", kKnight}, {"mod/knight.arm", KnightWith([](army::TArmyRecord& rec) {
                                         army::PutNumber(rec, af::SoundMarker, 9);
                                         army::FieldBytes(rec, af::Opaque1)[0] = 1;
                                         army::StrToField(rec, af::FileStem, "other");
                                         army::FieldBytes(rec, af::Name)[12] = 'x';
                                     })}},
     {"base", "mod"},
     1,
     "knight.arm: bytes the editor does not show differ in Name, FileStem, Opaque1, "
     "SoundMarker\n",
     ""},
    // A field whose shown value changed is told by its own line only.
    {"ShownAndUnshownChanges",
     {{"base/knight.arm", kKnight}, {"mod/knight.arm", KnightWith([](army::TArmyRecord& rec) {
                                         army::PutNumber(rec, af::Strength, 6);
                                         army::FieldBytes(rec, af::Opaque2)[0] = 7;
                                     })}},
     {"base", "mod"},
     1,
     "knight.arm: Strength: '4' -> '6'\n"
     "knight.arm: bytes the editor does not show differ in Opaque2\n",
     ""},
    // A file that cannot be read is trouble (2), said on standard error; the others are still
    // compared.
    {"UnreadableFile",
     {{"base/knight.arm", kKnight},
      {"base/wolf.arm", kWolf},
      {"mod/knight.arm", std::string(100, 'k')},
      {"mod/wolf.arm", Bytes(Unit("Wolf", 3))}},
     {"base", "mod"},
     2,
     "wolf.arm: Strength: '2' -> '3'\n",
     "quorvel-arm: @/mod/knight.arm: Read beyond end of file\n"},
    {"UnreadableFileWithoutOtherDifference",
     {{"base/knight.arm", std::string(100, 'k')}, {"mod/knight.arm", kKnight}},
     {"base", "mod"},
     2,
     "",
     "quorvel-arm: @/base/knight.arm: Read beyond end of file\n"},
    {"MissingFolder",
     {{"base/knight.arm", kKnight}},
     {"base", "missing"},
     2,
     "",
     "quorvel-arm: @/missing: File not found\n"},
    {"BothFoldersMissing",
     {},
     {"old", "new"},
     2,
     "",
     "quorvel-arm: @/old: File not found\n"
     "quorvel-arm: @/new: File not found\n"},
    {"NoFolder", {}, {}, 2, "", kWrongCount},
    {"OneFolder", {{"base/", ""}}, {"base"}, 2, "", kWrongCount},
    {"ThreeFolders",
     {{"base/", ""}, {"mod/", ""}, {"more/", ""}},
     {"base", "mod", "more"},
     2,
     "",
     kWrongCount},
    {"UnknownOption",
     {{"base/", ""}, {"mod/", ""}},
     {"--brief", "base", "mod"},
     2,
     "",
     "quorvel-arm: diff: unknown option --brief (see 'quorvel-arm diff --help')\n"},
};

using Diffs = CliTableTest<DiffCase>;

TEST_P(Diffs, DiffPrintsEachDifferenceAndExitsAsDiffDoes) {
    const DiffCase& c = GetParam();
    for (const auto& [path, bytes] : c.files) {
        SCOPED_TRACE(path);
        if (path.ends_with('/')) {
            ASSERT_TRUE(fs::create_directories(dir_ / path));
        } else {
            fs::create_directories((dir_ / path).parent_path());
            WriteFile(dir_ / path, bytes);
        }
    }
    std::vector<std::string> args{"diff"};
    for (const std::string& arg : c.args)
        args.push_back(arg.starts_with('-') ? arg : P(arg));
    std::string err = c.err;
    for (std::size_t at = 0; (at = err.find("@/", at)) != std::string::npos;)
        err.replace(at, 2, P(""));
    const Result r = Arm(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, err);
}

INSTANTIATE_TEST_SUITE_P(CliTest, Diffs, ::testing::ValuesIn(kDiffCases), RowName());

}  // namespace
}  // namespace clitest
