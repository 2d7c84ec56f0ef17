// quorvel-arm as a user runs it: the real program, real files in a temporary folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "armytypes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace af = army::ArmyFields;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Slurp(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    return text;
}

// Runs quorvel-arm with the arguments; standard output and error go to files, so that neither
// pipe can fill up and block the program.
Result RunArm(const std::vector<std::string>& args, const fs::path& scratch) {
    std::vector<std::string> argv{QUORVEL_ARM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const std::string outPath = (scratch / "stdout").string();
    const std::string errPath = (scratch / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    Result r;
    if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ) != 0) return r;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const int out = ::open(outPath.c_str(), O_RDONLY);
    const int err = ::open(errPath.c_str(), O_RDONLY);
    r.out = Slurp(out);
    r.err = Slurp(err);
    ::close(out);
    ::close(err);
    return r;
}

std::string Bytes(const army::TArmyRecord& rec) {
    const auto b = army::RecordBytes(rec);
    return std::string(b.begin(), b.end());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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
        army::RecordBytes(rec)[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    army::StrToField(rec, af::Name, "Caf\xE9 \x80\x81");
    army::StrToField(rec, af::Description, "a,\"b\"\r\nc\rd\ne\xA0");
    army::FieldBytes(rec, af::Description)[40] = 'x';  // after the terminator
    army::StrToField(rec, af::Race, "goblin");
    army::StrToField(rec, af::SecondRace, "");
    army::StrToField(rec, af::CombatTerrain, "MNTNS");
    army::FieldBytes(rec, af::CombatTerrain)[7] = 'q';
    army::PutNumber(rec, af::Strength, 12);
    army::PutNumber(rec, af::Cost, 20000);
    army::PutNumber(rec, af::SpecialCode, 7);
    army::PutNumber(rec, af::Facing, 9);
    army::PutNumber(rec, af::MoveSound, 0);
    return rec;
}

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorvel-arm-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directory(dir_ / "scratch");
    }
    void TearDown() override { fs::remove_all(dir_); }
    Result Arm(const std::vector<std::string>& args) { return RunArm(args, dir_ / "scratch"); }
    std::string P(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(CliTest, ExportThenImportWithoutEditLeavesEveryFileByteForByte) {
    fs::create_directory(dir_ / "units");
    const std::string odd = Bytes(Odd());
    const std::string plain = Bytes(Unit("Knight", 5));
    WriteFile(dir_ / "units/odd.arm", odd);
    WriteFile(dir_ / "units/plain.arm", plain);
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
              "SpecialCode,SpecialValue,Sign,MoveSound,Facing,Sounds");
}

TEST_F(CliTest, ChangedStrengthChangesOnlyStrengthAndTheDerivedFieldsOfThatFile) {
    const std::string a = Bytes(Unit("Alpha", 3));
    const std::string b = Bytes(Unit("Beta", 4));
    WriteFile(dir_ / "alpha.arm", a);
    WriteFile(dir_ / "beta.arm", b);
    ASSERT_EQ(Arm({"export", "-o", P("roster.csv"), P("alpha.arm"), P("beta.arm")}).status, 0);
    std::string csv = ReadFile(dir_ / "roster.csv");
    const std::size_t row = csv.find("beta.arm");
    const std::size_t strength = csv.find(",4,", row);  // Medal 0, Strength 4
    ASSERT_NE(strength, std::string::npos) << csv;
    csv.replace(strength, 3, ",7,");
    WriteFile(dir_ / "roster.csv", csv);

    const Result r = Arm({"import", P("roster.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "alpha.arm"), a);
    const std::string saved = ReadFile(dir_ / "beta.arm");
    ASSERT_EQ(saved.size(), 252u);
    for (std::size_t i = 0; i < 252; ++i) {
        const bool strengthByte = i == af::Strength.offset;
        const bool stemByte = i >= af::FileStem.offset && i < af::FileStem.offset + 9;
        if (strengthByte) {
            EXPECT_EQ(saved[i], 7);
        } else if (!stemByte) {
            EXPECT_EQ(saved[i], b[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(saved.substr(af::FileStem.offset, 9), std::string("beta\0\0\0\0\0", 9));
}

TEST_F(CliTest, OneRefusedValueWritesNoFileAndNamesLineColumnAndValue) {
    struct Case {
        const char* column;
        const char* alphaValue;  // what alpha holds, so its cell changes nothing
        const char* bad;
        const char* message;
    };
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
        WriteFile(dir_ / "alpha.arm", a);
        WriteFile(dir_ / "beta.arm", b);
        // Line 2 changes alpha's Medal validly; line 3 carries the refused value.
        WriteFile(dir_ / "roster.csv", std::string("File,Medal,") + c.column + "\r\n" +
                                           "alpha.arm,50," + c.alphaValue + "\r\n" + "beta.arm,0," +
                                           c.bad + "\r\n");
        const Result r = Arm({"import", P("roster.csv")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("quorvel-arm: " + P("roster.csv") + ":3: " + c.message + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(ReadFile(dir_ / "alpha.arm"), a);
        EXPECT_EQ(ReadFile(dir_ / "beta.arm"), b);
    }
}

TEST_F(CliTest, QuotedCellsAndCodePageCharactersSurvive) {
    WriteFile(dir_ / "unit.arm", Bytes(Unit("Plain", 1)));
    WriteFile(
        dir_ / "roster.csv",
        "File,Name,Description\r\n"
        "unit.arm,\"Ren\xC3\xA9, \xE2\x82\xAC\",\"Says \"\"hi\"\", then\r\nleaves\nfast\"\r\n");
    const Result r = Arm({"import", P("roster.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string saved = ReadFile(dir_ / "unit.arm");
    EXPECT_EQ(saved.substr(0, 16), std::string("Ren\xE9, \x80\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(saved.substr(16, 29), std::string("Says \"hi\", then\r\nleaves\r\nfast\0", 29));

    ASSERT_EQ(Arm({"export", "-o", P("again.csv"), P("unit.arm")}).status, 0);
    EXPECT_NE(
        ReadFile(dir_ / "again.csv")
            .find(
                "unit.arm,\"Ren\xC3\xA9, \xE2\x82\xAC\",\"Says \"\"hi\"\", then\nleaves\nfast\","),
        std::string::npos);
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

TEST_F(CliTest, ShowJsonParsesAndMarksWhatTheEditorCannotShow) {
    WriteFile(dir_ / "odd.arm", Bytes(Odd()));
    WriteFile(dir_ / "plain.arm", Bytes(Unit("Knight", 5)));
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
    for (const auto& [column, value] : odd["StoredOnly"].items()) {
        EXPECT_EQ(value.type(), odd[column].type()) << column;
    }
    EXPECT_EQ(odd["Opaque1"].get<std::string>().size(), 2u);
    EXPECT_EQ(odd["Opaque2"].get<std::string>().size(), 20u);
    EXPECT_EQ(doc[1]["Name"], "Knight");
    EXPECT_EQ(doc[1]["FileStem"], "stem");
    EXPECT_EQ(doc[1]["SoundMarker"], 5);
    EXPECT_TRUE(doc[1]["StoredOnly"].empty());

    const Result text = Arm({"show", P("odd.arm")});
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
        {"File,Strength\r\na.arm,2\r\na.arm,3\r\n", ":3: '"},
        {"File,Strength\r\na.arm\r\n",
         ":2: has 1 fields, the header 2: no cell for column 2 ('Strength')"},
        {"File,Strength\r\na.arm,1,\r\n", ":2: has 3 fields, the header 2: column 3 has no header"},
        {"File,Name\r\na.arm,\"open\r\n",
         ":2: line 2: column 2 (Name): a quoted field is not closed"},
        {"File,Name\r\nmissing.arm,X\r\n", "missing.arm: File not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        WriteFile(dir_ / "roster.csv", c.csv);
        const Result r = Arm({"import", P("roster.csv")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir_ / "a.arm"), Bytes(Unit("A", 1)));
    }
}

}  // namespace
