/*
 * Tests reading and saving army records against real files, directories, links and mounts. Each
 * case fills the file from one seed's pattern and the record from the other's, so a read or write
 * that touched too few or the wrong bytes shows up in the comparison. The tests compare the
 * outcome text with "ok" or with a code followed by a message. They then check the record or file
 * bytes and, through EntriesOf, that no stray file is left behind. Cases that need another user
 * run in RunInChild; cases that need a mount are skipped by MOUNT_OR_SKIP when mounting fails.
 */
#include "armyfile.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "errors.h"
#include "filetest.h"
#include "record.h"

namespace army {
namespace {

using namespace filetest;

// ---- Reading -------------------------------------------------------------------------------

TEST_F(ArmyFileTest, ReadsTheFirst252Bytes) {
    // Exactly one record and a longer file both read without error. Only the first kArmyRecordSize
    // bytes reach the record, so the 48 extra bytes of the 300-byte file are ignored.
    const std::size_t sizes[] = {252, 300};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("file of " + std::to_string(size) + " bytes");
        const std::string path = Path("unit" + std::to_string(size) + ".arm");
        const std::string bytes = PatternBytes(kNewSeed, size);
        WriteFile(path, bytes);
        // The record starts as the other seed's pattern, so any byte the read failed to fill would
        // differ from the file's bytes.
        TArmyRecord rec = PatternRecord(kOldSeed);
        EXPECT_EQ(ReadOutcome(path, rec), "ok");
        EXPECT_EQ(BytesOf(rec), bytes.substr(0, kArmyRecordSize));
    }
}

TEST_F(ArmyFileTest, ShortFileFailsAndLeavesTheRecordAlone) {
    // 0 and 251 bracket the sizes below one record. All of them fail with the same message, and
    // the record must still hold its old pattern, so no partial read reaches it.
    const std::size_t sizes[] = {0, 100, 251};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("file of " + std::to_string(size) + " bytes");
        const std::string path = Path("short" + std::to_string(size) + ".arm");
        WriteFile(path, PatternBytes(kNewSeed, size));
        TArmyRecord rec = PatternRecord(kOldSeed);
        EXPECT_EQ(ReadOutcome(path, rec), "100 Read beyond end of file");
        EXPECT_EQ(BytesOf(rec), BytesOf(PatternRecord(kOldSeed)));
    }
}

TEST_F(ArmyFileTest, ReadOnlyFileReadsForAnUnprivilegedUser) {
    const std::string path = Path("readonly.arm");
    // Mode 0444: reading must not need write permission on the file.
    WriteFile(path, PatternBytes(kNewSeed, kArmyRecordSize), 0444);
    const ChildResult result = RunInChild(As::Nobody, [&] {
        TArmyRecord rec = PatternRecord(kOldSeed);
        const std::string outcome = ReadOutcome(path, rec);
        return ChildResult{outcome, BytesOf(rec)};
    });
    EXPECT_EQ(result.outcome, "ok");
    EXPECT_EQ(result.payload, PatternBytes(kNewSeed, kArmyRecordSize));
}

// ---- Saving and reading back ---------------------------------------------------------------

TEST_F(ArmyFileTest, SaveThenReadReproducesTheRecord) {
    struct Case {
        const char* name;
        std::optional<std::size_t> old_size;  // no value: the file does not exist yet
    };
    // Here a save over a longer file leaves exactly 252 new bytes. The in-place save further down
    // keeps the tail instead. The listing check shows that no temporary file is left beside
    // unit.arm.
    const Case cases[] = {
        {"new file", std::nullopt},
        {"over a 252-byte file", 252},
        {"over a longer file", 300},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own directory, so the listing check sees only that case's files.
        const std::string dir = MakeDir(Path(std::to_string(index++)));
        const std::string path = dir + "/unit.arm";
        if (c.old_size) WriteFile(path, PatternBytes(kOldSeed, *c.old_size));

        const TArmyRecord saved = PatternRecord(kNewSeed);
        EXPECT_EQ(WriteOutcome(path, saved), "ok");
        EXPECT_EQ(ReadFile(path), BytesOf(saved));  // exactly 252 bytes, all of them new
        TArmyRecord loaded = PatternRecord(kOldSeed);
        EXPECT_EQ(ReadOutcome(path, loaded), "ok");
        EXPECT_EQ(BytesOf(loaded), BytesOf(saved));
        EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"unit.arm"});
    }
}

// ---- Paths that name no file ---------------------------------------------------------------

struct BadPath {
    const char* name;  // the row's name in the test's name
    const char* path;  // inside the test's own directory, which holds a regular "a.arm"
    const char* read;
    const char* write;
};

// A missing file fails to read but saves, because the save creates it. A missing directory, or a
// regular file used as a directory, fails both ways with the same code.
const BadPath kBadPaths[] = {
    {"MissingFile", "missing.arm", "2 File not found", "ok"},
    {"MissingDirectory", "missing/unit.arm", "3 Invalid filename", "3 Invalid filename"},
    {"PathThroughARegularFile", "a.arm/b.arm", "3 Invalid filename", "3 Invalid filename"},
};

// GoogleTest prints a row by its name, not its bytes.
void PrintTo(const BadPath& row, std::ostream* os) {
    *os << row.name;
}

class BadPaths : public ArmyFileTest, public ::testing::WithParamInterface<BadPath> {};

TEST_P(BadPaths, BadPathsFailWithTheirMessages) {
    const BadPath& c = GetParam();
    const std::string dir = MakeDir(Path("case"));
    const std::string path = dir + "/" + c.path;
    // The neighbouring a.arm shows that a failed or misdirected save touches no other file. In the
    // through-a-regular-file row, it is also the file the path runs through.
    WriteFile(dir + "/a.arm", PatternBytes(kOldSeed, kArmyRecordSize));

    TArmyRecord rec = PatternRecord(kOldSeed);
    EXPECT_EQ(ReadOutcome(path, rec), c.read);
    EXPECT_EQ(BytesOf(rec), BytesOf(PatternRecord(kOldSeed)));
    EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"a.arm"});

    EXPECT_EQ(WriteOutcome(path, PatternRecord(kNewSeed)), c.write);
    EXPECT_EQ(ReadFile(dir + "/a.arm"), PatternBytes(kOldSeed, kArmyRecordSize));
    // On the missing-file row the save succeeds and creates missing.arm, so the listing is checked
    // only when the save failed.
    if (std::string(c.write) != "ok") {
        EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"a.arm"});
    }
}

// Tests are named after their rows, e.g. .../MissingFile. GoogleTest accepts only letters, digits
// and underscores in these names, so row names must keep to those.
INSTANTIATE_TEST_SUITE_P(ArmyFileTest, BadPaths, ::testing::ValuesIn(kBadPaths),
                         [](const ::testing::TestParamInfo<BadPath>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(ArmyFileTest, NonRegularFilesAreRefusedWithoutBlocking) {
    enum class Node { Directory, Fifo, Device };
    struct Case {
        const char* name;
        Node node;
        bool write;
    };
    // Opening a FIFO for reading with no writer, or for writing with no reader, normally blocks.
    // The expected result is a prompt refusal, so a plain open would hang the child instead of
    // passing.
    const Case cases[] = {
        {"read a directory", Node::Directory, false},
        {"read a FIFO without writer", Node::Fifo, false},
        {"read a character device", Node::Device, false},
        {"write a directory", Node::Directory, true},
        {"write a FIFO without reader", Node::Fifo, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeDir(Path(std::to_string(index++)));
        std::string path = dir + "/node.arm";
        switch (c.node) {
            case Node::Directory:
                MakeDir(path);
                break;
            case Node::Fifo:
                Check(::mkfifo(path.c_str(), 0666) == 0, "mkfifo " + path);
                break;
            case Node::Device:
                // /dev/zero lies outside the case directory, so the type and listing checks below
                // are skipped for it.
                path = "/dev/zero";
                break;  // reading it would give 252 zeros
        }

        // Each attempt runs in a child process, and the outcome and record bytes come back in
        // ChildResult.
        const ChildResult result = RunInChild(As::Root, [&] {
            if (c.write) return ChildResult{WriteOutcome(path, PatternRecord(kNewSeed)), ""};
            TArmyRecord rec = PatternRecord(kOldSeed);
            const std::string outcome = ReadOutcome(path, rec);
            return ChildResult{outcome, BytesOf(rec)};
        });
        // Every kind of node, whether read or written, gets the same code, and a refused read
        // leaves the record's old pattern.
        EXPECT_EQ(result.outcome, "5 File access denied");
        if (!c.write) {
            EXPECT_EQ(result.payload, BytesOf(PatternRecord(kOldSeed)));
        }
        // The node must keep its type and nothing may appear beside it, so the save did not
        // replace the directory or FIFO with a regular file.
        if (c.node != Node::Device) {
            const mode_t type = LstatOf(path).st_mode & S_IFMT;
            EXPECT_EQ(type, c.node == Node::Directory ? S_IFDIR : S_IFIFO);
            EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"node.arm"});
        }
    }
}

// ---- Saves that fail leave the old file ----------------------------------------------------

TEST_F(ArmyFileTest, SaveOnFullDiskKeepsTheOldFile) {
    struct Case {
        const char* name;
        bool old_exists;
    };
    const Case cases[] = {
        {"existing file", true},
        {"new file", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string disk = Path("disk" + std::to_string(index++));
        // A 16k tmpfs is small enough to fill quickly. Without permission to mount, the case is
        // skipped rather than failed.
        MOUNT_OR_SKIP(MountTmpfs(disk, "size=16k"), "a small disk");
        const std::string path = disk + "/unit.arm";
        std::vector<std::string> entries = {"filler"};
        if (c.old_exists) {
            WriteFile(path, PatternBytes(kOldSeed, kArmyRecordSize));
            entries.push_back("unit.arm");
        }

        // Fill what is left of the disk.
        {
            const std::string filler = disk + "/filler";
            const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            const std::string block(4096, 'x');
            int err = 0;
            // Only an error ends the loop; short writes just go round again until write reports an
            // error, which must then be ENOSPC.
            while (err == 0) {
                if (::write(fd, block.data(), block.size()) < 0) err = errno;
            }
            ::close(fd);
            ASSERT_EQ(err, ENOSPC) << std::strerror(err);
        }

        // There is no room for the new record, whether the save makes a new file or replaces
        // unit.arm. The listing then shows that no partial or temporary file remains and that no
        // new unit.arm was made.
        EXPECT_EQ(WriteOutcome(path, PatternRecord(kNewSeed)), "101 Disk full");
        if (c.old_exists) {
            EXPECT_EQ(ReadFile(path), PatternBytes(kOldSeed, kArmyRecordSize));
        }
        EXPECT_EQ(EntriesOf(disk), entries);
    }
}

TEST_F(ArmyFileTest, SaveOnReadOnlyMountIsRefusedUntouched) {
    const std::string disk = Path("disk");
    MOUNT_OR_SKIP(MountTmpfs(disk, "size=64k"), "a read-only file system");
    const std::string path = disk + "/unit.arm";
    WriteFile(path, PatternBytes(kOldSeed, kArmyRecordSize));
    // The remount comes after the old file is written, since a read-only mount would refuse that
    // write too. MOUNT_OR_SKIP receives 0 on success, otherwise the errno.
    MOUNT_OR_SKIP(
        ::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0 ? 0 : errno,
        "a read-only file system");

    EXPECT_EQ(WriteOutcome(path, PatternRecord(kNewSeed)), "5 File access denied");
    EXPECT_EQ(ReadFile(path), PatternBytes(kOldSeed, kArmyRecordSize));
    EXPECT_EQ(EntriesOf(disk), std::vector<std::string>{"unit.arm"});
}

TEST_F(ArmyFileTest, SaveOfFileTheUserMayNotWriteIsRefusedUntouched) {
    // Anyone may make files in the directory (no sticky bit), so a replacement by rename would
    // succeed; only the file itself is closed to the user.
    const std::string dir = MakeDir(Path("open"), 0777);
    const std::string path = dir + "/unit.arm";
    WriteFile(path, PatternBytes(kOldSeed, kArmyRecordSize), 0644);
    // With the directory open to all, a save could succeed by renaming a new file over this one.
    // The inode check below catches that, because a renamed file would have a new inode.
    const struct stat before = StatOf(path);

    const ChildResult result = RunInChild(As::Nobody, [&] {
        return ChildResult{WriteOutcome(path, PatternRecord(kNewSeed)), ""};
    });
    EXPECT_EQ(result.outcome, "5 File access denied");
    EXPECT_EQ(ReadFile(path), PatternBytes(kOldSeed, kArmyRecordSize));
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // The file must still belong to uid 0, the user that wrote it, so the test expects to run as
    // root.
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"unit.arm"});
}

// ---- Saves that succeed --------------------------------------------------------------------

TEST_F(ArmyFileTest, SaveWritesInPlaceWhereTheDirectoryRefusesNewFiles) {
    const std::size_t sizes[] = {252, 300};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("old file of " + std::to_string(size) + " bytes");
        // 0755 keeps other users from making files in the directory, while the 0666 file is open
        // to them. The only way to save is therefore to write into the existing file.
        const std::string dir = MakeDir(Path("locked" + std::to_string(size)), 0755);
        const std::string path = dir + "/unit.arm";
        WriteFile(path, PatternBytes(kOldSeed, size), 0666);
        const struct stat before = StatOf(path);

        const ChildResult result = RunInChild(As::Nobody, [&] {
            return ChildResult{WriteOutcome(path, PatternRecord(kNewSeed)), ""};
        });
        EXPECT_EQ(result.outcome, "ok");
        // Never cut: a longer file keeps the bytes after the record.
        EXPECT_EQ(ReadFile(path), PatternBytes(kNewSeed, kArmyRecordSize) +
                                      PatternBytes(kOldSeed, size).substr(kArmyRecordSize));
        const struct stat after = StatOf(path);
        // Same inode and device: the file was written into, not replaced.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_dev, before.st_dev);
        EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"unit.arm"});
    }
}

TEST_F(ArmyFileTest, SaveThroughSymlinkReplacesItsTarget) {
    struct Link {
        const char* path;  // relative to the case's directory
        const char* text;  // "$" stands for the case's directory
    };
    struct Case {
        const char* name;
        std::vector<Link> links;
        const char* open;
        bool target_exists;
    };
    // The target is always units/unit.arm.
    const Case cases[] = {
        {"absolute link", {{"units/link.arm", "$/units/unit.arm"}}, "units/link.arm", true},
        {"relative link", {{"units/link.arm", "unit.arm"}}, "units/link.arm", true},
        {"relative link into another directory",
         {{"links/link.arm", "../units/unit.arm"}},
         "links/link.arm",
         true},
        {"absolute link into another directory",
         {{"links/link.arm", "$/units/unit.arm"}},
         "links/link.arm",
         true},
        {"chain of links",
         {{"links/a.arm", "b.arm"}, {"links/b.arm", "../units/unit.arm"}},
         "links/a.arm",
         true},
        {"link to a file not yet made",
         {{"links/link.arm", "../units/unit.arm"}},
         "links/link.arm",
         false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = MakeDir(Path(std::to_string(index++)));
        MakeDir(base + "/units");
        MakeDir(base + "/links");
        const std::string target = base + "/units/unit.arm";
        if (c.target_exists) WriteFile(target, PatternBytes(kOldSeed, kArmyRecordSize));
        std::vector<std::pair<std::string, std::string>> made;  // link path, link text
        for (const Link& link : c.links) {
            std::string text = link.text;
            // A "$" at the start becomes the case directory, giving an absolute link text. Other
            // texts stay relative to the link's own directory.
            if (text.front() == '$') text = base + text.substr(1);
            MakeLink(text, base + "/" + link.path);
            made.emplace_back(base + "/" + link.path, text);
        }

        // The save goes through c.open, the first link of any chain. In the last case the target
        // does not exist yet and must be made through the dangling link.
        EXPECT_EQ(WriteOutcome(base + "/" + c.open, PatternRecord(kNewSeed)), "ok");
        EXPECT_EQ(ReadFile(target), PatternBytes(kNewSeed, kArmyRecordSize));
        EXPECT_TRUE(S_ISREG(LstatOf(target).st_mode));
        for (const auto& [link, text] : made) {
            SCOPED_TRACE(link);
            // Each link must stay a link with unchanged text, so the save did not replace a link
            // with a regular file.
            EXPECT_TRUE(S_ISLNK(LstatOf(link).st_mode));
            EXPECT_EQ(LinkText(link), text);
        }
        // Only the target and the links: no temporary file in either directory.
        std::vector<std::string> all;
        for (const char* sub : {"links", "units"}) {
            for (const std::string& name : EntriesOf(base + "/" + sub)) {
                all.push_back(std::string(sub) + "/" + name);
            }
        }
        std::vector<std::string> expected = {"units/unit.arm"};
        for (const Link& link : c.links)
            expected.push_back(link.path);
        // Sorted so it compares equal to all, whose links/ entries come before its units/ ones.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(all, expected);
    }
}

// A temporary file made beside the link instead of beside its target could not be renamed onto
// another file system.
TEST_F(ArmyFileTest, SaveThroughSymlinkToAnotherFileSystemMakesTheTempFileThere) {
    const std::string disk = Path("disk");
    MOUNT_OR_SKIP(MountTmpfs(disk, "size=64k"), "a second file system");
    const std::string target = disk + "/unit.arm";
    WriteFile(target, PatternBytes(kOldSeed, kArmyRecordSize));
    const std::string links = MakeDir(Path("links"));
    const std::string link = links + "/link.arm";
    MakeLink(target, link);

    EXPECT_EQ(WriteOutcome(link, PatternRecord(kNewSeed)), "ok");
    EXPECT_EQ(ReadFile(target), PatternBytes(kNewSeed, kArmyRecordSize));
    // The link keeps its text and neither directory gains an entry, so the temporary file was made
    // on the tmpfs and renamed there.
    EXPECT_TRUE(S_ISLNK(LstatOf(link).st_mode));
    EXPECT_EQ(LinkText(link), target);
    EXPECT_EQ(EntriesOf(disk), std::vector<std::string>{"unit.arm"});
    EXPECT_EQ(EntriesOf(links), std::vector<std::string>{"link.arm"});
}

TEST_F(ArmyFileTest, SaveKeepsModeAndOwnerAndNewFileFollowsTheUmask) {
    struct Case {
        const char* name;
        bool exists;
        mode_t old_mode;
        bool owned_by_nobody;
        mode_t mask;
        mode_t want_mode;
    };
    // Existing files are saved under a umask that would give another mode, so only copying the
    // old mode passes.
    const Case cases[] = {
        {"existing 0640 file", true, 0640, false, 077, 0640},
        {"existing file of nobody:nogroup", true, 0604, true, 077, 0604},
        {"new file, umask 022", false, 0, false, 022, 0644},
        {"new file, umask 027", false, 0, false, 027, 0640},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeDir(Path(std::to_string(index++)));
        const std::string path = dir + "/unit.arm";
        // Without an old file, the new one belongs to the test's effective user and group.
        uid_t want_uid = ::geteuid();
        gid_t want_gid = ::getegid();
        if (c.exists) {
            WriteFile(path, PatternBytes(kOldSeed, kArmyRecordSize), c.old_mode);
            if (c.owned_by_nobody) {
                want_uid = NobodyUid();
                want_gid = NogroupGid();
                ASSERT_EQ(::chown(path.c_str(), want_uid, want_gid), 0) << std::strerror(errno);
                // The mode is set again after chown. Owner, group and mode must all survive the
                // save.
                ASSERT_EQ(::chmod(path.c_str(), c.old_mode), 0) << std::strerror(errno);
            }
        }

        {
            // The umask holds only inside this block, for the save alone; WriteFile and the checks
            // run outside it.
            const UmaskScope mask(c.mask);
            EXPECT_EQ(WriteOutcome(path, PatternRecord(kNewSeed)), "ok");
        }
        EXPECT_EQ(ReadFile(path), PatternBytes(kNewSeed, kArmyRecordSize));
        const struct stat st = StatOf(path);
        // New files: 0666 under umask 022 gives 0644, and under 027 gives 0640. Existing files
        // keep 0640 or 0604, although umask 077 would give 0600.
        EXPECT_EQ(st.st_mode & 07777, c.want_mode);
        EXPECT_EQ(st.st_uid, want_uid);
        EXPECT_EQ(st.st_gid, want_gid);
        EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"unit.arm"});
    }
}

// A whole file written in place (it has another hard link) is cut to its new length; a record
// never is.
TEST_F(ArmyFileTest, WholeFileWrittenInPlaceIsCutToItsLength) {
    const std::string path = Path("roster.csv");
    // 600 bytes, far more than the new text, so a write that did not cut the file would leave a
    // tail of 'o's.
    WriteFile(path, std::string(600, 'o'));
    // other.csv shares the inode, so it sees whatever is written in place. The text check on it
    // below shows the file was not replaced.
    Check(::link(path.c_str(), Path("other.csv").c_str()) == 0, "link");
    const struct stat before = StatOf(path);
    const std::string text = "File,Name\nknight.arm,Knight\n";

    EXPECT_EQ(Outcome([&] {
                  WriteFileSafely(
                      path,
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
              }),
              "ok");
    // The 28-byte text, with none of the old 600 bytes after it.
    EXPECT_EQ(ReadFile(path), text);
    EXPECT_EQ(ReadFile(Path("other.csv")), text);
    EXPECT_EQ(StatOf(path).st_ino, before.st_ino);
}

}  // namespace
}  // namespace army
