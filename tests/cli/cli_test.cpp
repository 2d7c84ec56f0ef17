// quorvel-arm as a user runs it: the real program, real files in a temporary folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "armytypes.h"

// The program's environment, handed to each spawned child so it runs with the test's own
// variables.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace af = army::ArmyFields;

// A status of -1 means the program could not be started or did not exit normally, for example when
// a signal killed it.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads until read returns 0 or -1, so a read error, or a descriptor of -1 from a failed open,
// just ends the text early or leaves it empty.
std::string Slurp(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    return text;
}

// Runs a program with the arguments; standard output and error go to files, so that neither
// pipe can fill up and block the program. Standard input is the file `in`, or /dev/null.
Result RunProgram(std::vector<std::string> argv, const fs::path& scratch,
                  const std::string& in = "") {
    // cargv points into the strings of argv itself, which is why argv is taken by value and not
    // const: data() gives a writable char*, valid while argv lives.
    std::vector<char*> cargv;
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const std::string outPath = (scratch / "stdout").string();
    const std::string errPath = (scratch / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With no input file the child reads /dev/null, so it can never wait on the test's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY,
                                     0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    Result r;
    // posix_spawnp searches PATH, which lets the same helper start setpriv and chattr by name as
    // well as the program under test.
    const int spawned = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A spawn failure returns the default Result: status -1 and empty output.
    if (spawned != 0) return r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal is folded into -1, the same status as a failed spawn.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The files are opened again only after waitpid, so they hold everything the child wrote.
    const int out = ::open(outPath.c_str(), O_RDONLY);
    const int err = ::open(errPath.c_str(), O_RDONLY);
    r.out = Slurp(out);
    r.err = Slurp(err);
    ::close(out);
    ::close(err);
    return r;
}

Result RunArm(const std::vector<std::string>& args, const fs::path& scratch,
              const std::string& in = "") {
    // The program under test becomes argv[0], followed by the test's arguments.
    std::vector<std::string> argv{QUORVEL_ARM};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, scratch, in);
}

// Copies the record's raw bytes into a string, so files and expected contents compare with ==.
std::string Bytes(const army::TArmyRecord& rec) {
    const auto b = army::RecordBytes(rec);
    return std::string(b.begin(), b.end());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    // No error is checked here; a failed write shows up later as a byte mismatch.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A zero-filled record with the name, the description "A unit", every list field "none", the given
// strength, move sound 1, Sounds 1, SoundMarker 5 and the stem "stem". Later tests rely on Medal
// staying 0 here, so an exported row holds ",0,<strength>,", and on the stem being rewritten to
// the file's own name on saving.
army::TArmyRecord Unit(const std::string& name, int strength) {
    army::TArmyRecord rec{};
    army::StrToField(rec, af::Name, name);
    army::StrToField(rec, af::Description, "A unit");
    for (const army::ArmyField& f : {af::Race, af::SecondRace, af::MoveBonus1, af::MoveBonus2,
                                     af::MoveBonus3, af::MoveBonus4, af::CombatTerrain}) {
        army::StrToField(rec, f, "none");
    }
    army::PutNumber(rec, af::Strength, strength);
    army::PutNumber(rec, af::MoveSound, 1);
    army::PutNumber(rec, af::Sounds, 1);
    army::PutNumber(rec, af::SoundMarker, 5);
    army::StrToField(rec, af::FileStem, "stem");
    return rec;
}

// A record the editor could never have written: values outside every list and above their
// limits, stray bytes after text terminators, code page characters and lone CR and LF.
army::TArmyRecord Odd() {
    army::TArmyRecord rec{};
    for (std::size_t i = 0; i < army::kArmyRecordSize; ++i) {
        // Every byte first gets (i * 37 + 11) truncated to a byte. Fields not set below therefore
        // hold values outside their lists and limits, which gives the long StoredOnly list in the
        // JSON test.
        army::RecordBytes(rec)[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    army::StrToField(rec, af::Name, "Caf\xE9 \x80\x81");
    army::StrToField(rec, af::Description, "a,\"b\"\r\nc\rd\ne\xA0");
    // A byte past the description's terminator, which export and import must carry through
    // unchanged.
    army::FieldBytes(rec, af::Description)[40] = 'x';  // after the terminator
    army::StrToField(rec, af::Race, "goblin");
    // An empty second race is exported as an empty cell, the ",," after goblin.
    army::StrToField(rec, af::SecondRace, "");
    army::StrToField(rec, af::CombatTerrain, "MNTNS");
    // A stray byte after "MNTNS" and its terminator; the terrain still reads as Mountains.
    army::FieldBytes(rec, af::CombatTerrain)[7] = 'q';
    // Strength 12 is above the limit 9, Cost 20000 is above what the editor shows, code 7 has no
    // special entry, facing 9 is outside 0 to 7, and move sound 0 is below 1.
    army::PutNumber(rec, af::Strength, 12);
    army::PutNumber(rec, af::Cost, 20000);
    army::PutNumber(rec, af::SpecialCode, 7);
    army::PutNumber(rec, af::Facing, 9);
    army::PutNumber(rec, af::MoveSound, 0);
    return rec;
}

// Each test gets a fresh folder from mkdtemp under /tmp, with a scratch subfolder for the child's
// output files; TearDown removes the whole tree. P gives the path of a name inside that folder as
// a string, as the program and its messages show it.
class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorvel-arm-test-XXXXXX";
        // mkdtemp fills in the XXXXXX of pattern in place, so pattern then holds the folder's
        // name.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directory(dir_ / "scratch");
    }
    void TearDown() override { fs::remove_all(dir_); }
    Result Arm(const std::vector<std::string>& args, const std::string& in = "") {
        return RunArm(args, dir_ / "scratch", in);
    }
    std::string P(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// An export followed by an import with no edit must leave every file's bytes alone, even those of
// the odd record.
TEST_F(CliTest, ExportThenImportWithoutEditLeavesEveryFileByteForByte) {
    fs::create_directory(dir_ / "units");
    const std::string odd = Bytes(Odd());
    const std::string plain = Bytes(Unit("Knight", 5));
    WriteFile(dir_ / "units/odd.arm", odd);
    WriteFile(dir_ / "units/plain.arm", plain);
    // The time is taken so the test can prove the file was not rewritten at all, not merely
    // rewritten with the same bytes.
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

// Exports the odd record and looks for its cells in the CSV text.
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
    // Race and second race are exported as stored, "goblin" and an empty cell, not as the editor's
    // "None".
    EXPECT_NE(csv.find(",goblin,,"), std::string::npos) << csv;    // races as stored
    EXPECT_NE(csv.find(",Mountains,"), std::string::npos) << csv;  // MNTNS is Mountains
    EXPECT_NE(csv.find(",12,"), std::string::npos) << csv;         // Strength above 9
    EXPECT_NE(csv.find(",7,"), std::string::npos) << csv;          // special code 7
    // Everything before the first CR LF is the header, and it must name every column in this
    // order.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "File,Name,Description,Medal,Strength,Move,Hits,Turns,Upkeep,View,Race,SecondRace,"
              "MoveBonus1,MoveBonus2,MoveBonus3,MoveBonus4,CombatTerrain,CombatValue,Cost,Setup,"
              "SpecialCode,SpecialValue,Sign,MoveSound,Facing,Sounds,Fingerprint");
}

// Only the beta row's Strength is edited. Alpha must stay byte for byte, and beta may differ only
// in Strength and its stem.
TEST_F(CliTest, ChangedStrengthChangesOnlyStrengthAndTheDerivedFieldsOfThatFile) {
    const std::string a = Bytes(Unit("Alpha", 3));
    const std::string b = Bytes(Unit("Beta", 4));
    WriteFile(dir_ / "alpha.arm", a);
    WriteFile(dir_ / "beta.arm", b);
    ASSERT_EQ(Arm({"export", "-o", P("roster.csv"), P("alpha.arm"), P("beta.arm")}).status, 0);
    std::string csv = ReadFile(dir_ / "roster.csv");
    const std::size_t row = csv.find("beta.arm");
    // The search starts at beta's row, and the replacement keeps both commas, so only the Strength
    // cell changes from 4 to 7.
    const std::size_t strength = csv.find(",4,", row);  // Medal 0, Strength 4
    ASSERT_NE(strength, std::string::npos) << csv;
    csv.replace(strength, 3, ",7,");
    WriteFile(dir_ / "roster.csv", csv);

    const Result r = Arm({"import", P("roster.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "alpha.arm"), a);
    const std::string saved = ReadFile(dir_ / "beta.arm");
    // 252 is the size of an army file.
    ASSERT_EQ(saved.size(), 252u);
    for (std::size_t i = 0; i < 252; ++i) {
        const bool strengthByte = i == af::Strength.offset;
        // The 9 stem bytes are left out of the byte loop because saving writes the file's own name
        // there; they are checked after the loop.
        const bool stemByte = i >= af::FileStem.offset && i < af::FileStem.offset + 9;
        if (strengthByte) {
            EXPECT_EQ(saved[i], 7);
        } else if (!stemByte) {
            EXPECT_EQ(saved[i], b[i]) << "byte " << i;
        }
    }
    // The stem becomes "beta" padded with NULs to 9 bytes, in place of "stem".
    EXPECT_EQ(saved.substr(af::FileStem.offset, 9), std::string("beta\0\0\0\0\0", 9));
}

TEST_F(CliTest, OneRefusedValueWritesNoFileAndNamesLineColumnAndValue) {
    struct Case {
        const char* column;
        const char* alphaValue;  // what alpha holds, so its cell changes nothing
        const char* bad;
        const char* message;
    };
    // Each alphaValue equals what alpha already holds, so row 2 changes only Medal; the refused
    // value on row 3 must keep that valid change from being written too.
    const Case cases[] = {
        {"Strength", "3", "10", "Strength: '10' is above the limit 9"},
        {"Race", "None", "Goblin",
         "Race: 'Goblin' is not a race; the races are None, Human, Dwarf, Elf, Orc, Gnoll, Demon, "
         "Undead, Dragon"},
        {"Name", "Alpha", "Seventeen chars!!",
         "Name: 'Seventeen chars!!' is longer than the field's 16 characters"},
        {"Cost", "0", "12a", "Cost: '12a' is not a valid integer value"},
        {"Cost", "0", "-1", "Cost: '-1' is below 0"},
        {"Name", "Alpha", "\xD0\x96uk",
         "Name: '\xD0\x96uk' holds a character the army file cannot store"},
        {"Facing", "North", "Up",
         "Facing: 'Up' is not a facing; the facings are North, Northwest, West, Southwest, South, "
         "Southeast, East, Northeast"},
    };
    const std::string a = Bytes(Unit("Alpha", 3));
    const std::string b = Bytes(Unit("Beta", 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.bad);
        // Both files are written again in each case, so one case cannot leave changes for the
        // next.
        WriteFile(dir_ / "alpha.arm", a);
        WriteFile(dir_ / "beta.arm", b);
        // Line 2 changes alpha's Medal validly; line 3 carries the refused value.
        WriteFile(dir_ / "roster.csv", std::string("File,Medal,") + c.column + "\r\n" +
                                           "alpha.arm,50," + c.alphaValue + "\r\n" + "beta.arm,0," +
                                           c.bad + "\r\n");
        const Result r = Arm({"import", P("roster.csv")});
        EXPECT_EQ(r.status, 1);
        // Messages take the form "quorvel-arm: <roster>:<line>: <message>", with the line counted
        // in the CSV text.
        EXPECT_NE(r.err.find("quorvel-arm: " + P("roster.csv") + ":3: " + c.message + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(ReadFile(dir_ / "alpha.arm"), a);
        EXPECT_EQ(ReadFile(dir_ / "beta.arm"), b);
    }
}

// A quoted cell may hold commas, doubled quotes and line breaks, and its UTF-8 text is stored in
// the army file's code page.
TEST_F(CliTest, QuotedCellsAndCodePageCharactersSurvive) {
    WriteFile(dir_ / "unit.arm", Bytes(Unit("Plain", 1)));
    WriteFile(
        dir_ / "roster.csv",
        "File,Name,Description\r\n"
        "unit.arm,\"Ren\xC3\xA9, \xE2\x82\xAC\",\"Says \"\"hi\"\", then\r\nleaves\nfast\"\r\n");
    const Result r = Arm({"import", P("roster.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string saved = ReadFile(dir_ / "unit.arm");
    // The Name field is the first 16 bytes: é is stored as E9 and € as 80, followed by nine NULs.
    EXPECT_EQ(saved.substr(0, 16), std::string("Ren\xE9, \x80\0\0\0\0\0\0\0\0\0", 16));
    // The description starts at byte 16. The cell's CR LF stays CR LF, its lone LF is stored as CR
    // LF, and the text ends in a NUL.
    EXPECT_EQ(saved.substr(16, 29), std::string("Says \"hi\", then\r\nleaves\r\nfast\0", 29));

    ASSERT_EQ(Arm({"export", "-o", P("again.csv"), P("unit.arm")}).status, 0);
    // On the way back out each stored CR LF becomes an LF inside the quoted cell.
    EXPECT_NE(
        ReadFile(dir_ / "again.csv")
            .find(
                "unit.arm,\"Ren\xC3\xA9, \xE2\x82\xAC\",\"Says \"\"hi\"\", then\nleaves\nfast\","),
        std::string::npos);
}

// Only regular files whose extension is .arm in any case are listed; notes.txt, d.arm.bak and the
// folder e.arm are left out, and the rest come in the order A.ARM, b.Arm, c.arm.
TEST_F(CliTest, DirectoryExportListsArmFilesByName) {
    fs::create_directory(dir_ / "units");
    const char* names[] = {"c.arm", "A.ARM", "b.Arm", "notes.txt", "d.arm.bak"};
    for (const char* n : names)
        WriteFile(dir_ / "units" / n, Bytes(Unit(n, 1)));
    fs::create_directory(dir_ / "units/e.arm");
    const Result r = Arm({"export", P("units")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> files;
    // Each CR LF starts a row, and the text up to the next comma is its File cell; after the last
    // CR LF no comma follows, so nothing is added.
    for (std::size_t at = r.out.find("\r\n"); at != std::string::npos;
         at = r.out.find("\r\n", at + 2)) {
        const std::size_t end = r.out.find(',', at);
        if (end != std::string::npos) files.push_back(r.out.substr(at + 2, end - at - 2));
    }
    const std::string u = P("units") + "/";
    EXPECT_EQ(files, (std::vector<std::string>{u + "A.ARM", u + "b.Arm", u + "c.arm"}));
}

TEST_F(CliTest, ShowJsonParsesAndMarksWhatTheEditorCannotShow) {
    WriteFile(dir_ / "odd.arm", Bytes(Odd()));
    WriteFile(dir_ / "plain.arm", Bytes(Unit("Knight", 5)));
    const Result r = Arm({"show", "--json", "--raw", P("odd.arm"), P("plain.arm")});
    ASSERT_EQ(r.status, 0) << r.err;
    // --json must give one valid JSON array, with one object per file in the order the files were
    // named.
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
    // Each StoredOnly value must have the same JSON type as the field's own value.
    for (const auto& [column, value] : odd["StoredOnly"].items()) {
        EXPECT_EQ(value.type(), odd[column].type()) << column;
    }
    // The two Opaque fields come out as strings of 2 and 20 characters.
    EXPECT_EQ(odd["Opaque1"].get<std::string>().size(), 2u);
    EXPECT_EQ(odd["Opaque2"].get<std::string>().size(), 20u);
    EXPECT_EQ(doc[1]["Name"], "Knight");
    EXPECT_EQ(doc[1]["FileStem"], "stem");
    EXPECT_EQ(doc[1]["SoundMarker"], 5);
    // A record the editor could have written has an empty StoredOnly.
    EXPECT_TRUE(doc[1]["StoredOnly"].empty());

    const Result text = Arm({"show", P("odd.arm")});
    // The text form pads the field name to a column and appends a bracketed note after a
    // stored-only value.
    EXPECT_NE(text.out.find("  Strength              12  [stored value; the editor shows \"9\"]\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(
        text.out.find("  Facing                9  [stored value; the editor shows no entry]\n"),
        std::string::npos)
        << text.out;
}

TEST_F(CliTest, SetAppliesTheSameRules) {
    const std::string before = Bytes(Unit("Knight", 5));
    WriteFile(dir_ / "knight.arm", before);
    // A refused set names the file and field and leaves the file untouched.
    Result r = Arm({"set", P("knight.arm"), "Strength=10"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(P("knight.arm") + ": Strength: '10' is above the limit 9"),
              std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / "knight.arm"), before);

    // Field names ignore case ("race"), and values given as display texts are stored in the file's
    // form. "Dark Desert" becomes desertdk, "2a group ACID" the byte 2A, East facing 6 and Fire
    // move sound 10. Sounds=0 clears the 4-byte SoundMarker, which Unit set to 5.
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
    // These values are already stored, although 12 and goblin would be refused as new input, so
    // the file must come back equal to a fresh Odd().
    r = Arm({"set", P("odd.arm"), "Strength=12", "Race=goblin", "Facing=9"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "odd.arm"), Bytes(Odd()));
}

// Usage errors exit 2, failures with a file exit 1, and help exits 0 with its text on standard
// output. Every failure is exactly one line on standard error.
TEST_F(CliTest, UsageErrorsAndHelp) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* inOut;
        const char* inErr;
    };
    const Case cases[] = {
        {{}, 2, "", "no command given"},
        {{"frobnicate"}, 2, "", "unknown command frobnicate"},
        {{"--help"}, 0, "commands:", ""},
        {{"show", "--help"}, 0, "usage: quorvel-arm show", ""},
        {{"export", "--help"}, 0, "usage: quorvel-arm export", ""},
        {{"import", "--help"}, 0, "usage: quorvel-arm import", ""},
        {{"set", "--help"}, 0, "usage: quorvel-arm set", ""},
        {{"show"}, 2, "", "show: no file named"},
        {{"show", "--colour", "x.arm"}, 2, "", "unknown option --colour"},
        {{"export", "-o"}, 2, "", "-o needs a file"},
        {{"set", "x.arm", "Strength"}, 2, "", "'Strength' is not Field=Value"},
        {{"import"}, 2, "", "name one CSV file"},
        {{"show", "/nonexistent/x.arm"}, 1, "", "/nonexistent/x.arm: Invalid filename"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " " + std::to_string(c.args.size()));
        const Result r = Arm(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.out.find(c.inOut), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
        if (c.status != 0) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        }
    }
}

// Each roster has one fault, found while the whole roster is read; a.arm must be untouched every
// time.
TEST_F(CliTest, RosterProblemsAreRefusedBeforeAnyWrite) {
    WriteFile(dir_ / "a.arm", Bytes(Unit("A", 1)));
    struct Case {
        const char* csv;
        const char* message;
    };
    const Case cases[] = {
        {"File,Strenght\r\na.arm,2\r\n",
         ":1: column 'Strenght' is no field of an army record; did you mean Strength?"},
        {"Name\r\nX\r\n", ":1: no File column names the army files"},
        {"File,Name,name\r\na.arm,X,Y\r\n", ":1: column 'name' appears twice"},
        {"File,Strength\r\na.arm,2\r\na.arm,3\r\n", "a.arm: the same file as "},
        {"File,Strength\r\na.arm\r\n",
         ":2: has 1 fields, the header 2: no cell for column 2 ('Strength')"},
        {"File,Strength\r\na.arm,1,\r\n", ":2: has 3 fields, the header 2: column 3 has no header"},
        {"File,Name\r\na.arm,\"open\r\n", ":2: column 2 (Name): a quoted field is not closed"},
        {"File,Name\r\nmissing.arm,X\r\n", "missing.arm: File not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        WriteFile(dir_ / "roster.csv", c.csv);
        const Result r = Arm({"import", P("roster.csv")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Compared against a freshly built unit, so a write by any earlier case would also be
        // caught.
        EXPECT_EQ(ReadFile(dir_ / "a.arm"), Bytes(Unit("A", 1)));
    }
}

// With one file, show starts at its first field; with several, each block opens with the file's
// path, and a blank line comes before each following block.
TEST_F(CliTest, ShowNamesTheFileOnlyAmongSeveral) {
    WriteFile(dir_ / "knight.arm", Bytes(Unit("Knight", 5)));
    WriteFile(dir_ / "wolf.arm", Bytes(Unit("Wolf", 2)));
    const Result one = Arm({"show", P("knight.arm")});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out.substr(0, one.out.find('\n')), "  Name                  Knight");
    EXPECT_EQ(one.out.find(P("knight.arm")), std::string::npos) << one.out;

    const Result two = Arm({"show", P("knight.arm"), P("wolf.arm")});
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(two.out.substr(0, two.out.find('\n')), P("knight.arm"));
    EXPECT_NE(two.out.find("\n\n" + P("wolf.arm") + "\n  Name                  Wolf\n"),
              std::string::npos)
        << two.out;
}

TEST_F(CliTest, CheckListsEachFieldTheEditorCannotShow) {
    fs::create_directory(dir_ / "units");
    WriteFile(dir_ / "units/odd.arm", Bytes(Odd()));
    WriteFile(dir_ / "units/plain.arm", Bytes(Unit("Knight", 5)));

    const Result clean = Arm({"check", P("units/plain.arm")});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out, "");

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

    const Result missing = Arm({"check", P("units/plain.arm"), P("gone.arm")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "quorvel-arm: " + P("gone.arm") + ": File not found\n");
}

// The dry run lists only files that would change, alpha having none. Each change appears as 'old'
// -> 'new' in the record's field order, Name, Description, Strength, Race, not in the roster's
// column order, and a line break is shown as \n.
TEST_F(CliTest, DryRunPrintsTheChangesAndWritesNothing) {
    const std::string alpha = Bytes(Unit("Alpha", 3));
    const std::string beta = Bytes(Unit("Beta", 4));
    WriteFile(dir_ / "alpha.arm", alpha);
    WriteFile(dir_ / "beta.arm", beta);
    WriteFile(dir_ / "roster.csv",
              "File,Name,Strength,Race,Description\r\n"
              "alpha.arm,Alpha,3,None,A unit\r\n"
              "beta.arm,Beta the Bold,7,Dwarf,\"Two\r\nlines\"\r\n");
    // The time proves that --dry-run did not even rewrite beta with its own bytes.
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
    EXPECT_EQ(fs::last_write_time(dir_ / "beta.arm"), before);

    // A refused row: the dry run says so as the import would, and still writes nothing.
    WriteFile(dir_ / "roster.csv", "File,Strength\r\nalpha.arm,5\r\nbeta.arm,10\r\n");
    const Result refused = Arm({"import", "--dry-run", P("roster.csv")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(":3: Strength: '10' is above the limit 9\n"), std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadFile(dir_ / "alpha.arm"), alpha);
}

// "-o -" must give the same bytes as writing to standard output by default, and must not create a
// file named "-".
TEST_F(CliTest, DashIsStandardInputForImportAndStandardOutputForExport) {
    WriteFile(dir_ / "alpha.arm", Bytes(Unit("Alpha", 3)));
    const Result toStdout = Arm({"export", P("alpha.arm")});
    const Result dash = Arm({"export", "-o", "-", P("alpha.arm")});
    ASSERT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, toStdout.out);
    EXPECT_FALSE(fs::exists("-"));
    EXPECT_NE(dash.out.find("\r\n" + P("alpha.arm") + ",Alpha,"), std::string::npos) << dash.out;

    std::string csv = dash.out;
    // Replaces the 7 characters ",Alpha," so only the Name cell changes.
    csv.replace(csv.find(",Alpha,"), 7, ",Sir Alpha,");
    WriteFile(dir_ / "edited.csv", csv);
    // The roster is fed through standard input; its messages then name "standard input" in place
    // of a path.
    const Result r = Arm({"import", "-"}, P("edited.csv"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "alpha.arm").substr(0, 10), std::string("Sir Alpha\0", 10));

    WriteFile(dir_ / "edited.csv", "File,Strength\r\n" + P("alpha.arm") + ",10\r\n");
    const Result refused = Arm({"import", "-"}, P("edited.csv"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("quorvel-arm: standard input:2: Strength: '10'"), std::string::npos)
        << refused.err;
}

// A FIFO or a device must be refused by looking at the file's kind; opening a FIFO for reading
// with no writer would wait forever.
TEST_F(CliTest, RosterThatIsNoRegularFileIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(P("fifo.csv").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder.csv");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"/dev/zero", "is no regular file (a FIFO or a device); name a CSV file or -"},
        {P("fifo.csv"), "is no regular file (a FIFO or a device); name a CSV file or -"},
        {P("folder.csv"), "is a folder, not a CSV file"},
        {P("missing.csv"), "File not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Result r = Arm({"import", c.path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "quorvel-arm: " + c.path + ": " + c.message + "\n");
    }
}

TEST_F(CliTest, FormulaLikeTextsGetOneApostropheAndComeBackAsTheyWere) {
    struct Case {
        army::ArmyField field;
        const char* stored;
        const char* cell;  // as export writes it
    };
    // Cells starting with =, +, -, @, a tab or a CR get one apostrophe, and a leading apostrophe
    // is doubled. A cell holding a CR is also quoted. A lone CR in a description is exported as
    // its symbol, so no apostrophe is needed, and "=" inside the text needs none. Import removes
    // the one apostrophe, so the file comes back byte for byte.
    const Case cases[] = {
        {af::Description, "=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {af::Name, "+1+2", "'+1+2"},
        {af::Name, "-Sword", "'-Sword"},
        {af::Name, "@SUM(A1)", "'@SUM(A1)"},
        {af::Name, "\tTabbed", "'\tTabbed"},
        {af::Name, "\rCR first", "\"'\rCR first\""},
        {af::Description, "\rLone CR", "\xE2\x90\x8DLone CR"},  // shown as the CR symbol
        {af::Name, "'Quoted", "''Quoted"},
        {af::Race, "=1+1", "'=1+1"},
        {af::Name, "Plain=Text", "Plain=Text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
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

    // A cell typed with one apostrophe in a spreadsheet stores the text after it.
    WriteFile(dir_ / "roster.csv", "File,Name,Strength\r\n'unit.arm,'=Sir,'5\r\n");
    const Result r = Arm({"import", P("roster.csv")});
    EXPECT_EQ(r.status, 1) << "an apostrophe makes no number";
    EXPECT_NE(r.err.find("Strength: ''5' is not a valid integer value"), std::string::npos)
        << r.err;
    WriteFile(dir_ / "roster.csv", "File,Name\r\n'unit.arm,'=Sir\r\n");
    ASSERT_EQ(Arm({"import", P("roster.csv")}).status, 0);
    EXPECT_EQ(ReadFile(dir_ / "unit.arm").substr(0, 5), std::string("=Sir\0", 5));
}

TEST_F(CliTest, MessagesEscapeControlCharactersAndShortenLongValues) {
    WriteFile(dir_ / "unit.arm", Bytes(Unit("Unit", 2)));
    // An ESC byte, CR LF, "alert " and 60 x's: 16 characters before the x's.
    const std::string longName = "\x1B[31mRed\r\nalert " + std::string(60, 'x');
    WriteFile(dir_ / "roster.csv", "File,Name\r\nunit.arm,\"" + longName + "\"\r\n");
    const Result r = Arm({"import", P("roster.csv")});
    EXPECT_EQ(r.status, 1);
    // The value is escaped (\e, \r, \n) and cut after 40 of its characters, the 16 before the x's
    // plus 24 x's, with "..." added. A second line counts the problems and says that nothing was
    // written.
    EXPECT_EQ(r.err, "quorvel-arm: " + P("roster.csv") +
                         ":2: Name: '\\e[31mRed\\r\\nalert xxxxxxxxxxxxxxxxxxxxxxxx...' is "
                         "longer than the field's 16 characters\n"
                         "quorvel-arm: " +
                         P("roster.csv") + ": 1 problem; nothing was written\n");

    // A file name holding LF and byte 01 is refused, and the message escapes both.
    const Result named = Arm({"set", P("new\nline\x01.arm"), "Strength=1"});
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find(P("new\\nline\\x01.arm") +
                             ": Invalid filename: the name holds a control character\n"),
              std::string::npos)
        << named.err;
    // Exactly two lines of standard error, so the raw LF of the name did not split a line.
    EXPECT_EQ(std::count(named.err.begin(), named.err.end(), '\n'), 2) << named.err;
}

// A NUL, an LF or a DEL in the File cell refuses the row; the name must not be cut at the NUL to
// the existing unit.arm.
TEST_F(CliTest, FilePathWithControlCharacterIsRefusedNotCut) {
    const std::string unit = Bytes(Unit("Unit", 2));
    WriteFile(dir_ / "unit.arm", unit);
    for (const std::string& cell :
         {std::string("unit.arm\0x", 10), std::string("unit.arm\n"), std::string("unit\x7F.arm")}) {
        SCOPED_TRACE(cell);
        WriteFile(dir_ / "roster.csv", "File,Strength\r\n\"" + cell + "\",5\r\n");
        const Result r = Arm({"import", P("roster.csv")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(":2: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(": Invalid filename: the name holds a control character\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(ReadFile(dir_ / "unit.arm"), unit);
    }
}

// An output name ending in .arm in any case is refused even for a new file. An output that is one
// of the inputs, by its name or through a hard link to it, is refused too. Nothing is written in
// any case, and new.arm is never created.
TEST_F(CliTest, ExportRefusesAnArmFileOrOneOfItsInputsAsOutput) {
    const std::string unit = Bytes(Unit("Unit", 2));
    WriteFile(dir_ / "unit.arm", unit);
    WriteFile(dir_ / "other.ARM", unit);
    WriteFile(dir_ / "unit.csv", unit);  // an army record under another name
    fs::create_hard_link(dir_ / "unit.csv", dir_ / "linked.csv");
    const struct {
        std::string out;
        std::string input;
        std::string message;
    } cases[] = {
        {P("other.ARM"), P("unit.arm"), "is an army file name; name the CSV roster otherwise"},
        {P("new.arm"), P("unit.arm"), "is an army file name; name the CSV roster otherwise"},
        {P("unit.csv"), P("unit.csv"), "is one of the files exported; name another CSV roster"},
        {P("linked.csv"), P("unit.csv"), "is one of the files exported; name another CSV roster"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const Result r = Arm({"export", "-o", c.out, c.input});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "quorvel-arm: " + c.out + ": " + c.message + "\n");
        EXPECT_EQ(ReadFile(dir_ / "unit.arm"), unit);
        EXPECT_EQ(ReadFile(dir_ / "other.ARM"), unit);
        EXPECT_EQ(ReadFile(dir_ / "unit.csv"), unit);
    }
    EXPECT_FALSE(fs::exists(dir_ / "new.arm"));
}

TEST_F(CliTest, RosterInLinkedFolderEditsTheExportedFile) {
    // roster/ is a link to deep/inside/; from there "../units" would be deep/units, a decoy.
    fs::create_directories(dir_ / "deep/inside");
    fs::create_directories(dir_ / "deep/units");
    fs::create_directory(dir_ / "units");
    // The link target is relative to the link's own folder, so roster leads to deep/inside.
    fs::create_directory_symlink("deep/inside", dir_ / "roster");
    const std::string decoy = Bytes(Unit("Decoy", 1));
    WriteFile(dir_ / "deep/units/a.arm", decoy);
    WriteFile(dir_ / "deep/units/b.arm", decoy);
    WriteFile(dir_ / "units/a.arm", Bytes(Unit("Real", 1)));
    WriteFile(dir_ / "units/b.arm", Bytes(Unit("Linked", 1)));
    fs::create_symlink("../units/b.arm", dir_ / "deep/linked.arm");  // a linked file, too

    ASSERT_EQ(
        Arm({"export", "-o", P("roster/r.csv"), P("units/a.arm"), P("deep/linked.arm")}).status, 0);
    std::string csv = ReadFile(dir_ / "roster/r.csv");
    // Paths in the CSV are relative to the folder the roster really lies in, deep/inside, so the
    // real file is ../../units/a.arm. The linked file keeps its link's own path, ../linked.arm.
    EXPECT_NE(csv.find("\r\n../../units/a.arm,Real,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n../linked.arm,Linked,"), std::string::npos) << csv;
    // Both rows hold Medal 0 and Strength 1, so each ",0,1," is rewritten; the position steps past
    // the replacement.
    for (std::size_t at = 0; (at = csv.find(",0,1,", at)) != std::string::npos; at += 5)
        csv.replace(at, 5, ",0,3,");  // Medal 0, Strength 1 -> 3
    WriteFile(dir_ / "roster/r.csv", csv);
    const Result r = Arm({"import", P("roster/r.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "units/a.arm")[af::Strength.offset], 3);
    // The import writes through deep/linked.arm to its target units/b.arm, and the link stays a
    // link.
    EXPECT_EQ(ReadFile(dir_ / "units/b.arm")[af::Strength.offset], 3);
    EXPECT_TRUE(fs::is_symlink(dir_ / "deep/linked.arm"));
    EXPECT_EQ(ReadFile(dir_ / "deep/units/a.arm"), decoy);
    EXPECT_EQ(ReadFile(dir_ / "deep/units/b.arm"), decoy);
}

// Runs export, show and check as an unprivileged user over a folder with four bad entries.
// locked.arm leads into an owner-only folder, loop.arm links to itself, vanished.arm points
// nowhere, and shut.arm leads to a folder.
TEST_F(CliTest, FolderWithBadEntriesGivesOneLineForEach) {
    fs::create_directory(dir_ / "units");
    fs::create_directory(dir_ / "locked");
    WriteFile(dir_ / "locked/x.arm", Bytes(Unit("Locked", 1)));
    // dir_ gets execute permission for others so that nobody can reach units, while locked stays
    // owner-only.
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(dir_ / "units", fs::perms::all);
    WriteFile(dir_ / "units/good.arm", Bytes(Unit("Good", 1)));
    fs::permissions(dir_ / "units/good.arm", fs::perms::all);
    fs::create_symlink("loop.arm", dir_ / "units/loop.arm");
    fs::create_symlink("gone.arm", dir_ / "units/vanished.arm");
    fs::create_symlink("../locked/x.arm", dir_ / "units/locked.arm");
    fs::create_symlink("../locked", dir_ / "units/shut.arm");  // a folder, so not listed
    // setpriv runs the program as nobody with the group nogroup and no extra groups, so the
    // owner-only folder cannot be entered.
    const std::vector<std::string> asNobody{"setpriv", "--reuid=nobody", "--regid=nogroup",
                                            "--clear-groups", QUORVEL_ARM};
    for (const std::string command : {"export", "show", "check"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> argv = asNobody;
        argv.push_back(command);
        argv.push_back(P("units"));
        const Result r = RunProgram(argv, dir_ / "scratch");
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string u = "quorvel-arm: " + P("units") + "/";
        EXPECT_NE(r.err.find(u + "locked.arm: File access denied\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(u + "loop.arm: I/O error 40\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(u + "vanished.arm: File not found\n"), std::string::npos) << r.err;
        // Exactly three lines: shut.arm resolves to a folder, which is skipped without a message,
        // and good.arm reads without error.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
    }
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
        // Row 700 carries the one refused value, 10.
        const bool bad = i == 700;
        if (bad) badLine = line;
        csv += padding + name + "," + (bad ? "10" : "1") + "," +
               (i % 2 ? "\"A\r\nunit\"" : "A unit") + "\r\n";
        // Odd rows hold a quoted CR LF and take two lines, so the line number grows by 1 or 2 per
        // row.
        line += 1 + i % 2;
    }
    // Over 1 MiB in all, about 2000 bytes for each of 800 rows.
    ASSERT_GT(csv.size(), 1u << 20);
    WriteFile(dir_ / "roster.csv", csv);
    const Result r = Arm({"import", P("roster.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvel-arm: " + P("roster.csv") + ":" + std::to_string(badLine) +
                         ": Strength: '10' is above the limit 9\nquorvel-arm: " + P("roster.csv") +
                         ": 1 problem; nothing was written\n");
}

// Starts a program without waiting for it; its output is discarded.
pid_t Start(std::vector<std::string> argv) {
    std::vector<char*> cargv;
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the child; a child killed by a signal gives -1.
int ExitStatus(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A roster that sets Strength in every one of the files.
std::string StrengthRoster(const std::vector<std::string>& cells, int strength) {
    // One row per cell, each setting the same Strength.
    std::string csv = "File,Strength\r\n";
    for (const std::string& cell : cells)
        csv += cell + "," + std::to_string(strength) + "\r\n";
    return csv;
}

// Import writes only files whose name ends in .arm and whose size is exactly 252 bytes.
// outward.arm is refused because its target, notes.txt, is no army file. Relative cells resolve
// against the roster's folder, mod.
TEST_F(CliTest, OnlyArmyFilesOfTheirOwnSizeAreWritten) {
    fs::create_directory(dir_ / "mod");
    const std::string notes = std::string(300, 'n');
    WriteFile(dir_ / "notes.txt", notes);
    // 252 record bytes plus 48, giving the 300 of the message.
    WriteFile(dir_ / "mod/big.arm", Bytes(Unit("Big", 1)) + std::string(48, 'x'));
    fs::create_symlink("../notes.txt", dir_ / "mod/outward.arm");
    const std::string notArmy =
        "not an army file (its name does not end in .arm); use the window for such a file";
    const struct {
        std::string cell;
        std::string message;
    } cases[] = {
        {"../notes.txt", notArmy},
        {P("notes.txt"), notArmy},
        {"outward.arm", notArmy},
        {"big.arm",
         "is 300 bytes, not 252: writing it would cut its last 48 bytes; use the window for such "
         "a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        WriteFile(dir_ / "mod/roster.csv", StrengthRoster({c.cell}, 5));
        const Result r = Arm({"import", P("mod/roster.csv")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(":2: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(": " + c.message + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir_ / "notes.txt"), notes);
        EXPECT_EQ(ReadFile(dir_ / "mod/big.arm").size(), 300u);
    }
    // set refuses the long file the same way.
    const Result set = Arm({"set", P("mod/big.arm"), "Strength=5"});
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("writing it would cut its last 48 bytes"), std::string::npos) << set.err;
    EXPECT_EQ(ReadFile(dir_ / "mod/big.arm").substr(0, 252), Bytes(Unit("Big", 1)));
    // Reading still takes the first 252 bytes.
    EXPECT_EQ(Arm({"show", P("mod/big.arm")}).status, 0);
}

// A file named just ".arm" is no army file to set, import or export alike.
TEST_F(CliTest, FileNamedOnlyTheExtensionIsNoArmyFile) {
    // An army file must have a name before .arm: set refuses ext/.arm, and a folder export skips
    // it yet still exits 0 for a.arm.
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

TEST_F(CliTest, OneFileNamedTwiceIsRefusedHoweverItIsNamed) {
    const std::string unit = Bytes(Unit("Unit", 1));
    WriteFile(dir_ / "a.arm", unit);
    fs::create_directory(dir_ / "sub");
    fs::create_symlink("a.arm", dir_ / "link.arm");
    fs::create_directory_symlink(".", dir_ / "here");
    fs::create_hard_link(dir_ / "a.arm", dir_ / "hard.arm");
    // Each second name reaches a.arm again: directly, through .., through a file link, through a
    // folder link and through a hard link. Row 3 must be refused every time, and row 2's change
    // must not be written either.
    for (const char* second : {"a.arm", "sub/../a.arm", "link.arm", "here/a.arm", "hard.arm"}) {
        SCOPED_TRACE(second);
        WriteFile(dir_ / "roster.csv",
                  "File,Strength,Medal\r\na.arm,5,0\r\n" + std::string(second) + ",1,50\r\n");
        const Result r = Arm({"import", P("roster.csv")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(P("roster.csv") + ":3: "), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir_ / "a.arm"), unit);
    }
}

// Two sets on different fields of one file run at once, 40 times over. If either overwrote the
// other's change, the file would miss Strength 7 or Medal 50.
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
        // Counts files missing either change.
        lost += saved[af::Strength.offset] != 7 || saved[af::Medal.offset] != 50;
    }
    EXPECT_EQ(lost, 0);
}

TEST_F(CliTest, ImmutableFileAmongFiveLeavesAllFiveUnchanged) {
    std::vector<std::string> cells;
    for (int i = 0; i < 5; ++i) {
        cells.push_back("u" + std::to_string(i) + ".arm");
        WriteFile(dir_ / cells.back(), Bytes(Unit("Unit", 1)));
    }
    const std::string locked = P("u3.arm");
    // chattr +i makes the file immutable; the test skips when that is refused.
    if (RunProgram({"chattr", "+i", locked}, dir_ / "scratch").status != 0) {
        GTEST_SKIP() << "chattr +i is refused on " << dir_ << "'s file system";
    }
    WriteFile(dir_ / "roster.csv", StrengthRoster(cells, 5));
    const Result r = Arm({"import", P("roster.csv")});
    // The flag is cleared before any assertion, so an early return cannot leave TearDown with a
    // file it cannot remove.
    RunProgram({"chattr", "-i", locked}, dir_ / "scratch");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    // One line: a single failure must abort the whole import, with no message for each file.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    for (const std::string& cell : cells) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(ReadFile(dir_ / cell), Bytes(Unit("Unit", 1)));
        // No temporary ".<name>.quorvel-new" may be left beside any file.
        EXPECT_FALSE(fs::exists(dir_ / ("." + cell + ".quorvel-new")));
    }
}

TEST_F(CliTest, KillDuringALargeImportLeavesEveryFileOldOrNew) {
    // On tmpfs, where syncing costs nothing, so that 5,000 files take a second, not a minute.
    char pattern[] = "/dev/shm/quorvel-arm-kill-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    // Removes the tmpfs folder on every exit from the test, including an ASSERT's early return.
    struct Remove {
        fs::path dir;
        ~Remove() { fs::remove_all(dir); }
    } remove{dir};
    constexpr int kFiles = 5000;
    const std::string old = Bytes(Unit("Unit", 1));
    std::vector<std::string> cells;
    for (int i = 0; i < kFiles; ++i) {
        cells.push_back("u" + std::to_string(10000 + i) + ".arm");
        WriteFile(dir / cells.back(), old);
    }
    WriteFile(dir / "roster.csv", StrengthRoster(cells, 5));
    // Counts the temporary files, which end in .quorvel-new.
    const auto tempCount = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            n += entry.path().filename().string().ends_with(".quorvel-new");
        return n;
    };
    const fs::path first = dir / cells.front();
    // The first file's inode changes once a rename has replaced it; a failed stat gives 0.
    const auto firstInode = [&] {
        struct stat st {};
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
        // Polls without sleeping; if the import finishes before the moment arrives, waitpid
        // returns its pid and the test fails.
        while (!reached()) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the import ended before the kill";
        }
        ::kill(pid, SIGKILL);
        // SIGKILL leaves no exit status, so ExitStatus gives -1.
        EXPECT_EQ(ExitStatus(pid), -1);
        EXPECT_LE(tempCount(), kFiles);
        for (const std::string& cell : cells)
            afterKill.push_back(ReadFile(dir / cell));
    }
    // The next import completes the rest and replaces every temporary file left.
    const Result r = Arm({"import", (dir / "roster.csv").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The last import must finish every file and remove all temporary files left by the kills.
    EXPECT_EQ(tempCount(), 0);
    int neither = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string now = ReadFile(dir / cells[i]);
        EXPECT_EQ(now[af::Strength.offset], 5);
        for (std::size_t k = 0; k < 2; ++k) {
            const std::string& seen = afterKill[k * cells.size() + i];
            // A file seen after a kill must hold either the old bytes or the final ones; anything
            // else is counted.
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
    // Export appends the Fingerprint column last.
    EXPECT_NE(csv.find(",Fingerprint\r\n"), std::string::npos);
    for (std::size_t at = 0; (at = csv.find(",0,1,", at)) != std::string::npos; at += 5)
        csv.replace(at, 5, ",0,3,");  // Medal 0, Strength 1 -> 3 in both rows
    WriteFile(dir_ / "roster.csv", csv);
    // Changing b after the export must make its row refused, and row 2's change to a must not be
    // written either.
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
    // Cuts each line at its last comma before the CR LF, dropping the Fingerprint cell; none of
    // these cells holds a comma.
    for (std::size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2)
        dropped += csv.substr(at, csv.rfind(',', end) - at) + "\r\n";
    WriteFile(dir_ / "roster.csv", dropped);
    const Result applied = Arm({"import", P("roster.csv")});
    ASSERT_EQ(applied.status, 0) << applied.err << dropped;
    // The row's Name, exported before the set, is applied too: what the fingerprint guards.
    EXPECT_EQ(ReadFile(dir_ / "b.arm")[af::Strength.offset], 3);
    // The exported Name "Beta" overwrites "Beta Prime" once the fingerprint no longer checks the
    // row.
    EXPECT_EQ(ReadFile(dir_ / "b.arm").substr(0, 5), std::string("Beta\0", 5));
}

}  // namespace
