// The army library's file promises as both systems keep them: the same source runs on Linux and
// on Windows (under Wine in the cross build), with only the library's own interfaces and
// std::filesystem for the fixtures. Saves through the window's safe save and through a
// transaction (locks held and entries verified), a change by another writer after the read, a
// temporary file left behind by a killed writer, and a table of files to read.
//
// A save either replaces the file by a temporary file renamed over it or, where a replacement
// could not keep the file's identity, writes it in place. Which one a system takes is a
// property of its file system: Linux always replaces here; Windows replaces where the volume
// renames with POSIX semantics (NTFS on Windows 10 1607 and later) and writes in place
// elsewhere, Wine among them (it has no such rename). Each test says what both ways must keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "armyfile.h"
#include "armyfilename.h"
#include "errors.h"
#include "outcome.h"
#include "platform.h"
#include "record.h"
#include "transaction.h"
#include "utf8files.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace army {
namespace {

namespace fs = std::filesystem;

// ---- Bytes ---------------------------------------------------------------------------------

// `size` bytes of a pattern in which two seeds differ at every position and no byte is zero,
// so that the record's uninterpreted bytes hold something to keep.
std::string PatternBytes(unsigned seed, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(((i * 31 + seed) % 255) + 1);
    return bytes;
}

TArmyRecord RecordOf(const std::string& bytes) {
    TArmyRecord rec;
    std::copy_n(bytes.begin(), kArmyRecordSize, RecordBytes(rec).begin());
    return rec;
}

std::string BytesOf(const TArmyRecord& rec) {
    const auto bytes = RecordBytes(rec);
    return std::string(bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> SpanOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr unsigned kOldSeed = 1;
constexpr unsigned kOtherSeed = 7;  // what another writer puts in a file

// ---- Outcomes ------------------------------------------------------------------------------

// A failed commit as its caller sees it: the failed file's name, the message, and the files
// replaced (+) and not replaced (-).
std::string CommitOutcome(ArmyTransaction& t) {
    try {
        t.Commit();
        return "ok";
    } catch (const TransactionError& e) {
        std::string text = fs::path(e.path()).filename().string() + ": " + e.what();
        for (const std::string& p : e.replaced())
            text += " +" + fs::path(p).filename().string();
        for (const std::string& p : e.notReplaced())
            text += " -" + fs::path(p).filename().string();
        return text;
    }
}

// ---- Files ---------------------------------------------------------------------------------

using utf8files::PathOf;
using utf8files::TextOf;
using utf8files::WriteFile;

std::string ReadFile(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The write permissions a file has: on Windows its read-only attribute, on Linux its mode.
fs::perms PermsOf(const std::string& path) {
    return fs::status(PathOf(path)).permissions();
}

void MakeReadOnly(const std::string& path) {
    fs::permissions(PathOf(path),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// The file the path names now, by its identity.
platform::FileId IdOf(const std::string& path) {
    const std::optional<platform::FileStatus> status = platform::StatusOf(path);
    if (!status) throw std::runtime_error("no status of " + path);
    return status->id;
}

#ifndef _WIN32
// Whether Linux lets this process write a file that is read-only (it lets root), found out on
// a file of its own in `dir`. (On Windows the program refuses such a file whatever the system
// lets it do.)
bool WritesReadOnlyFiles(const std::string& dir) {
    const std::string probe = dir + "/read-only probe";
    WriteFile(probe, "x");
    MakeReadOnly(probe);
    const bool writes = static_cast<bool>(std::ofstream(PathOf(probe), std::ios::app));
    fs::permissions(PathOf(probe), fs::perms::owner_write, fs::perm_options::add);
    fs::remove(PathOf(probe));
    return writes;
}
#endif

// Whether a save here replaces a file by a temporary file renamed over it (else it writes in
// place). Linux: always. Windows: where the volume renames with POSIX semantics, which Wine's
// volumes do not.
bool SavesReplaceFiles([[maybe_unused]] const std::string& dir) {
#ifdef _WIN32
    const std::wstring root = fs::absolute(PathOf(dir)).root_path().wstring();
    DWORD flags = 0;
    if (!::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        return false;
    constexpr DWORD kSupportsPosixRename = 0x00000400;
    return (flags & kSupportsPosixRename) != 0;
#else
    return true;
#endif
}

// ---- Fixture -------------------------------------------------------------------------------

// Every test gets a fresh folder in the system's temporary folder, removed afterwards. Paths
// given to the library are written with '/', which both systems take.
class PortableFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        const fs::path dir = fs::temp_directory_path() /
                             ("portablefile-" + std::to_string(platform::ProcessId()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        dir_ = TextOf(dir);
    }

    void TearDown() override {
        if (dir_.empty()) return;
        std::error_code ec;
        // A read-only file would keep Windows from removing it.
        for (const auto& entry : fs::recursive_directory_iterator(PathOf(dir_), ec))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(PathOf(dir_), ec);
        EXPECT_FALSE(ec) << "removing " << dir_ << ": " << ec.message();
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string MakeDir(const std::string& name) const {
        fs::create_directories(PathOf(Path(name)));
        return Path(name);
    }

    // The names in a folder, sorted: a temporary file left behind shows here.
    static std::vector<std::string> EntriesOf(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(PathOf(dir)))
            names.push_back(TextOf(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

    // `count` army files u0.arm ... in `dir`, each with its own old pattern.
    static std::vector<std::string> MakeArmyFiles(const std::string& dir, std::size_t count) {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < count; ++i) {
            paths.push_back(dir + "/u" + std::to_string(i) + ".arm");
            WriteFile(paths.back(), OldBytesOf(i));
        }
        return paths;
    }
    static std::string OldBytesOf(std::size_t i) {
        return PatternBytes(10 + static_cast<unsigned>(i), kArmyRecordSize);
    }
    static std::string NewBytesOf(std::size_t i) {
        return PatternBytes(100 + static_cast<unsigned>(i), kArmyRecordSize);
    }

    // Reads every file into `t` and stages its new pattern.
    static void ReadAndStageAll(ArmyTransaction& t, const std::vector<std::string>& paths) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            TArmyRecord rec;
            const std::size_t entry = t.Read(paths[i], TargetRule::ArmyFileOnly, rec);
            ASSERT_EQ(BytesOf(rec), OldBytesOf(i));
            t.Stage(entry, RecordOf(NewBytesOf(i)));
        }
    }

    // Of each file: "o" old pattern, "n" new pattern, "x" another writer's, "?" anything else.
    static std::string States(const std::vector<std::string>& paths) {
        std::string states;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string bytes = ReadFile(paths[i]);
            states += bytes == OldBytesOf(i)                               ? 'o'
                      : bytes == NewBytesOf(i)                             ? 'n'
                      : bytes == PatternBytes(kOtherSeed, kArmyRecordSize) ? 'x'
                                                                           : '?';
        }
        return states;
    }

    std::string dir_;
};

// Removes the platform layer's hook when a test ends, however it ends.
struct HookScope {
    explicit HookScope(platform::Hook hook) { platform::SetHook(std::move(hook)); }
    ~HookScope() { platform::SetHook({}); }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
};

// ---- Saves that succeed --------------------------------------------------------------------

enum class Saver { Window, Held, Verified, WholeFile };

// A read, one field changed through the record's interface, and a save: the file holds the old
// bytes with only that field changed (the uninterpreted bytes kept), no temporary file is left,
// and the file keeps its write permissions. A replaced file is exactly the bytes saved; one
// written in place is the same file and keeps what lies beyond the record, and a whole file
// written in place is cut to its new length.
TEST_F(PortableFileTest, SavesKeepTheBytesTheyDoNotChangeAndTheFilesPermissions) {
    struct Case {
        const char* name;
        Saver saver;
        std::size_t oldSize;
    };
    const Case cases[] = {
        {"window save", Saver::Window, kArmyRecordSize},
        {"window save of a longer file", Saver::Window, 300},
        {"transaction holding its lock", Saver::Held, kArmyRecordSize},
        {"transaction verifying its entry", Saver::Verified, kArmyRecordSize},
        {"whole file of any bytes, longer before", Saver::WholeFile, 600},
    };
    const bool replaces = SavesReplaceFiles(dir_);
    RecordProperty("saves", replaces ? "replace" : "write in place");
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeDir(std::to_string(index++));
        const std::string path = dir + "/unit.arm";
        const std::string old = PatternBytes(kOldSeed, c.oldSize);
        WriteFile(path, old);
        // Permissions a new file would not get: only the owner writes.
        fs::permissions(PathOf(path),
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const fs::perms perms = PermsOf(path);
        const platform::FileId before = IdOf(path);

        TArmyRecord rec;
        std::string want;   // the file's bytes after the save
        std::string saved;  // what the save writes
        if (c.saver == Saver::WholeFile) {
            saved = "File,Name\nunit.arm,Knight\n";
            want = saved;
            EXPECT_EQ(Outcome([&] { WriteFileSafely(path, SpanOf(saved)); }), "ok");
        } else {
            ASSERT_EQ(Outcome([&] { ReadArmyFile(path, rec); }), "ok");
            PutNumber(rec, ArmyFields::Strength, 9);
            saved = BytesOf(rec);
            std::string expected = old.substr(0, kArmyRecordSize);
            expected[ArmyFields::Strength.offset] = '\x09';
            ASSERT_EQ(saved, expected);
            want = saved;
            if (c.saver == Saver::Window) {
                EXPECT_EQ(Outcome([&] { WriteArmyFile(path, rec); }), "ok");
            } else {
                ArmyTransaction t(c.saver == Saver::Held ? 100 : 0);
                TArmyRecord again;
                const std::size_t entry = t.Read(path, TargetRule::ArmyFileOnly, again);
                EXPECT_EQ(BytesOf(again), old);
                t.Stage(entry, rec);
                EXPECT_EQ(CommitOutcome(t), "ok");
            }
        }
        const bool sameFile = IdOf(path) == before;
        EXPECT_EQ(sameFile, !replaces);
        // Written in place, a record leaves the bytes after it; a whole file is cut.
        if (sameFile && c.saver != Saver::WholeFile) want += old.substr(saved.size());
        EXPECT_EQ(ReadFile(path), want);
        EXPECT_EQ(PermsOf(path), perms);
        EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"unit.arm"});
    }
}

// A file no one may write: where the program refuses it (Windows, by its read-only attribute,
// even where Wine lets root open it; Linux for anyone but root), every save is refused before
// anything changed; where root on Linux may write it, the save goes through and the file stays
// read-only.
TEST_F(PortableFileTest, ReadOnlyFileIsRefusedOrSavedAndStaysReadOnly) {
#ifdef _WIN32
    const bool writes = false;
#else
    const bool writes = WritesReadOnlyFiles(dir_);
#endif
    RecordProperty("read-only files", writes ? "written" : "refused");
    for (const Saver saver : {Saver::Window, Saver::Held, Saver::Verified}) {
        const std::string name = saver == Saver::Window ? "window"
                                 : saver == Saver::Held ? "held"
                                                        : "verified";
        SCOPED_TRACE(name);
        const std::string dir = MakeDir(name);
        const std::vector<std::string> paths = MakeArmyFiles(dir, 2);
        MakeReadOnly(paths[1]);
        const fs::perms perms = PermsOf(paths[1]);
        std::string outcome;
        if (saver == Saver::Window) {
            outcome = Outcome([&] { WriteArmyFile(paths[1], RecordOf(NewBytesOf(1))); });
            EXPECT_EQ(outcome, writes ? "ok" : "5 File access denied");
            EXPECT_EQ(ReadFile(paths[1]), writes ? NewBytesOf(1) : OldBytesOf(1));
        } else {
            ArmyTransaction t(saver == Saver::Held ? 100 : 0);
            ReadAndStageAll(t, paths);
            outcome = CommitOutcome(t);
            EXPECT_EQ(outcome, writes ? "ok"
                                      : "u1.arm: File access denied (nothing was written) "
                                        "-u0.arm -u1.arm");
            EXPECT_EQ(States(paths), writes ? "nn" : "oo");
        }
        EXPECT_EQ(PermsOf(paths[1]), perms);
        EXPECT_EQ(EntriesOf(dir), (std::vector<std::string>{"u0.arm", "u1.arm"}));
    }
}

// ---- Another writer ------------------------------------------------------------------------

// Puts another writer's record in the file by a file of its own renamed over it, as a program
// that saves safely does: "ok", or why the system refused the rename (its file then removed).
std::string ReplaceByAnotherWriter(const std::string& path) {
    const std::string temp = path + ".other";
    WriteFile(temp, PatternBytes(kOtherSeed, kArmyRecordSize));
    const std::string outcome = Outcome([&] { platform::Rename(temp, path); });
    if (outcome != "ok") fs::remove(PathOf(temp));
    return outcome;
}

// Writes one byte of the file in place, as a program that writes files directly does.
std::string WriteInPlaceByAnotherWriter(const std::string& path) {
    std::fstream out(PathOf(path), std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(100);
    out.put('!');
    out.close();
    return out ? "ok" : "cannot write in place";
}

// What becomes of another writer's rename over a file the commit has open at that moment (the
// transaction holds it, or has it locked for its check): Linux renames over an open file, and
// so does Windows where the volume renames with POSIX semantics (NTFS); elsewhere, Wine among
// them, the system refuses the rename, so that the other writer's save fails and the commit,
// finding its file unchanged, goes through. Only real Windows on NTFS shows the first way there.
struct OtherWriter {
    std::string outcome;  // of the other writer's change
    bool landed;          // whether it changed the file
};
OtherWriter RenameOverAnOpenFile(const std::string& dir) {
    if (SavesReplaceFiles(dir)) return {"ok", true};
    return {"5 File access denied", false};
}

// A file changed by another program after the transaction read it: the commit refuses, names
// it, writes nothing, and the other program's change stays. A file the transaction holds is
// checked by its name still naming the file it holds; a verified one by its record too.
TEST_F(PortableFileTest, ChangeByAnotherWriterAfterTheReadIsRefusedAndKept) {
    struct Case {
        const char* name;
        std::size_t held;
        std::string (*change)(const std::string&);
        bool openAtChange;  // the transaction has the file open while the other writer acts
    };
    const Case cases[] = {
        {"renamed over, held entry", 100, ReplaceByAnotherWriter, true},
        {"renamed over, verified entry", 0, ReplaceByAnotherWriter, false},
        {"written in place, verified entry", 0, WriteInPlaceByAnotherWriter, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeDir(std::to_string(index++));
        const std::vector<std::string> paths = MakeArmyFiles(dir, 3);
        const OtherWriter other =
            c.openAtChange ? RenameOverAnOpenFile(dir) : OtherWriter{"ok", true};
        ArmyTransaction t(c.held);
        ReadAndStageAll(t, paths);
        EXPECT_EQ(c.change(paths[1]), other.outcome);
        const std::string changed = ReadFile(paths[1]);
        EXPECT_EQ(changed != OldBytesOf(1), other.landed);
        if (other.landed) {
            EXPECT_EQ(CommitOutcome(t),
                      "u1.arm: changed by another program since it was read (nothing was "
                      "written) -u0.arm -u1.arm -u2.arm");
            EXPECT_EQ(ReadFile(paths[0]), OldBytesOf(0));
            EXPECT_EQ(ReadFile(paths[1]), changed);
            EXPECT_EQ(ReadFile(paths[2]), OldBytesOf(2));
        } else {
            EXPECT_EQ(CommitOutcome(t), "ok");
            EXPECT_EQ(States(paths), "nnn");
        }
        EXPECT_EQ(EntriesOf(dir), (std::vector<std::string>{"u0.arm", "u1.arm", "u2.arm"}));
    }
}

// The other program's rename placed at one exact call of the commit, through the platform
// layer's hook: the moment the commit makes the temporary file of one of its files (both
// systems make it; where it cannot keep the file's identity it is removed again and the file
// written in place). Changed before its own check, the file is refused with nothing written;
// changed after it, the commit finds it at the second check, before that file's rename, and
// says which files already hold their new record. Either way the other change stays whole.
TEST_F(PortableFileTest, ChangeByAnotherWriterDuringTheCommitIsFoundAndReported) {
    struct Case {
        const char* name;
        std::size_t held;
        std::size_t at;     // the file whose temporary file's making the change comes at
        bool openAtChange;  // u1 is open in the commit then: held, or locked for its check
        const char* outcome;
        const char* states;
    };
    const Case cases[] = {
        {"before its check, held entries", 100, 0, true,
         "u1.arm: changed by another program since it was read (nothing was written) "
         "-u0.arm -u1.arm -u2.arm",
         "oxo"},
        {"before its check, verified entries", 0, 0, false,
         "u1.arm: changed by another program since it was read (nothing was written) "
         "-u0.arm -u1.arm -u2.arm",
         "oxo"},
        {"after its check, held entries", 100, 1, true,
         "u1.arm: changed by another program since it was read (1 of 3 files were replaced "
         "before this failure) +u0.arm -u1.arm -u2.arm",
         "nxo"},
        {"after its check, verified entries", 0, 1, true,
         "u1.arm: changed by another program since it was read (1 of 3 files were replaced "
         "before this failure) +u0.arm -u1.arm -u2.arm",
         "nxo"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeDir(std::to_string(index++));
        const std::vector<std::string> paths = MakeArmyFiles(dir, 3);
        const std::string temp = TempPathOf(paths[c.at]);
        const OtherWriter other =
            c.openAtChange ? RenameOverAnOpenFile(dir) : OtherWriter{"ok", true};
        std::vector<std::string> changes;
        ArmyTransaction t(c.held);
        ReadAndStageAll(t, paths);
        {
            HookScope hook([&](platform::Call call, const std::string& path) {
                if (call != platform::Call::CreateNew || path != temp || !changes.empty()) return;
                changes.push_back(ReplaceByAnotherWriter(paths[1]));
            });
            EXPECT_EQ(CommitOutcome(t), other.landed ? c.outcome : "ok");
        }
        EXPECT_EQ(changes, std::vector<std::string>{other.outcome});
        EXPECT_EQ(States(paths), other.landed ? c.states : "nnn");
        EXPECT_EQ(EntriesOf(dir), (std::vector<std::string>{"u0.arm", "u1.arm", "u2.arm"}));
    }
}

// ---- What a killed writer leaves -----------------------------------------------------------

// A writer killed in the middle of a save leaves its temporary file (".<name>.quorvel-new",
// half written) and never a damaged target; the next save of that file replaces or removes it
// and succeeds, whoever saves: the window, a transaction, or the save of a file not yet made.
TEST_F(PortableFileTest, TemporaryFileOfAKilledWriterIsClearedByTheNextSave) {
    struct Case {
        const char* name;
        bool exists;
        Saver saver;
    };
    const Case cases[] = {
        {"window save", true, Saver::Window},
        {"transaction", true, Saver::Held},
        {"transaction verifying its entry", true, Saver::Verified},
        {"new file", false, Saver::Window},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeDir(std::to_string(index++));
        const std::string path = dir + "/u0.arm";
        if (c.exists) WriteFile(path, OldBytesOf(0));
        const std::string temp = TempPathOf(path);
        WriteFile(temp, NewBytesOf(0).substr(0, 100));
        ASSERT_EQ(EntriesOf(dir).size(), c.exists ? 2u : 1u);
        if (c.saver == Saver::Window) {
            EXPECT_EQ(Outcome([&] { WriteArmyFile(path, RecordOf(NewBytesOf(0))); }), "ok");
        } else {
            ArmyTransaction t(c.saver == Saver::Held ? 100 : 0);
            ReadAndStageAll(t, {path});
            EXPECT_EQ(CommitOutcome(t), "ok");
        }
        EXPECT_EQ(ReadFile(path), NewBytesOf(0));
        EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"u0.arm"});
    }
}

// ---- Reading -------------------------------------------------------------------------------

enum class Node { File, Folder, Nothing };

struct ReadCase {
    const char* name;   // the row's name in the test's name
    const char* path;   // in the row's own folder, which also holds a regular "a.arm"
    Node node;          // what is made at the path
    std::size_t size;   // of a file made there
    const char* read;   // ReadArmyFile's outcome
    const char* batch;  // a transaction's read of it as a batch tool's target
};

// GoogleTest prints a row by its name, not its bytes.
void PrintTo(const ReadCase& row, std::ostream* os) {
    *os << row.name;
}

const ReadCase kReadCases[] = {
    {"WholeRecord", "unit.arm", Node::File, 252, "ok", "ok"},
    {"LongerFile", "unit.arm", Node::File, 300, "ok",
     "5 is 300 bytes, not 252: writing it would cut its last 48 bytes; use the window for such "
     "a file"},
    {"OneByteShort", "unit.arm", Node::File, 251, "100 Read beyond end of file",
     "5 is 251 bytes, not 252: it holds no whole army record; use the window for such a file"},
    {"EmptyFile", "unit.arm", Node::File, 0, "100 Read beyond end of file",
     "5 is 0 bytes, not 252: it holds no whole army record; use the window for such a file"},
    {"OtherExtension", "unit.txt", Node::File, 252, "ok",
     "5 not an army file (its name does not end in .arm); use the window for such a file"},
    {"OnlyTheExtension", ".arm", Node::File, 252, "ok",
     "5 not an army file (its name is only the extension .arm); use the window for such a "
     "file"},
    {"UpperCaseExtension", "UNIT.ARM", Node::File, 252, "ok", "ok"},
    {"UnicodeName", "Ritter \xc3\xa4\xc3\x9f \xe6\x97\xa5\xe6\x9c\xac.arm", Node::File, 252, "ok",
     "ok"},
    {"MissingFile", "missing.arm", Node::Nothing, 0, "2 File not found", "2 File not found"},
    {"MissingFolder", "missing/unit.arm", Node::Nothing, 0, "3 Invalid filename",
     "3 Invalid filename"},
    {"PathThroughAFile", "a.arm/unit.arm", Node::Nothing, 0, "3 Invalid filename",
     "3 Invalid filename"},
    {"Folder", "folder.arm", Node::Folder, 0, "5 File access denied", "5 File access denied"},
    {"ControlCharacter", "bad\x01name.arm", Node::Nothing, 0,
     "3 Invalid filename: the name holds a control character",
     "3 Invalid filename: the name holds a control character"},
};

class ReadTable : public PortableFileTest, public ::testing::WithParamInterface<ReadCase> {};

// What each read gives, and a failed read leaves the caller's record as it was and the folder
// as it was.
TEST_P(ReadTable, ReadsGiveTheirRecordOrTheirMessage) {
    const ReadCase& c = GetParam();
    const std::string dir = MakeDir("case");
    WriteFile(dir + "/a.arm", PatternBytes(kOldSeed, kArmyRecordSize));
    const std::string path = dir + "/" + c.path;
    const std::string bytes = PatternBytes(kOtherSeed, c.size);
    if (c.node == Node::File) WriteFile(path, bytes);
    if (c.node == Node::Folder) fs::create_directory(PathOf(path));
    const std::vector<std::string> entries = EntriesOf(dir);
    const std::string untouched = PatternBytes(kOldSeed + 2, kArmyRecordSize);

    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "a transaction's read" : "ReadArmyFile");
        TArmyRecord rec = RecordOf(untouched);
        const std::string outcome = Outcome([&] {
            if (!batch) return ReadArmyFile(path, rec);
            ArmyTransaction t;
            t.Read(path, TargetRule::ArmyFileOnly, rec);
        });
        EXPECT_EQ(outcome, batch ? c.batch : c.read);
        EXPECT_EQ(BytesOf(rec), outcome == "ok" ? bytes.substr(0, kArmyRecordSize) : untouched);
        EXPECT_EQ(EntriesOf(dir), entries);
    }
}

INSTANTIATE_TEST_SUITE_P(PortableFileTest, ReadTable, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace army
