// Saving on the file systems modders keep army files on: FAT, exFAT and NTFS through FUSE,
// ext4 on a loop device, tmpfs; inode flags, set-id bits and names near the length limit.
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cstdio>
#include <cstdlib>

#include "armyfile.h"
#include "armyfilename.h"
#include "armyfolder.h"
#include "filetest.h"
#include "transaction.h"

namespace army {
namespace {

using namespace filetest;

enum class Fs { Fat, Exfat, Ntfs, Ext4 };

const char* NameOf(Fs fs) {
    switch (fs) {
        case Fs::Fat:
            return "FAT (fusefat)";
        case Fs::Exfat:
            return "exFAT (exfat-fuse)";
        case Fs::Ntfs:
            return "NTFS (ntfs-3g)";
        case Fs::Ext4:
            return "ext4 (loop device)";
    }
    return "?";
}

// The name GoogleTest gives a row of a table of FUSE file systems.
std::string RowOfFs(const ::testing::TestParamInfo<Fs>& row) {
    return row.param == Fs::Fat ? "Fat" : row.param == Fs::Exfat ? "Exfat" : "Ntfs";
}

// Runs a shell command; returns its exit status and, in `output`, what it printed.
int Shell(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buf[512];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
        text.append(buf, n);
    const int status = ::pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes a file as it is, without the chmod of WriteFile (FAT through FUSE has no modes).
void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(out.good(), "write " + path);
}

bool HasProgram(const std::string& name) {
    return Shell("command -v " + name) == 0;
}

std::uint32_t FlagsOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "open " + path);
    int flags = 0;
    const int got = ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
    ::close(fd);
    Check(got == 0, "FS_IOC_GETFLAGS " + path);
    return static_cast<std::uint32_t>(flags);
}

// Sets flags on a file; 0 or the errno of FS_IOC_SETFLAGS.
int AddFlags(const std::string& path, std::uint32_t flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "open " + path);
    int value = static_cast<int>(FlagsOf(path) | flags);
    const int err = ::ioctl(fd, FS_IOC_SETFLAGS, &value) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

// A fixture that makes file systems on image files and mounts them; every mount and loop
// device is gone after the test, whatever its outcome.
class FileSystemTest : public ArmyFileTest {
  protected:
    void TearDown() override {
        for (auto it = fuseMounts_.rbegin(); it != fuseMounts_.rend(); ++it) {
            std::string out;
            EXPECT_EQ(Shell("fusermount -u '" + *it + "'", &out), 0) << *it << ": " << out;
        }
        for (const std::string& loop : loops_) {
            std::string out;
            EXPECT_EQ(Shell("losetup -d " + loop, &out), 0) << loop << ": " << out;
        }
        ArmyFileTest::TearDown();
    }

    // Why `fs` cannot be made and mounted on this machine, or empty where it can.
    static std::string Missing(Fs fs) {
        const bool fuse = fs != Fs::Ext4;
        if (fuse && ::access("/dev/fuse", R_OK | W_OK) != 0) return "there is no usable /dev/fuse";
        const std::vector<std::string> programs =
            fs == Fs::Fat     ? std::vector<std::string>{"mkfs.vfat", "fusefat", "fusermount"}
            : fs == Fs::Exfat ? std::vector<std::string>{"mkfs.exfat", "mount.exfat-fuse",
                                                         "losetup", "fusermount"}
            : fs == Fs::Ntfs  ? std::vector<std::string>{"mkntfs", "ntfs-3g", "fusermount"}
                              : std::vector<std::string>{"mkfs.ext4", "losetup"};
        for (const std::string& program : programs) {
            if (!HasProgram(program)) return program + " is not installed";
        }
        return {};
    }

    // Attaches a loop device to `image`; empty with `why` set where none can be had.
    std::string AttachLoop(const std::string& image, std::string& why) {
        std::string out;
        if (Shell("losetup -f --show '" + image + "'", &out) != 0) {
            why = "no loop device: " + out;
            return {};
        }
        const std::string loop = out.substr(0, out.find('\n'));
        loops_.push_back(loop);
        return loop;
    }

    // Makes a 16 MiB file system of the kind on an image and mounts it on a new folder, which it
    // returns; empty with `why` set where this machine cannot.
    std::string MountImage(Fs fs, std::string& why) {
        why = Missing(fs);
        if (!why.empty()) return {};
        const std::string image = Path("fs.img");
        const std::string dir = MakeDir(Path("mnt"));
        std::string out;
        Check(Shell("truncate -s 16M '" + image + "'", &out) == 0, "truncate: " + out);
        const std::string make = fs == Fs::Fat     ? "mkfs.vfat"
                                 : fs == Fs::Exfat ? "mkfs.exfat"
                                 : fs == Fs::Ntfs  ? "mkntfs -F -q"
                                                   : "mkfs.ext4 -q -F";
        if (Shell(make + " '" + image + "'", &out) != 0) {
            ADD_FAILURE() << make << ": " << out;
            return {};
        }
        if (fs == Fs::Ext4) {
            const std::string loop = AttachLoop(image, why);
            if (loop.empty()) return {};
            const int err = ::mount(loop.c_str(), dir.c_str(), "ext4", 0, nullptr) == 0 ? 0 : errno;
            if (err == EPERM) {
                why = "mount(2) is not permitted here";
                return {};
            }
            Check(err == 0, "mount ext4");
            mounts_.push_back(dir);
            return dir;
        }
        std::string mount;
        if (fs == Fs::Exfat) {
            // exfat-fuse takes only a block device ("Block device required").
            const std::string loop = AttachLoop(image, why);
            if (loop.empty()) return {};
            mount = "mount.exfat-fuse " + loop + " '" + dir + "'";
        } else {
            mount = (fs == Fs::Fat ? "fusefat -o rw+ '" : "ntfs-3g '") + image + "' '" + dir + "'";
        }
        if (Shell(mount, &out) != 0) {
            ADD_FAILURE() << mount << ": " << out;
            return {};
        }
        fuseMounts_.push_back(dir);
        return dir;
    }

    std::vector<std::string> fuseMounts_;
    std::vector<std::string> loops_;
};

#define MOUNT_IMAGE_OR_SKIP(var, fs)                                     \
    std::string var;                                                     \
    do {                                                                 \
        std::string why;                                                 \
        var = MountImage(fs, why);                                       \
        if (var.empty() && !why.empty()) {                               \
            GTEST_SKIP() << NameOf(fs) << " cannot be mounted: " << why; \
        }                                                                \
        ASSERT_FALSE(var.empty());                                       \
    } while (0)

// ---- FUSE file systems: a save works and changes nothing else -----------------------------

class FuseSaveTest : public FileSystemTest, public ::testing::WithParamInterface<Fs> {};

TEST_P(FuseSaveTest, SaveWritesTheRecordAndLeavesTheRestAlone) {
    MOUNT_IMAGE_OR_SKIP(mnt, GetParam());
    const std::string unit = mnt + "/unit.arm";
    const std::string other = mnt + "/other.arm";
    PutFile(unit, BytesOf(PatternRecord(kOldSeed)));
    PutFile(other, BytesOf(PatternRecord(7)));

    EXPECT_EQ(WriteOutcome(unit, PatternRecord(kNewSeed)), "ok");

    EXPECT_EQ(ReadFile(unit), BytesOf(PatternRecord(kNewSeed)));
    TArmyRecord rec;
    EXPECT_EQ(ReadOutcome(unit, rec), "ok");
    EXPECT_EQ(BytesOf(rec), BytesOf(PatternRecord(kNewSeed)));
    EXPECT_EQ(ReadFile(other), BytesOf(PatternRecord(7)));
    EXPECT_EQ(EntriesOf(mnt), (std::vector<std::string>{"other.arm", "unit.arm"}));
}

INSTANTIATE_TEST_SUITE_P(Fuse, FuseSaveTest, ::testing::Values(Fs::Fat, Fs::Exfat, Fs::Ntfs),
                         RowOfFs);

// ---- A folder read several files at a time: every file told apart --------------------------

// The listing of FAT through FUSE gives every file the same index; the read of a folder's files
// together takes identities from the listing, so there it must ask the files themselves, or an
// export would list one file of the folder and leave out the others as its other names.
class ListedReadTest : public FileSystemTest, public ::testing::WithParamInterface<Fs> {};

TEST_P(ListedReadTest, FilesReadTogetherAreToldApartAndHardLinksAreNot) {
    MOUNT_IMAGE_OR_SKIP(mnt, GetParam());
    for (int i = 0; i < 3; ++i)
        PutFile(mnt + "/u" + std::to_string(i) + ".arm", BytesOf(PatternRecord(i + 1)));
    const bool links = GetParam() == Fs::Ntfs;
    if (links) Check(::link((mnt + "/u0.arm").c_str(), (mnt + "/u3.arm").c_str()) == 0, "link");

    std::vector<std::string> names;
    std::vector<std::uint64_t> indexes;
    for (const ListedArmyFile& file : ListArmyFolder(mnt)) {
        ASSERT_EQ(file.listed, Listed::RegularFile) << file.path;
        names.push_back(file.path.substr(mnt.size() + 1));
        indexes.push_back(file.index);
    }
    ASSERT_EQ(names.size(), links ? 4u : 3u);
    std::vector<TArmyRecord> recs;
    const std::vector<std::optional<platform::FileId>> read =
        ReadListedArmyFiles(mnt, names, indexes, recs);
    std::vector<platform::FileId> ids;
    std::vector<bool> listed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Where the system reads no files together, each is read alone.
        TArmyRecord alone;
        const platform::FileId own = ReadArmyFile(mnt + "/" + names[i], alone, Listed::RegularFile);
        if (read[i]) {
            EXPECT_EQ(BytesOf(recs[i]), BytesOf(alone)) << names[i];
        }
        ids.push_back(read[i] ? *read[i] : own);
        listed.push_back(read[i].has_value());
    }
    ConfirmSharedIdentities(ids, listed, [&](std::size_t i) { return mnt + "/" + names[i]; });
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
    if (links) {
        EXPECT_EQ(ids[3], ids[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Fuse, ListedReadTest, ::testing::Values(Fs::Fat, Fs::Exfat, Fs::Ntfs),
                         RowOfFs);

// ---- Case-folding file systems: two spellings are one file --------------------------------

class CaseFoldingTest : public FileSystemTest, public ::testing::WithParamInterface<Fs> {};

TEST_P(CaseFoldingTest, TwoSpellingsAreOneFile) {
    MOUNT_IMAGE_OR_SKIP(mnt, GetParam());
    const std::string stored = mnt + "/KNIGHT.ARM";
    const std::string other = mnt + "/knight.arm";
    PutFile(stored, BytesOf(PatternRecord(kOldSeed)));

    {
        // Named twice in one batch: refused as one file.
        ArmyTransaction batch(16);
        batch.Lock(stored, TargetRule::ArmyFileOnly);
        EXPECT_EQ(Outcome([&] { batch.Lock(other, TargetRule::ArmyFileOnly); }),
                  std::to_string(kAccessDenied) + " the same file as " + stored +
                      "; name each file once");
    }
    {
        // Locked through one spelling, the file holds off a writer through the other.
        ArmyTransaction batch(16);
        batch.Lock(stored, TargetRule::ArmyFileOnly);
        const ChildResult writer = RunInChild(
            As::Root,
            [&] {
                return ChildResult{WriteOutcome(other, PatternRecord(kNewSeed)), ""};
            },
            std::chrono::milliseconds(1500));
        EXPECT_EQ(writer.outcome, "timed out: the operation blocked");
    }
    EXPECT_EQ(ReadFile(stored), BytesOf(PatternRecord(kOldSeed)));

    // A save through the other spelling keeps the name as the folder stores it.
    EXPECT_EQ(WriteOutcome(other, PatternRecord(kNewSeed)), "ok");
    EXPECT_EQ(EntriesOf(mnt), std::vector<std::string>{"KNIGHT.ARM"});
    EXPECT_EQ(ReadFile(stored), BytesOf(PatternRecord(kNewSeed)));
}

INSTANTIATE_TEST_SUITE_P(Fuse, CaseFoldingTest, ::testing::Values(Fs::Exfat, Fs::Fat),
                         [](const auto& row) {
                             return std::string(row.param == Fs::Fat ? "Fat" : "Exfat");
                         });

// ---- Inode flags ---------------------------------------------------------------------------

class InodeFlagsTest : public FileSystemTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InodeFlagsTest, ReplacementKeepsTheFlags) {
    std::string folder;
    if (GetParam()) {
        MOUNT_IMAGE_OR_SKIP(ext4, Fs::Ext4);
        folder = ext4;
    } else {
        MOUNT_OR_SKIP(MountTmpfs(Path("tmp"), "size=1m"), "a tmpfs");
        folder = Path("tmp");
    }
    const std::string unit = folder + "/unit.arm";
    WriteFile(unit, BytesOf(PatternRecord(kOldSeed)));
    const std::uint32_t flags = FS_NODUMP_FL | FS_NOATIME_FL;
    const int err = AddFlags(unit, flags);
    if (err == ENOTTY || err == EOPNOTSUPP) GTEST_SKIP() << "this file system has no such flags";
    ASSERT_EQ(err, 0) << std::strerror(err);
    const ino_t before = StatOf(unit).st_ino;

    EXPECT_EQ(WriteOutcome(unit, PatternRecord(kNewSeed)), "ok");

    EXPECT_NE(StatOf(unit).st_ino, before) << "replaced, not written in place";
    EXPECT_EQ(FlagsOf(unit) & flags, flags);
    EXPECT_EQ(ReadFile(unit), BytesOf(PatternRecord(kNewSeed)));
}

INSTANTIATE_TEST_SUITE_P(Flags, InodeFlagsTest, ::testing::Bool(),
                         [](const auto& row) { return std::string(row.param ? "Ext4" : "Tmpfs"); });

// ---- Set-id bits ---------------------------------------------------------------------------

class SetIdTest : public ArmyFileTest, public ::testing::WithParamInterface<mode_t> {};

// The owner saves a file in a folder it may not add to, so the record is written in place.
TEST_P(SetIdTest, WriteInPlaceByTheOwnerKeepsThem) {
    const std::string unit = Path("unit.arm");
    WriteFile(unit, BytesOf(PatternRecord(kOldSeed)));
    Check(::chown(unit.c_str(), NobodyUid(), NobodyGid()) == 0, "chown");
    Check(::chmod(unit.c_str(), GetParam()) == 0, "chmod");

    const ChildResult saved = RunInChild(As::Nobody, [&] {
        return ChildResult{WriteOutcome(unit, PatternRecord(kNewSeed)), ""};
    });

    EXPECT_EQ(saved.outcome, "ok");
    EXPECT_EQ(ReadFile(unit), BytesOf(PatternRecord(kNewSeed)));
    EXPECT_EQ(StatOf(unit).st_mode & 07777, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, SetIdTest, ::testing::Values(06770, 04755, 02770),
                         [](const auto& row) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Mode%04o", row.param);
                             return std::string(name);
                         });

// ---- Long names ----------------------------------------------------------------------------

class LongNameTest : public ArmyFileTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LongNameTest, SaveWorksAndFindsItsStaleTemporaryFile) {
    const std::string name = std::string(GetParam() - 4, 'n') + ".arm";
    const std::string unit = Path(name);
    WriteFile(unit, BytesOf(PatternRecord(kOldSeed)));

    EXPECT_EQ(WriteOutcome(unit, PatternRecord(kNewSeed)), "ok");
    EXPECT_EQ(ReadFile(unit), BytesOf(PatternRecord(kNewSeed)));
    EXPECT_EQ(EntriesOf(dir_), std::vector<std::string>{name});

    // What a killed save leaves is found and replaced by the next one.
    const std::string temp = TempPathOf(unit);
    EXPECT_LE(temp.size() - dir_.size() - 1, 255U);
    WriteFile(temp, "left by a killed save");
    EXPECT_EQ(WriteOutcome(unit, PatternRecord(kOldSeed)), "ok");
    EXPECT_EQ(ReadFile(unit), BytesOf(PatternRecord(kOldSeed)));
    EXPECT_EQ(EntriesOf(dir_), std::vector<std::string>{name});

    // Two long names that differ only at their end have temporary files of their own.
    const std::string sibling = Path(std::string(GetParam() - 4, 'n') + ".ARM");
    EXPECT_NE(TempPathOf(sibling), temp);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongNameTest, ::testing::Values(200, 242, 243, 244, 250, 255),
                         [](const auto& row) { return "Bytes" + std::to_string(row.param); });

}  // namespace
}  // namespace army
