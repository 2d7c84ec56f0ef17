#include "transaction.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "armyfile.h"
#include "errors.h"
#include "filetest.h"
#include "platform.h"
#include "record.h"

namespace army {
namespace {

using namespace filetest;

// Each file of a batch holds its own old pattern and is to get its own new one.
unsigned OldSeedOf(std::size_t i) {
    return 10 + static_cast<unsigned>(i);
}
unsigned NewSeedOf(std::size_t i) {
    return 100 + static_cast<unsigned>(i);
}

// "ok", or the failure as the caller sees it: the failed file's name, the reason, whether
// nothing was written, and the files replaced and not replaced.
std::string CommitOutcome(ArmyTransaction& t) {
    try {
        t.Commit();
        return "ok";
    } catch (const TransactionError& e) {
        std::string text = std::filesystem::path(e.path()).filename().string() + ": " + e.what();
        for (const std::string& p : e.replaced())
            text += " +" + std::filesystem::path(p).filename().string();
        for (const std::string& p : e.notReplaced())
            text += " -" + std::filesystem::path(p).filename().string();
        return text;
    }
}

class TransactionTest : public ArmyFileTest {
  protected:
    // `count` army files u0.arm ... in `dir`, each holding its old pattern.
    std::vector<std::string> MakeArmyFiles(const std::string& dir, std::size_t count) {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < count; ++i) {
            paths.push_back(dir + "/u" + std::to_string(i) + ".arm");
            WriteFile(paths.back(), PatternBytes(OldSeedOf(i), kArmyRecordSize));
        }
        return paths;
    }

    // Reads every file into `t` and stages its new pattern.
    static void ReadAndStageAll(ArmyTransaction& t, const std::vector<std::string>& paths) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            TArmyRecord rec;
            const std::size_t entry = t.Read(paths[i], TargetRule::ArmyFileOnly, rec);
            ASSERT_EQ(BytesOf(rec), PatternBytes(OldSeedOf(i), kArmyRecordSize));
            t.Stage(entry, PatternRecord(NewSeedOf(i)));
        }
    }

    // Which of the files hold their old and which their new pattern: "o" or "n" each, "?" for
    // anything else.
    static std::string States(const std::vector<std::string>& paths) {
        std::string states;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string bytes = ReadFile(paths[i]);
            states += bytes == PatternBytes(OldSeedOf(i), kArmyRecordSize)   ? 'o'
                      : bytes == PatternBytes(NewSeedOf(i), kArmyRecordSize) ? 'n'
                                                                             : '?';
        }
        return states;
    }
};

TEST(FingerprintTest, IsFnv1aOfTheRecordAsSixteenHexDigits) {
    TArmyRecord zeros{};
    EXPECT_EQ(Fingerprint(zeros), "2fba1332b14beb55");
    EXPECT_EQ(Fingerprint(PatternRecord(kOldSeed)), "21289b853f1a641d");
}

TEST_F(TransactionTest, CommitWritesEveryStagedFileAndNoOther) {
    const std::vector<std::string> paths = MakeArmyFiles(dir_, 4);
    for (const std::size_t held : {std::size_t{100}, std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE("locks held for " + std::to_string(held) + " entries");
        for (std::size_t i = 0; i < paths.size(); ++i)
            WriteFile(paths[i], PatternBytes(OldSeedOf(i), kArmyRecordSize));
        ArmyTransaction t(held);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            TArmyRecord rec;
            const std::size_t entry = t.Read(paths[i], TargetRule::ArmyFileOnly, rec);
            EXPECT_EQ(entry, i);
            EXPECT_EQ(BytesOf(rec), PatternBytes(OldSeedOf(i), kArmyRecordSize));
            if (i != 2) t.Stage(entry, PatternRecord(NewSeedOf(i)));
        }
        EXPECT_EQ(CommitOutcome(t), "ok");
        EXPECT_EQ(States(paths), "nnon");
        EXPECT_EQ(EntriesOf(dir_),
                  (std::vector<std::string>{"u0.arm", "u1.arm", "u2.arm", "u3.arm"}));
    }
}

// ---- Helpers -------------------------------------------------------------------------------

// Runs a shell command of the set-up (setfacl, chattr ...); a failure fails the test.
void Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status != 0) {
        throw std::runtime_error("'" + command + "' ended with status " + std::to_string(status));
    }
}

// A command's standard output.
std::string ShellOutput(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    Check(pipe != nullptr, "popen " + command);
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr)
        out += buf;
    Check(::pclose(pipe) == 0, command);
    return out;
}

// What a save must keep of a file: its ACL, its user attributes, mode, owner and group.
std::string IdentityOf(const std::string& path) {
    const struct stat st = StatOf(path);
    return ShellOutput("getfacl --absolute-names --omit-header '" + path + "'") +
           ShellOutput("getfattr --absolute-names -d -m '^user\\.' '" + path + "'") + "mode " +
           std::to_string(st.st_mode & 07777) + " owner " + std::to_string(st.st_uid) + ":" +
           std::to_string(st.st_gid);
}

std::string ReadOutcome(ArmyTransaction& t, const std::string& path, TargetRule rule) {
    return Outcome([&] {
        TArmyRecord rec;
        t.Read(path, rule, rec);
    });
}

// A process running `op` at the same time as the test; its exit status is op's result.
pid_t Spawn(const std::function<int()>& op) {
    const pid_t pid = ::fork();
    Check(pid >= 0, "fork");
    if (pid == 0) {
        int status = 2;
        try {
            status = op();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "a spawned process failed: %s\n", e.what());  // for the log
        } catch (...) {
        }
        ::_exit(status);
    }
    return pid;
}

int ExitStatusOf(pid_t pid) {
    int status = 0;
    Check(::waitpid(pid, &status, 0) == pid, "waitpid");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool StillRunning(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

// Adds one to the record's first byte in one read-check-write: 0 written, 3 refused.
int AddOne(const std::string& path, std::size_t heldLocks) {
    ArmyTransaction t(heldLocks);
    TArmyRecord rec;
    const std::size_t entry = t.Read(path, TargetRule::ArmyFileOnly, rec);
    RecordBytes(rec)[0] = static_cast<std::uint8_t>(RecordBytes(rec)[0] + 1);
    t.Stage(entry, rec);
    try {
        t.Commit();
    } catch (const TransactionError&) {
        return 3;
    }
    return 0;
}

// ---- What Read() refuses -------------------------------------------------------------------

TEST_F(TransactionTest, ReadRefusesWhatIsNoArmyFileOrIsNamedTwice) {
    struct Case {
        const char* name;
        std::string path;  // "$" stands for the test's directory, which holds a.arm
        TargetRule rule;
        std::string want;  // "@" stands for the path of a.arm
    };
    const std::string denied = "5 ";
    const std::string window = "; use the window for such a file";
    const std::string twice = "5 the same file as @; name each file once";
    const Case cases[] = {
        {"300-byte army file", "$/long.arm", TargetRule::ArmyFileOnly,
         denied + "is 300 bytes, not 252: writing it would cut its last 48 bytes" + window},
        {"300-byte file for the window", "$/long.arm", TargetRule::AnyFile, "ok"},
        {"100-byte army file", "$/short.arm", TargetRule::ArmyFileOnly,
         denied + "is 100 bytes, not 252: it holds no whole army record" + window},
        {"252-byte text file", "$/notes.txt", TargetRule::ArmyFileOnly,
         denied + "not an army file (its name does not end in .arm)" + window},
        {"link named .arm to a text file", "$/notes.arm", TargetRule::ArmyFileOnly,
         denied + "not an army file (its name does not end in .arm)" + window},
        {"upper-case name", "$/UPPER.ARM", TargetRule::ArmyFileOnly, "ok"},
        {"folder", "$/folder.arm", TargetRule::ArmyFileOnly, "5 File access denied"},
        {"FIFO", "$/fifo.arm", TargetRule::ArmyFileOnly, "5 File access denied"},
        {"missing file", "$/missing.arm", TargetRule::ArmyFileOnly, "2 File not found"},
        {"NUL in the path", std::string("$/a.arm\0.txt", 12), TargetRule::ArmyFileOnly,
         "3 Invalid filename: the name holds a control character"},
        {"line break in the path", "$/a.arm\n", TargetRule::ArmyFileOnly,
         "3 Invalid filename: the name holds a control character"},
        {"escape in the path", "$/\x1b[2Ja.arm", TargetRule::AnyFile,
         "3 Invalid filename: the name holds a control character"},
        {"the same text", "$/a.arm", TargetRule::ArmyFileOnly, twice},
        {"through a folder and back", "$/sub/../a.arm", TargetRule::ArmyFileOnly, twice},
        {"a symbolic link", "$/link.arm", TargetRule::ArmyFileOnly, twice},
        {"a linked folder", "$/linked/a.arm", TargetRule::ArmyFileOnly, twice},
        {"a hard link", "$/hard.arm", TargetRule::ArmyFileOnly, twice},
    };
    const std::string a = Path("a.arm");
    WriteFile(a, PatternBytes(kOldSeed, kArmyRecordSize));
    WriteFile(Path("long.arm"), PatternBytes(kOldSeed, 300));
    WriteFile(Path("short.arm"), PatternBytes(kOldSeed, 100));
    WriteFile(Path("notes.txt"), PatternBytes(kOldSeed, kArmyRecordSize));
    WriteFile(Path("UPPER.ARM"), PatternBytes(kOldSeed, kArmyRecordSize));
    MakeLink("notes.txt", Path("notes.arm"));
    MakeDir(Path("folder.arm"));
    Check(::mkfifo(Path("fifo.arm").c_str(), 0644) == 0, "mkfifo");
    MakeDir(Path("sub"));
    MakeLink("a.arm", Path("link.arm"));
    MakeLink(".", Path("linked"));
    Check(::link(a.c_str(), Path("hard.arm").c_str()) == 0, "link");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.path;
        path.replace(0, 1, dir_);
        std::string want = c.want;
        if (const std::size_t at = want.find('@'); at != std::string::npos) want.replace(at, 1, a);
        ArmyTransaction t;
        TArmyRecord rec;
        t.Stage(t.Read(a, TargetRule::ArmyFileOnly, rec), PatternRecord(kNewSeed));
        EXPECT_EQ(ReadOutcome(t, path, c.rule), want);
        // The refused file is no entry: the commit writes a.arm alone.
        EXPECT_EQ(CommitOutcome(t), "ok");
        EXPECT_EQ(ReadFile(a), PatternBytes(kNewSeed, kArmyRecordSize));
        EXPECT_EQ(ReadFile(Path("long.arm")), PatternBytes(kOldSeed, 300));
        EXPECT_EQ(ReadFile(Path("notes.txt")), PatternBytes(kOldSeed, kArmyRecordSize));
        WriteFile(a, PatternBytes(kOldSeed, kArmyRecordSize));
    }
}

// ---- All or nothing ------------------------------------------------------------------------

TEST_F(TransactionTest, ImmutableFileAmongFiveWritesNone) {
    for (const std::size_t held : {std::size_t{100}, std::size_t{0}}) {
        SCOPED_TRACE("locks held for " + std::to_string(held) + " entries");
        const std::string dir = MakeDir(Path("held" + std::to_string(held)));
        const std::vector<std::string> paths = MakeArmyFiles(dir, 5);
        Shell("chattr +i " + paths[2]);
        ArmyTransaction t(held);
        std::string outcome;
        try {
            ReadAndStageAll(t, paths);
            outcome = CommitOutcome(t);
        } catch (...) {
            Shell("chattr -i " + paths[2]);
            throw;
        }
        Shell("chattr -i " + paths[2]);
        EXPECT_EQ(outcome,
                  "u2.arm: File access denied (nothing was written) -u0.arm -u1.arm -u2.arm "
                  "-u3.arm -u4.arm");
        EXPECT_EQ(States(paths), "ooooo");
        EXPECT_EQ(EntriesOf(dir),
                  (std::vector<std::string>{"u0.arm", "u1.arm", "u2.arm", "u3.arm", "u4.arm"}));
    }
}

TEST_F(TransactionTest, DiskFullMidwayWritesNone) {
    const std::string disk = Path("disk");
    MOUNT_OR_SKIP(MountTmpfs(disk, "size=64k"), "a small disk");
    const std::vector<std::string> paths = MakeArmyFiles(disk, 8);
    // 16 pages: 8 hold the files, 4 the filler, so the fifth temporary file finds none.
    WriteFile(disk + "/filler", std::string(4 * 4096, 'x'));
    ArmyTransaction t;
    ReadAndStageAll(t, paths);
    EXPECT_EQ(CommitOutcome(t),
              "u4.arm: Disk full (nothing was written) -u0.arm -u1.arm -u2.arm -u3.arm -u4.arm "
              "-u5.arm -u6.arm -u7.arm");
    EXPECT_EQ(States(paths), "oooooooo");
    EXPECT_EQ(EntriesOf(disk).size(), 9u);  // the files and the filler, no temporary file
}

TEST_F(TransactionTest, FailedRenameSaysWhichFilesWereReplaced) {
    const std::vector<std::string> paths = MakeArmyFiles(dir_, 4);
    // A file mounted over u2.arm: renaming onto a mount point fails with EBUSY.
    const std::string source = MakeDir(Path("source")) + "/u2.arm";
    WriteFile(source, PatternBytes(OldSeedOf(2), kArmyRecordSize));
    MOUNT_OR_SKIP(
        ::mount(source.c_str(), paths[2].c_str(), nullptr, MS_BIND, nullptr) == 0 ? 0 : errno,
        "a file mounted over another");
    mounts_.push_back(paths[2]);
    ArmyTransaction t;
    ReadAndStageAll(t, paths);
    EXPECT_EQ(CommitOutcome(t),
              "u2.arm: I/O error 16 (2 of 4 files were replaced before this failure) +u0.arm "
              "+u1.arm -u2.arm -u3.arm");
    EXPECT_EQ(States(paths), "nnoo");
    EXPECT_EQ(EntriesOf(dir_),
              (std::vector<std::string>{"source", "u0.arm", "u1.arm", "u2.arm", "u3.arm"}));
}

TEST_F(TransactionTest, TargetChangedSinceItsReadWritesNone) {
    struct Case {
        const char* name;
        std::size_t held;
        std::function<void(const std::string&)> change;
    };
    const Case cases[] = {
        {"replaced by another program's rename", 100,
         [](const std::string& path) {
             WriteFile(path + ".new", PatternBytes(kNewSeed, kArmyRecordSize));
             Check(::rename((path + ".new").c_str(), path.c_str()) == 0, "rename");
         }},
        {"replaced by another program's rename, verified entry", 0,
         [](const std::string& path) {
             WriteFile(path + ".new", PatternBytes(kNewSeed, kArmyRecordSize));
             Check(::rename((path + ".new").c_str(), path.c_str()) == 0, "rename");
         }},
        {"written in place, verified entry", 0,
         [](const std::string& path) {
             const int fd = ::open(path.c_str(), O_WRONLY);
             Check(fd >= 0 && ::pwrite(fd, "!", 1, 100) == 1 && ::close(fd) == 0, "pwrite");
         }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeDir(Path(std::to_string(index++)));
        const std::vector<std::string> paths = MakeArmyFiles(dir, 3);
        ArmyTransaction t(c.held);
        ReadAndStageAll(t, paths);
        c.change(paths[1]);
        const std::string changed = ReadFile(paths[1]);
        EXPECT_EQ(CommitOutcome(t),
                  "u1.arm: changed by another program since it was read (nothing was written) "
                  "-u0.arm -u1.arm -u2.arm");
        EXPECT_EQ(ReadFile(paths[0]), PatternBytes(OldSeedOf(0), kArmyRecordSize));
        EXPECT_EQ(ReadFile(paths[1]), changed);
        EXPECT_EQ(ReadFile(paths[2]), PatternBytes(OldSeedOf(2), kArmyRecordSize));
        EXPECT_EQ(EntriesOf(dir), (std::vector<std::string>{"u0.arm", "u1.arm", "u2.arm"}));
    }
}

TEST_F(TransactionTest, StaleTemporaryFileIsReplacedAndNeverWrittenThrough) {
    struct Case {
        const char* name;
        std::function<void(const std::string& temp, const std::string& victim)> make;
    };
    const Case cases[] = {
        {"half-written file",
         [](const std::string& temp, const std::string&) { WriteFile(temp, "half a rec"); }},
        {"symbolic link to another file",
         [](const std::string& temp, const std::string& victim) { MakeLink(victim, temp); }},
        {"hard link to another file",
         [](const std::string& temp, const std::string& victim) {
             Check(::link(victim.c_str(), temp.c_str()) == 0, "link");
         }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeDir(Path(std::to_string(index++)));
        const std::vector<std::string> paths = MakeArmyFiles(dir, 1);
        const std::string victim = dir + "/victim";
        WriteFile(victim, "keep me");
        c.make(dir + "/.u0.arm.quorvel-new", victim);
        for (const bool window : {false, true}) {
            SCOPED_TRACE(window ? "the window's save" : "a transaction");
            if (window) {
                c.make(dir + "/.u0.arm.quorvel-new", victim);
                EXPECT_EQ(WriteOutcome(paths[0], PatternRecord(NewSeedOf(0))), "ok");
            } else {
                ArmyTransaction t;
                ReadAndStageAll(t, paths);
                EXPECT_EQ(CommitOutcome(t), "ok");
            }
            EXPECT_EQ(States(paths), "n");
            EXPECT_EQ(ReadFile(victim), "keep me");
            EXPECT_EQ(EntriesOf(dir), (std::vector<std::string>{"u0.arm", "victim"}));
            WriteFile(paths[0], PatternBytes(OldSeedOf(0), kArmyRecordSize));
        }
    }
}

// ---- Locks ---------------------------------------------------------------------------------

// Also where the batch is larger than the locks it may hold: the window waits for the batch's
// folder lock then.
TEST_F(TransactionTest, WindowSaveWaitsForTheBatchThatHoldsTheFile) {
    for (const std::size_t held : {std::size_t{100}, std::size_t{0}}) {
        SCOPED_TRACE("locks held for " + std::to_string(held) + " entries");
        const std::string dir = MakeDir(Path("held" + std::to_string(held)));
        const std::vector<std::string> paths = MakeArmyFiles(dir, 1);
        // The window starts before the batch locks anything (a child would share the locks it
        // inherited), and saves once the batch has read the file.
        int go[2];
        Check(::pipe(go) == 0, "pipe");
        const pid_t window = Spawn([&] {
            char c = 0;
            if (::read(go[0], &c, 1) != 1) return 2;
            WriteArmyFile(paths[0], PatternRecord(kNewSeed));
            return 0;
        });
        ArmyTransaction t(held);
        TArmyRecord rec;
        const std::size_t entry = t.Read(paths[0], TargetRule::ArmyFileOnly, rec);
        Check(::write(go[1], "!", 1) == 1, "write");
        ::close(go[0]);
        ::close(go[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(StillRunning(window));
        EXPECT_EQ(States(paths), "o");
        t.Stage(entry, PatternRecord(NewSeedOf(0)));
        EXPECT_EQ(CommitOutcome(t), "ok");
        EXPECT_EQ(ExitStatusOf(window), 0);
        // The window's save came second, onto the file the batch had just replaced.
        EXPECT_EQ(ReadFile(paths[0]), PatternBytes(kNewSeed, kArmyRecordSize));
        EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"u0.arm"});
    }
}

TEST_F(TransactionTest, ConcurrentReadModifyWritesLoseNoUpdate) {
    constexpr int kPairs = 40;
    for (const std::size_t held : {std::size_t{100}, std::size_t{0}}) {
        SCOPED_TRACE("locks held for " + std::to_string(held) + " entries");
        const std::string dir = MakeDir(Path("held" + std::to_string(held)));
        const std::string path = dir + "/unit.arm";
        WriteFile(path, std::string(kArmyRecordSize, '\0'));
        int written = 0;
        int refused = 0;
        for (int pair = 0; pair < kPairs; ++pair) {
            const pid_t a = Spawn([&] { return AddOne(path, held); });
            const pid_t b = Spawn([&] { return AddOne(path, held); });
            for (const pid_t pid : {a, b}) {
                const int status = ExitStatusOf(pid);
                written += status == 0;
                refused += status == 3;
            }
        }
        EXPECT_EQ(written + refused, 2 * kPairs);
        // Held locks serialise every pair, and so does the folder's lock of a batch larger than
        // the locks it may hold: none is refused, none lost.
        EXPECT_EQ(written, 2 * kPairs);
        EXPECT_EQ(static_cast<unsigned char>(ReadFile(path)[0]), written);
        EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"unit.arm"});
    }
}

TEST_F(TransactionTest, LocksBeyondTheBoundAreNotHeldBetweenReadAndCommit) {
    const std::vector<std::string> paths = MakeArmyFiles(dir_, 4);
    ArmyTransaction t(2);
    ReadAndStageAll(t, paths);
    // Another process finds the first two locked and the other two free.
    const pid_t probe = Spawn([&] {
        int locked = 0;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const int fd = ::open(paths[i].c_str(), O_RDONLY);
            if (fd < 0) return 2;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) locked |= 1 << i;
            ::close(fd);
        }
        return locked;
    });
    EXPECT_EQ(ExitStatusOf(probe), 0b0011);
    EXPECT_EQ(CommitOutcome(t), "ok");
    EXPECT_EQ(States(paths), "nnnn");
}

// Also where the process inherited many open files from its parent: they are counted.
TEST_F(TransactionTest, ManyMoreFilesThanTheProcessMayOpen) {
    const std::string disk = Path("disk");
    MOUNT_OR_SKIP(MountTmpfs(disk, "size=16m,nr_inodes=4096"), "a disk for many files");
    const std::vector<std::string> paths = MakeArmyFiles(disk, 1500);
    struct Case {
        rlim_t limit;
        int inherited;
    };
    for (const Case c : {Case{64, 0}, Case{512, 300}}) {
        SCOPED_TRACE(std::to_string(c.inherited) + " files open of " + std::to_string(c.limit));
        const pid_t child = Spawn([&] {
            const rlimit limit{c.limit, c.limit};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
            for (int i = 0; i < c.inherited; ++i) {
                if (::open("/dev/null", O_RDONLY) < 0) return 2;
            }
            ArmyTransaction t;
            if (t.heldLocks() == 0 || t.heldLocks() + static_cast<std::size_t>(c.inherited) >
                                          static_cast<std::size_t>(c.limit)) {
                return 4;
            }
            ReadAndStageAll(t, paths);
            return CommitOutcome(t) == "ok" ? 0 : 3;
        });
        EXPECT_EQ(ExitStatusOf(child), 0);
        EXPECT_EQ(States(paths), std::string(paths.size(), 'n'));
        EXPECT_EQ(EntriesOf(disk).size(), paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i)
            WriteFile(paths[i], PatternBytes(OldSeedOf(i), kArmyRecordSize));
    }
}

// Batches that name the same files in different orders lock them in one order, so none waits
// for another in a circle: all of them land, each on top of the one before. A batch caught in a
// circle would wait out its lock patience and fail, so that every batch landing is the proof;
// how long they took is the machine's, not the code's.
void BatchesNamingFilesInOtherOrdersAllLand(
    const std::function<std::string(const std::string&)>& path) {
    constexpr int kBatches = 80;
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        paths.push_back(path("f" + std::to_string(i) + ".arm"));
        WriteFile(paths.back(), std::string(kArmyRecordSize, '\0'));
    }
    std::vector<pid_t> batches;
    for (int b = 0; b < kBatches; ++b) {
        batches.push_back(Spawn([&, b] {
            std::vector<std::string> order = paths;
            std::rotate(order.begin(), order.begin() + b % 6, order.end());
            if (b % 2) std::reverse(order.begin(), order.end());
            ArmyTransaction t;
            std::vector<std::size_t> entries;
            for (const std::string& p : order)
                entries.push_back(t.Add(p, TargetRule::ArmyFileOnly));
            t.LockAll();
            for (const std::size_t entry : entries) {
                TArmyRecord rec;
                t.Read(entry, rec);
                ++RecordBytes(rec)[0];
                t.Stage(entry, rec);
            }
            return CommitOutcome(t) == "ok" ? 0 : 3;
        }));
    }
    int landed = 0;
    for (const pid_t pid : batches)
        landed += ExitStatusOf(pid) == 0;
    EXPECT_EQ(landed, kBatches);
    for (const std::string& p : paths)
        EXPECT_EQ(static_cast<unsigned char>(ReadFile(p)[0]), kBatches) << p;
}

TEST_F(TransactionTest, BatchesNamingFilesInOtherOrdersAllLand) {
    BatchesNamingFilesInOtherOrdersAllLand([&](const std::string& name) { return Path(name); });
}

// The same beside a process that holds 10,000 locks on files of its own, as a roster saving
// 10,000 files does: every look at who holds a lock reads the system's whole table of locks,
// so the batches that wait may look only now and then.
TEST_F(TransactionTest, BatchesNamingFilesInOtherOrdersAllLandBesideALongTableOfLocks) {
    constexpr int kLocks = 10000;
    const std::string others = MakeDir(Path("others"));
    int ready[2];
    Check(::pipe(ready) == 0, "pipe");
    const pid_t holder = ::fork();
    Check(holder >= 0, "fork");
    if (holder == 0) {
        ::close(ready[0]);
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        char held = 1;
        for (int i = 0; i < kLocks && held; ++i) {
            const std::string lock = others + "/" + std::to_string(i);
            const int fd = ::open(lock.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
            held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        }
        (void)!::write(ready[1], &held, 1);
        ::pause();  // killed by the test
        ::_exit(0);
    }
    ::close(ready[1]);
    char held = 0;
    const bool told = ::read(ready[0], &held, 1) == 1;
    ::close(ready[0]);
    if (!told || !held) {
        ::kill(holder, SIGKILL);
        ExitStatusOf(holder);
        GTEST_SKIP() << "this process may not hold " << kLocks << " locks at once";
    }
    BatchesNamingFilesInOtherOrdersAllLand([&](const std::string& name) { return Path(name); });
    ::kill(holder, SIGKILL);
    ExitStatusOf(holder);
}

// ---- Identity ------------------------------------------------------------------------------

TEST_F(TransactionTest, SavedFileKeepsItsIdentity) {
    enum class How { Replaced, InPlace };
    struct Case {
        const char* name;
        As as;
        std::string setup;  // shell commands; "$F" is the file, "$D" its folder
        How how;
    };
    const std::string nobody = std::to_string(NobodyUid()) + ":" + std::to_string(NogroupGid());
    const Case cases[] = {
        {"ACL", As::Root, "setfacl -m u:nobody:rw-,g:nogroup:r-- \"$F\"", How::Replaced},
        {"user attribute", As::Root, "setfattr -n user.origin -v mod-42 \"$F\"", How::Replaced},
        {"owner nobody:nogroup", As::Root, "chown " + nobody + " \"$F\" && chmod 0604 \"$F\"",
         How::Replaced},
        {"folder with a default ACL, file without", As::Root,
         "setfacl -d -m u:nobody:rwx \"$D\" && setfacl -b \"$F\"", How::Replaced},
        {"hard link", As::Root, "ln \"$F\" \"$D/other.arm\"", How::InPlace},
        {"owner the process may not give the new file", As::Nobody,
         "chmod 0777 \"$D\" && chmod 0666 \"$F\"", How::InPlace},
    };
    int index = 0;
    for (const Case& c : cases) {
        for (const bool window : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (window ? ", the window's save" : ", a transaction"));
            const std::string dir = MakeDir(Path(std::to_string(index++)));
            const std::vector<std::string> paths = MakeArmyFiles(dir, 1);
            Shell("F='" + paths[0] + "' D='" + dir + "'; " + c.setup);
            const std::string before = IdentityOf(paths[0]);
            const struct stat old = StatOf(paths[0]);

            const ChildResult result = RunInChild(c.as, [&] {
                if (window)
                    return ChildResult{WriteOutcome(paths[0], PatternRecord(NewSeedOf(0))), ""};
                ArmyTransaction t;
                ReadAndStageAll(t, paths);
                return ChildResult{CommitOutcome(t), ""};
            });
            EXPECT_EQ(result.outcome, "ok");
            EXPECT_EQ(States(paths), "n");
            EXPECT_EQ(IdentityOf(paths[0]), before);
            const struct stat now = StatOf(paths[0]);
            EXPECT_EQ(now.st_ino == old.st_ino, c.how == How::InPlace);
            EXPECT_EQ(now.st_size, kArmyRecordSize);
            EXPECT_FALSE(std::filesystem::exists(dir + "/.u0.arm.quorvel-new"));
            if (c.how == How::InPlace && now.st_nlink > 1) {
                EXPECT_EQ(ReadFile(dir + "/other.arm"), ReadFile(paths[0]));
            }
        }
    }
}

// ---- Races and faults placed at one call of the platform layer ------------------------------

// Removes the platform layer's hook when a test ends, however it ends.
struct HookScope {
    explicit HookScope(platform::Hook hook) { platform::SetHook(std::move(hook)); }
    ~HookScope() { platform::SetHook({}); }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
};

// Another program creates the file at the very moment the save of a new file puts its own in
// place: the save must not rename over it blindly, but save it as the existing file it now is,
// keeping what that file's creator gave it.
TEST_F(TransactionTest, FileCreatedJustBeforeANewFileIsPutInPlaceIsSavedAsAnExistingOne) {
    const std::string target = Path("new.arm");
    int appeared = 0;
    HookScope hook([&](platform::Call call, const std::string& path) {
        if (call != platform::Call::RenameNoReplace || path != target || appeared++) return;
        WriteFile(target, PatternBytes(OldSeedOf(0), kArmyRecordSize), 0604);
    });
    EXPECT_EQ(WriteOutcome(target, PatternRecord(NewSeedOf(0))), "ok");
    EXPECT_EQ(appeared, 1);
    EXPECT_EQ(ReadFile(target), PatternBytes(NewSeedOf(0), kArmyRecordSize));
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0604u);
    EXPECT_EQ(EntriesOf(dir_), std::vector<std::string>{"new.arm"});
}

// A write in place can fail in the second round, after other files were already replaced (a
// disk that fails the write of blocks already allocated): the failure says which files hold
// their new record, and no temporary file is left.
TEST_F(TransactionTest, WriteInPlaceFailingAfterOthersWereReplacedSaysWhich) {
    const std::vector<std::string> paths = MakeArmyFiles(dir_, 3);
    Check(::link(paths[1].c_str(), Path("second name").c_str()) == 0, "link");
    ArmyTransaction t;
    ReadAndStageAll(t, paths);
    // The writes: u0's and u2's temporary files in the first round, then u1 in place.
    int writes = 0;
    HookScope hook([&](platform::Call call, const std::string&) {
        if (call == platform::Call::WriteAt && ++writes == 3) throw IOErrorOfCode(kDiskFull);
    });
    EXPECT_EQ(CommitOutcome(t),
              "u1.arm: Disk full (1 of 3 files were replaced before this failure) +u0.arm "
              "-u1.arm -u2.arm");
    EXPECT_EQ(States(paths), "noo");
    EXPECT_EQ(EntriesOf(dir_),
              (std::vector<std::string>{"second name", "u0.arm", "u1.arm", "u2.arm"}));
}

// A batch larger than the locks it may hold still writes all or nothing: a writer of one of its
// files waits for the batch's folder lock, even while the batch is between its renames.
TEST_F(TransactionTest, WriterOfOneFileWaitsForABatchLargerThanItsLocks) {
    const std::vector<std::string> paths = MakeArmyFiles(dir_, 6);
    int go[2];
    Check(::pipe(go) == 0, "pipe");
    const pid_t writer = Spawn([&] {
        char c = 0;
        if (::read(go[0], &c, 1) != 1) return 2;
        return AddOne(paths[5], 100);
    });
    ArmyTransaction t(0);
    ReadAndStageAll(t, paths);
    bool told = false;
    HookScope hook([&](platform::Call call, const std::string&) {
        if (call != platform::Call::Rename || told) return;
        told = true;
        Check(::write(go[1], "!", 1) == 1, "write");
        // Time enough for the writer to save, were it let.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    EXPECT_EQ(CommitOutcome(t), "ok");
    ::close(go[0]);
    ::close(go[1]);
    EXPECT_EQ(ExitStatusOf(writer), 0);
    EXPECT_EQ(States(paths).substr(0, 5), "nnnnn");
    std::string last = PatternBytes(NewSeedOf(5), kArmyRecordSize);
    ++last[0];
    EXPECT_EQ(ReadFile(paths[5]), last);
}

// The temporary files of a batch are synced on several threads, and every one of them before
// the first rename; a batch of one file syncs on the committing thread.
TEST_F(TransactionTest, TemporaryFilesAreSyncedOnSeveralThreadsBeforeTheFirstRename) {
    for (const std::size_t count : {std::size_t{1}, std::size_t{200}}) {
        SCOPED_TRACE(count);
        const std::string dir = MakeDir(Path("batch" + std::to_string(count)));
        const std::vector<std::string> paths = MakeArmyFiles(dir, count);
        ArmyTransaction t;
        ReadAndStageAll(t, paths);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        std::size_t synced = 0, syncedAtFirstRename = 0;
        bool renamed = false;
        HookScope hook([&](platform::Call call, const std::string&) {
            const std::lock_guard<std::mutex> hold(mutex);
            if (call == platform::Call::Sync) {
                ++synced;
                threads.insert(std::this_thread::get_id());
            } else if (call == platform::Call::Rename && !renamed) {
                renamed = true;
                syncedAtFirstRename = synced;
            }
        });
        EXPECT_EQ(CommitOutcome(t), "ok");
        EXPECT_EQ(States(paths), std::string(count, 'n'));
        EXPECT_EQ(syncedAtFirstRename, count);
        if (count == 1) {
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
        } else {
            EXPECT_GT(threads.size(), 1u);
            EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
        }
    }
}

// A sync of a temporary file that fails, on whichever thread it runs, fails the batch before any
// rename, naming the file (the first in the batch's order where several fail): nothing written,
// no temporary file left.
TEST_F(TransactionTest, FailedSyncOfATemporaryFileWritesNoneAndNamesIt) {
    struct Case {
        std::size_t count;
        std::size_t heldLocks;
        std::set<std::size_t> failing;
        std::size_t named;
    };
    const Case cases[] = {
        {2, 100, {0}, 0},        {2, 100, {1}, 1},        {300, 1000, {0}, 0},
        {300, 1000, {150}, 150}, {300, 1000, {299}, 299}, {300, 1000, {40, 260}, 40},
        {300, 0, {123}, 123},  // verified entries, locked again at the commit
    };
    const std::string reason = IOErrorOfErrno(EIO).what();
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " files, failing " << *c.failing.begin());
        const std::string dir = MakeDir(Path("run" + std::to_string(run++)));
        const std::vector<std::string> paths = MakeArmyFiles(dir, c.count);
        std::set<std::string> failingTemps;
        for (const std::size_t i : c.failing)
            failingTemps.insert(dir + "/.u" + std::to_string(i) + ".arm.quorvel-new");
        ArmyTransaction t(c.heldLocks);
        ReadAndStageAll(t, paths);
        std::atomic<int> failed{0}, renames{0};
        // Called on the syncing threads, several at once: it only reads the set and counts.
        HookScope hook([&](platform::Call call, const std::string& path) {
            if (call == platform::Call::Rename) ++renames;
            if (call != platform::Call::Sync || !failingTemps.contains(path)) return;
            ++failed;
            throw IOErrorOfErrno(EIO);
        });
        std::string notReplaced;
        for (std::size_t i = 0; i < c.count; ++i)
            notReplaced += " -u" + std::to_string(i) + ".arm";
        EXPECT_EQ(CommitOutcome(t), "u" + std::to_string(c.named) + ".arm: " + reason +
                                        " (nothing was written)" + notReplaced);
        EXPECT_GE(failed.load(), 1);
        EXPECT_EQ(renames.load(), 0);
        EXPECT_EQ(States(paths), std::string(c.count, 'o'));
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.count; ++i)
            names.push_back("u" + std::to_string(i) + ".arm");
        std::ranges::sort(names);
        EXPECT_EQ(EntriesOf(dir), names);
    }
}

// A folder moved while the batch writes its temporary files: the failed batch removes them
// where the folder is now.
TEST_F(TransactionTest, TemporaryFilesGoWithTheirFolderMovedMidway) {
    const std::string before = MakeDir(Path("before"));
    const std::string after = Path("after");
    const std::vector<std::string> paths = MakeArmyFiles(before, 4);
    ArmyTransaction t;
    ReadAndStageAll(t, paths);
    int created = 0;
    HookScope hook([&](platform::Call call, const std::string&) {
        if (call == platform::Call::CreateNew && ++created == 3) {
            Check(::rename(before.c_str(), after.c_str()) == 0, "rename");
        }
    });
    EXPECT_NE(CommitOutcome(t), "ok");
    EXPECT_EQ(EntriesOf(after), (std::vector<std::string>{"u0.arm", "u1.arm", "u2.arm", "u3.arm"}));
}

}  // namespace
}  // namespace army
