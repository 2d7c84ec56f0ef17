// Which file a name is, and what a save keeps of it: the identities the platform layer gives
// (one for every name of one file, another for every other file), the refusal of two names of
// one file in one transaction, and, on Windows, the attributes, security descriptor and named
// streams a save keeps, and the devices it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "armyfile.h"
#include "errors.h"
#include "outcome.h"
#include "platform.h"
#include "record.h"
#include "transaction.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>
#endif

namespace army {
namespace {

namespace fs = std::filesystem;

std::string PatternBytes(unsigned seed) {
    std::string bytes(kArmyRecordSize, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 31 + seed) & 0xff);
    return bytes;
}

TArmyRecord PatternRecord(unsigned seed) {
    const std::string bytes = PatternBytes(seed);
    TArmyRecord rec;
    std::copy(bytes.begin(), bytes.end(), RecordBytes(rec).begin());
    return rec;
}

constexpr unsigned kOld = 1;
constexpr unsigned kNew = 2;

std::string ContentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

std::vector<std::string> EntriesOf(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder of the test's own in the system's temporary folder, removed afterwards.
class Identity : public ::testing::Test {
  protected:
    void SetUp() override {
        static std::atomic<int> count{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("quorvel-identity-" + std::to_string(platform::ProcessId()) + "-" +
                std::to_string(count++) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
#ifdef _WIN32
        // A read-only file is removed on Windows only once it is no longer read-only.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_))
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // With forward slashes, which both systems take.
    std::string Path(const std::string& name) const {
        std::string path = (dir_ / name).string();
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }
    // A new army file holding the record of `seed`.
    std::string MakeArmyFile(const std::string& name, unsigned seed = kOld) const {
        WriteBytes(dir_ / name, PatternBytes(seed));
        return Path(name);
    }

    fs::path dir_;
};

// ---- Identities ----------------------------------------------------------------------------

TEST_F(Identity, EveryNameOfOneFileHasItsIdentityAndNoOtherFileHasIt) {
    enum class Second { SameName, HardLink, Copy, Renamed };
    struct Case {
        const char* name;
        Second second;
        bool sameFile;
        std::uint64_t links;  // of the second name's file
    };
    const Case cases[] = {
        {"the same name looked at twice", Second::SameName, true, 1},
        {"a hard link", Second::HardLink, true, 2},
        {"a copy", Second::Copy, false, 1},
        {"the file renamed", Second::Renamed, true, 1},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = MakeArmyFile("a" + std::to_string(index) + ".arm");
        const std::string second = Path("b" + std::to_string(index++) + ".arm");
        const platform::FileId before = platform::StatusOrRaise(first).id;
        std::string looked = second;
        switch (c.second) {
            case Second::SameName:
                looked = first;
                break;
            case Second::HardLink:
                fs::create_hard_link(first, second);
                break;
            case Second::Copy:
                fs::copy_file(first, second);
                break;
            case Second::Renamed:
                fs::rename(first, second);
                break;
        }
        const platform::FileStatus named = platform::StatusOrRaise(looked);
        EXPECT_EQ(named.id == before, c.sameFile);
        EXPECT_EQ(named.links, c.links);
        // An open file tells the identity its name tells.
        platform::File open = platform::OpenForReading(looked);
        EXPECT_EQ(open.Status().id, named.id);
        open.Close();
    }
}

TEST(FileId, IdentitiesThatDifferOnlyInOneHalfOfTheIndexAreTwoFiles) {
    const platform::FileId one{7, 42, 0};
    const std::vector<platform::FileId> others = {{7, 42, 1}, {7, 43, 0}, {8, 42, 0}};
    std::map<platform::FileId, int> files{{one, 0}};
    for (const platform::FileId& other : others) {
        SCOPED_TRACE(std::to_string(other.device) + ":" + std::to_string(other.indexHigh) + ":" +
                     std::to_string(other.index));
        EXPECT_NE(other, one);
        EXPECT_TRUE(files.emplace(other, 1).second);
    }
    EXPECT_EQ(files.size(), 1 + others.size());
}

TEST_F(Identity, ATransactionRefusesTheSecondNameOfAFile) {
    const std::string first = MakeArmyFile("a.arm");
    const std::string second = Path("b.arm");
    fs::create_hard_link(first, second);
    ArmyTransaction transaction(2);
    const std::size_t a = transaction.Add(first, TargetRule::ArmyFileOnly);
    const std::size_t b = transaction.Add(second, TargetRule::ArmyFileOnly);
    transaction.LockAll();
    TArmyRecord rec;
    EXPECT_EQ(Outcome([&] { transaction.Read(a, rec); }), "ok");
    EXPECT_EQ(Outcome([&] { transaction.Read(b, rec); }),
              "5 the same file as " + first + "; name each file once");
}

TEST_F(Identity, ASaveThroughOneNameOfAFileShowsThroughItsOtherName) {
    const std::string first = MakeArmyFile("a.arm");
    const std::string second = Path("b.arm");
    fs::create_hard_link(first, second);
    const platform::FileId id = platform::StatusOrRaise(first).id;
    WriteArmyFile(first, PatternRecord(kNew));
    EXPECT_EQ(ContentOf(second), PatternBytes(kNew));
    // Written in place: a replacement would have parted the two names.
    EXPECT_EQ(platform::StatusOrRaise(first).id, id);
    EXPECT_EQ(platform::StatusOrRaise(second).id, id);
    EXPECT_EQ(platform::StatusOrRaise(second).links, 2u);
    EXPECT_EQ(EntriesOf(dir_), (std::vector<std::string>{"a.arm", "b.arm"}));
}

#ifdef _WIN32

// ---- What a save keeps on Windows ----------------------------------------------------------

DWORD AttributesOf(const std::string& path) {
    return ::GetFileAttributesW(fs::path(path).c_str());
}

DWORD VolumeFlagsOf(const std::string& path) {
    DWORD flags = 0;
    const std::wstring root = fs::path(path).root_path().wstring();
    if (!::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        return 0;
    return flags;
}

TEST(FileId, IsTheFileIdInfoOfTheFileWhereTheSystemAnswersIt) {
    const fs::path path = fs::temp_directory_path() /
                          ("quorvel-identity-id-" + std::to_string(platform::ProcessId()));
    WriteBytes(path, "x");
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    FILE_ID_INFO wide{};
    const bool answered =
        ::GetFileInformationByHandleEx(handle, FileIdInfo, &wide, sizeof wide) != 0;
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(::GetFileInformationByHandle(handle, &info));
    ::CloseHandle(handle);
    const platform::FileId id = platform::StatusOrRaise(path.string()).id;
    fs::remove(path);
    if (answered) {
        // All 128 bits, byte for byte: no half of a ReFS id dropped.
        std::uint8_t bytes[16];
        for (int i = 0; i < 8; ++i) {
            bytes[i] = static_cast<std::uint8_t>(id.index >> (8 * i));
            bytes[8 + i] = static_cast<std::uint8_t>(id.indexHigh >> (8 * i));
        }
        EXPECT_TRUE(std::equal(std::begin(bytes), std::end(bytes), wide.FileId.Identifier));
        EXPECT_EQ(id.device, wide.VolumeSerialNumber);
    } else {
        EXPECT_EQ(id.device, info.dwVolumeSerialNumber);
        EXPECT_EQ(id.index,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
        EXPECT_EQ(id.indexHigh, 0u);
    }
}

// Where a save cannot replace the file (Wine and FAT have no rename over an open file), it
// writes in place, which keeps everything: these tests check what the file holds after a save,
// whichever way it was saved.
TEST_F(Identity, ASaveKeepsTheAttributesItsOwnerSet) {
    struct Case {
        const char* name;
        DWORD attributes;
    };
    const Case cases[] = {
        {"hidden", FILE_ATTRIBUTE_HIDDEN},
        {"system", FILE_ATTRIBUTE_SYSTEM},
        {"not indexed", FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
        {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    };
    constexpr DWORD kKept =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    int index = 0;
    std::string unkept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeArmyFile(std::to_string(index++) + ".arm");
        ASSERT_TRUE(::SetFileAttributesW(fs::path(path).c_str(), c.attributes));
        // Wine 8 keeps hidden and not indexed, but not system.
        if ((AttributesOf(path) & kKept) != c.attributes) {
            unkept += std::string(unkept.empty() ? "" : ", ") + c.name;
            continue;
        }
        EXPECT_EQ(Outcome([&] { WriteArmyFile(path, PatternRecord(kNew)); }), "ok");
        EXPECT_EQ(ContentOf(path), PatternBytes(kNew));
        EXPECT_EQ(AttributesOf(path) & kKept, c.attributes);
        EXPECT_EQ(AttributesOf(path) & FILE_ATTRIBUTE_READONLY, 0u);
    }
    // Rows of an attribute the system does not keep (Wine 8: not indexed) show nothing; the
    // others must have been checked.
    EXPECT_LT(std::count(unkept.begin(), unkept.end(), ',') + (unkept.empty() ? 0 : 1),
              static_cast<std::ptrdiff_t>(std::size(cases)));
    if (!unkept.empty())
        std::cout << "note: this system keeps no such attribute: " << unkept << "\n";
}

// Windows refuses to open a read-only file for writing, and so the save is refused, the file
// left as it was. (Wine lets root open such a file; the layer refuses it all the same.)
TEST_F(Identity, AReadOnlyFileIsRefusedAndStaysAsItWas) {
    const std::string path = MakeArmyFile("a.arm");
    ASSERT_TRUE(::SetFileAttributesW(fs::path(path).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Outcome([&] { WriteArmyFile(path, PatternRecord(kNew)); }), "5 File access denied");
    EXPECT_EQ(ContentOf(path), PatternBytes(kOld));
    EXPECT_NE(AttributesOf(path) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(EntriesOf(dir_), std::vector<std::string>{"a.arm"});
}

// The access list of a file: its control flags (protected from inheritance or not) and its
// entries, as bytes.
struct Access {
    bool isProtected = false;
    std::string entries;
    bool operator==(const Access&) const = default;
};

Access AccessOf(const std::string& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error =
        ::GetNamedSecurityInfoW(fs::path(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, &dacl, nullptr, &descriptor);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS)) << path;
    if (error != ERROR_SUCCESS) return {};
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    Access access;
    access.isProtected = (control & SE_DACL_PROTECTED) != 0;
    if (dacl) access.entries.assign(reinterpret_cast<const char*>(dacl), dacl->AclSize);
    ::LocalFree(descriptor);
    return access;
}

// Gives the file a protected access list of its own, which no new file in its folder gets:
// full control for its owner and the administrators, reading for the users.
void GiveOwnAccess(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;FA;;;OW)(A;;FA;;;BA)(A;;FR;;;BU)", SDDL_REVISION_1, &descriptor, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    const DWORD error =
        ::SetNamedSecurityInfoW(fs::path(path).wstring().data(), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    ASSERT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
}

// The layer's attribute calls carry the security descriptor from one file to another (as a
// replacement gets it): under Wine too, where saves write in place and so never replace.
TEST_F(Identity, TheSecurityDescriptorIsAnAttributeThatCarriesTheAccessList) {
    if ((VolumeFlagsOf(Path("a.arm")) & FILE_PERSISTENT_ACLS) == 0)
        GTEST_SKIP() << "this volume keeps no security descriptors";
    const std::string from = MakeArmyFile("from.arm");
    const std::string to = MakeArmyFile("to.arm");
    GiveOwnAccess(from);
    const Access wanted = AccessOf(from);
    const platform::File source = platform::OpenForReading(from);
    fs::remove(to);  // created again as a replacement is, by the layer
    std::optional<platform::File> target = platform::CreateNew(to, 0600);
    ASSERT_TRUE(target);
    const std::vector<std::string> names = source.AttributeNames();
    ASSERT_NE(std::find(names.begin(), names.end(), "security"), names.end());
    const std::string descriptor = source.AttributeValue("security");
    EXPECT_TRUE(::IsValidSecurityDescriptor(const_cast<char*>(descriptor.data())));
    ASSERT_TRUE(target->SetAttribute("security", descriptor));
    // A descriptor cannot be removed, bytes that are none cannot be set, and nothing but a
    // named stream or the descriptor is an attribute.
    EXPECT_FALSE(target->RemoveAttribute("security"));
    EXPECT_FALSE(target->SetAttribute("security", "no descriptor"));
    EXPECT_EQ(Outcome([&] { (void)source.AttributeValue("user.comment"); }), "2 File not found");
    if (!wanted.isProtected) {
        GTEST_SKIP() << "this system does not keep the access list it is given (Wine 8 answers "
                        "one made of the Unix permission bits): only the calls were checked";
    }
    ASSERT_NE(AccessOf(MakeArmyFile("new.arm")), wanted) << "a new file would have it anyway";
    EXPECT_EQ(AccessOf(to), wanted);
}

TEST_F(Identity, ASaveKeepsTheAccessList) {
    if ((VolumeFlagsOf(Path("a.arm")) & FILE_PERSISTENT_ACLS) == 0)
        GTEST_SKIP() << "this volume keeps no security descriptors";
    const std::string path = MakeArmyFile("a.arm");
    GiveOwnAccess(path);
    const Access before = AccessOf(path);
    if (!before.isProtected) {
        GTEST_SKIP() << "this system does not keep the access list it is given (Wine 8 answers "
                        "one made of the Unix permission bits)";
    }
    ASSERT_NE(AccessOf(MakeArmyFile("new.arm")), before) << "a new file would have it anyway";
    EXPECT_EQ(Outcome([&] { WriteArmyFile(path, PatternRecord(kNew)); }), "ok");
    EXPECT_EQ(ContentOf(path), PatternBytes(kNew));
    EXPECT_EQ(AccessOf(path), before);
}

// A named stream is kept by a replacement, or the file is written in place. Wine 8 has no
// named streams (its volumes say so, and "a.arm:note" names a file of its own there): it shows
// only that the layer then lists none and makes no such file; real NTFS shows the stream kept.
TEST_F(Identity, ASaveKeepsTheNamedStreams) {
    const std::string path = MakeArmyFile("a.arm");
    const platform::File file = platform::OpenForReading(path);
    if ((VolumeFlagsOf(path) & FILE_NAMED_STREAMS) == 0) {
        for (const std::string& name : file.AttributeNames())
            EXPECT_EQ(name.find(':'), std::string::npos) << name;
        EXPECT_EQ(Outcome([&] { (void)file.AttributeValue(":note:$DATA"); }), "2 File not found");
        std::optional<platform::File> writable = platform::OpenForWriting(path);
        ASSERT_TRUE(writable);
        EXPECT_FALSE(writable->SetAttribute(":note:$DATA", "beside the record"));
        writable->Close();
        EXPECT_EQ(Outcome([&] { WriteArmyFile(path, PatternRecord(kNew)); }), "ok");
        EXPECT_EQ(ContentOf(path), PatternBytes(kNew));
        EXPECT_EQ(EntriesOf(dir_), std::vector<std::string>{"a.arm"});
        GTEST_SKIP() << "this volume has no named streams: only their absence was checked";
    }
    WriteBytes(path + ":note", "kept beside the record");
    WriteBytes(path + ":Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
    const std::vector<std::string> names = file.AttributeNames();
    EXPECT_NE(std::find(names.begin(), names.end(), ":note:$DATA"), names.end());
    EXPECT_EQ(file.AttributeValue(":note:$DATA"), "kept beside the record");
    EXPECT_EQ(Outcome([&] { WriteArmyFile(path, PatternRecord(kNew)); }), "ok");
    EXPECT_EQ(ContentOf(path), PatternBytes(kNew));
    EXPECT_EQ(ContentOf(path + ":note"), "kept beside the record");
    EXPECT_EQ(ContentOf(path + ":Zone.Identifier"), "[ZoneTransfer]\r\nZoneId=3\r\n");
    EXPECT_EQ(EntriesOf(dir_), std::vector<std::string>{"a.arm"});
}

// ---- Devices -------------------------------------------------------------------------------

TEST_F(Identity, DevicesAndPipesAreRefusedWithoutBeingOpened) {
    const std::wstring pipe =
        L"\\\\.\\pipe\\quorvel-identity-" + std::to_wstring(platform::ProcessId());
    // One instance only: a client that connected to it would leave none for the check below.
    const HANDLE server = ::CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1,
                                             512, 512, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    struct Case {
        std::string name;
        std::string path;
        bool write;
    };
    const std::string pipePath = fs::path(pipe).string();
    std::string slashedPipe = pipePath;
    std::replace(slashedPipe.begin(), slashedPipe.end(), '\\', '/');
    const std::vector<Case> cases = {
        // clang-format off
        {"read NUL", "NUL", false},
        {"read nul.arm in a folder", Path("nul.arm"), false},
        {"read CON", "CON", false},
        {"read COM1.arm", Path("COM1.arm"), false},
        {"read a pipe", pipePath, false},
        {"read a pipe named with forward slashes", slashedPipe, false},
        {"read a device by its device path", "\\\\.\\NUL", false},
        {"write NUL", "NUL", true},
        {"write con.arm in a folder", Path("con.arm"), true},
        {"write a pipe", pipePath, true},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TArmyRecord rec = PatternRecord(kOld);
        const std::string outcome =
            c.write ? Outcome([&] { WriteArmyFile(c.path, PatternRecord(kNew)); })
                    : Outcome([&] { ReadArmyFile(c.path, rec); });
        EXPECT_TRUE(outcome.starts_with("3 Invalid filename: ") &&
                    outcome.find(" device on Windows") != std::string::npos)
            << outcome;
        EXPECT_EQ(std::string(RecordBytes(rec).begin(), RecordBytes(rec).end()),
                  PatternBytes(kOld));
    }
    // The pipe's one instance is still free: nothing connected to it.
    const HANDLE client =
        ::CreateFileW(pipe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(client, INVALID_HANDLE_VALUE) << ::GetLastError();
    if (client != INVALID_HANDLE_VALUE) ::CloseHandle(client);
    ::CloseHandle(server);
    EXPECT_TRUE(EntriesOf(dir_).empty());

    // A file's own path written to pass long names through (\\?\C:\...) names no device,
    // nor does a name that only begins like one.
    for (const char* name : {"console.arm", "nul2.arm", "com10.arm"}) {
        SCOPED_TRACE(name);
        const std::string path = MakeArmyFile(name);
        std::string longPath = "\\\\?\\" + path;
        std::replace(longPath.begin(), longPath.end(), '/', '\\');
        TArmyRecord rec;
        EXPECT_EQ(Outcome([&] { ReadArmyFile(longPath, rec); }), "ok");
        EXPECT_EQ(std::string(RecordBytes(rec).begin(), RecordBytes(rec).end()),
                  PatternBytes(kOld));
        EXPECT_EQ(Outcome([&] { ReadArmyFile(path, rec); }), "ok");
    }
}

#endif  // _WIN32

}  // namespace
}  // namespace army
