#include "paths.h"

#include <gtest/gtest.h>

#include <string>

#include "errors.h"
#include "platform.h"

namespace army {
namespace {

// How a path splits into its folder and its last name, and the length of its root. The rows
// before the Windows ones hold on both systems; those after `#ifdef _WIN32` are Windows' own,
// and those after `#else` show that on Linux '\' and "C:" are characters of a name.
struct SplitCase {
    const char* path;
    const char* parent;
    const char* base;
    std::size_t root;
};

const SplitCase kSplitCases[] = {
    {"knight.arm", ".", "knight.arm", 0},
    {"units/knight.arm", "units", "knight.arm", 0},
    {"a/b/c.arm", "a/b", "c.arm", 0},
    {"/knight.arm", "/", "knight.arm", 1},
    {"/", "/", "", 1},
    {"/games/units/", "/games/units", "", 1},
    {"units/", "units", "", 0},
    {"", ".", "", 0},
#ifdef _WIN32
    {"units\\knight.arm", "units", "knight.arm", 0},
    {"a\\b/c.arm", "a\\b", "c.arm", 0},
    {"C:\\units\\knight.arm", "C:\\units", "knight.arm", 3},
    {"C:\\knight.arm", "C:\\", "knight.arm", 3},
    {"C:/knight.arm", "C:/", "knight.arm", 3},
    {"C:\\", "C:\\", "", 3},
    {"C:", "C:", "", 2},
    {"c:knight.arm", "c:", "knight.arm", 2},
    {"C:units\\knight.arm", "C:units", "knight.arm", 2},
    {"\\knight.arm", "\\", "knight.arm", 1},
    {"\\\\server\\share\\knight.arm", "\\\\server\\share\\", "knight.arm", 15},
    {"\\\\server\\share\\units\\knight.arm", "\\\\server\\share\\units", "knight.arm", 15},
    {"\\\\server\\share", "\\\\server\\share", "", 14},
    {"//server/share/knight.arm", "//server/share/", "knight.arm", 15},
    {"\\\\?\\C:\\units\\knight.arm", "\\\\?\\C:\\units", "knight.arm", 7},
    {"\\\\?\\C:\\knight.arm", "\\\\?\\C:\\", "knight.arm", 7},
    {"\\\\?\\UNC\\server\\share\\knight.arm", "\\\\?\\UNC\\server\\share\\", "knight.arm", 21},
    {"\\\\.\\NUL", "\\\\.\\NUL", "", 7},
    // A name with a colon after its first character is no drive.
    {"units:\\knight.arm", "units:", "knight.arm", 0},
#else
    {"units\\knight.arm", ".", "units\\knight.arm", 0},
    {"C:\\knight.arm", ".", "C:\\knight.arm", 0},
    {"C:/knight.arm", "C:", "knight.arm", 0},
    {"\\\\server\\share\\x.arm", ".", "\\\\server\\share\\x.arm", 0},
    {"//server/share/x.arm", "//server/share", "x.arm", 1},
#endif
};

TEST(Paths, SplitIntoFolderAndName) {
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ParentOf(c.path), c.parent);
        EXPECT_EQ(BaseNameOf(c.path), c.base);
        EXPECT_EQ(RootLength(c.path), c.root);
    }
}

TEST(Paths, JoinKeepsTheFolderSeparator) {
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    const Case cases[] = {
        {"units/", "knight.arm", "units/knight.arm"},
        {"/", "knight.arm", "/knight.arm"},
        {"", "knight.arm", "knight.arm"},
        {"a/b", "c.arm", "a/b/c.arm"},
#ifdef _WIN32
        {"units", "knight.arm", "units\\knight.arm"},  // Windows' own separator
        {"units\\", "knight.arm", "units\\knight.arm"},
        {"C:\\units", "knight.arm", "C:\\units\\knight.arm"},
        {"C:\\", "knight.arm", "C:\\knight.arm"},
        {"C:", "knight.arm", "C:knight.arm"},
        {"Z:/games/units", "knight.arm", "Z:/games/units/knight.arm"},
        {"\\\\server\\share", "knight.arm", "\\\\server\\share\\knight.arm"},
        {"a/b\\c", "d.arm", "a/b\\c\\d.arm"},
        {"\\\\?\\C:", "knight.arm", "\\\\?\\C:knight.arm"},
#else
        {"units", "knight.arm", "units/knight.arm"},
        {"units\\", "knight.arm", "units\\/knight.arm"},
        {"C:", "knight.arm", "C:/knight.arm"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        const std::string joined = JoinPath(c.folder, c.name);
        EXPECT_EQ(joined, c.joined);
        // A joined path splits back into the name and (but for a folder of its own separator)
        // the folder.
        EXPECT_EQ(BaseNameOf(joined), c.name);
    }
}

TEST(Paths, PortablePathWritesSlashes) {
    struct Case {
        const char* path;
        const char* portable;
    };
    const Case cases[] = {
        {"units/knight.arm", "units/knight.arm"},
        {"../units/knight.arm", "../units/knight.arm"},
#ifdef _WIN32
        {"units\\knight.arm", "units/knight.arm"},
        {"..\\a/b\\knight.arm", "../a/b/knight.arm"},
        {"C:\\games\\knight.arm", "C:/games/knight.arm"},
#else
        {"units\\knight.arm", "units\\knight.arm"},               // one name on Linux
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PortablePath(c.path), c.portable);
    }
}

TEST(Paths, WindowsDeviceNames) {
    struct Case {
        const char* name;
        bool device;
    };
    const Case cases[] = {
        {"CON", true},
        {"con", true},
        {"NUL", true},
        {"nul.csv", true},
        {"aux.arm", true},
        {"Aux.Arm", true},
        {"PRN.txt", true},
        {"COM1", true},
        {"com9.arm", true},
        {"LPT1", true},
        {"lpt9.csv", true},
        {"NUL.tar.gz", true},
        {"nul .arm", true},  // Windows drops the spaces before the dot
        {"CON.", true},
        {"CONIN$", true},
        {"conout$.txt", true},
        {"COM\u00b9.arm", true},
        {"COM0", false},
        {"COM10", false},
        {"LPT", false},
        {"COM", false},
        {"console.arm", false},
        {"nullity.arm", false},
        {"auxiliary.csv", false},
        {"knight.arm", false},
        {".nul", false},
        {"x.nul", false},
        {"", false},
        {" nul", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsWindowsDeviceName(c.name), c.device);
        const std::string path = std::string("units/") + c.name;
        if (c.device) {
            EXPECT_THROW(CheckNotWindowsDevice(path), InOutError);
        } else {
            EXPECT_NO_THROW(CheckNotWindowsDevice(path));
        }
    }
    // The message names the device as Windows takes it, and the refusal is an invalid name.
    try {
        CheckNotWindowsDevice("units/Aux.arm");
        ADD_FAILURE() << "aux.arm accepted";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.code(), kInvalidFilename);
        EXPECT_STREQ(e.what(),
                     "Invalid filename: AUX is a device on Windows (whatever the extension), not "
                     "a file");
    }
    // Only the last name counts: a folder of such a name is refused when it is opened itself.
    EXPECT_NO_THROW(CheckNotWindowsDevice("con/knight.arm"));
#ifdef _WIN32
    // The devices' own namespace, but for a file's path within it: a drive's, a share's, a
    // volume's.
    for (const char* device : {"\\\\.\\NUL", "\\\\.\\COM1", "//./PhysicalDrive0", "\\\\.\\pipe\\x",
                               "\\\\?\\pipe\\x", "\\\\?\\GLOBALROOT\\Device\\Null"})
        EXPECT_THROW(CheckNotWindowsDevice(device), InOutError) << device;
    for (const char* file : {"\\\\.\\C:\\units\\knight.arm", "\\\\?\\C:\\units\\knight.arm",
                             "\\\\?\\UNC\\server\\share\\knight.arm",
                             "\\\\?\\Volume{0b7d4c2a-1111-2222-3333-444455556666}\\knight.arm"})
        EXPECT_NO_THROW(CheckNotWindowsDevice(file)) << file;
#else
    EXPECT_NO_THROW(CheckNotWindowsDevice("\\\\.\\knight.arm"));  // one name on Linux
#endif
}

#ifdef _WIN32
// The form of a path the Win32 calls are given: a short one as it is, a long one full and with
// "\\?\", which lifts MAX_PATH on every Windows (Wine has no such limit, so that only these
// rows see the prefix there).
TEST(Paths, Win32PathPrefixesLongPaths) {
    std::string deep;
    for (int i = 0; i < 30; ++i)
        deep += "folder" + std::to_string(i) + "\\";
    deep += "knight.arm";
    std::wstring wideDeep(deep.begin(), deep.end());
    struct Case {
        std::string path;
        std::wstring expected;
    };
    const Case cases[] = {
        {"units/knight.arm", L"units/knight.arm"},
        {"C:\\units\\knight.arm", L"C:\\units\\knight.arm"},
        {"C:\\" + deep, L"\\\\?\\C:\\" + wideDeep},
        // '/' and ".." are resolved, which "\\?\" would leave to the file system.
        {"C:/games/../" + deep, L"\\\\?\\C:\\" + wideDeep},
        {"\\\\server\\share\\" + deep, L"\\\\?\\UNC\\server\\share\\" + wideDeep},
        {"\\\\?\\C:\\" + deep, L"\\\\?\\C:\\" + wideDeep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(platform::Win32Path(c.path) == c.expected);
    }
    // A relative long path starts at the working folder.
    const std::wstring relative = platform::Win32Path(deep);
    EXPECT_TRUE(relative.starts_with(L"\\\\?\\"));
    EXPECT_TRUE(relative.ends_with(L"\\" + wideDeep));
    // A device's name is refused before any call is made.
    EXPECT_THROW(platform::Win32Path("units\\nul.csv"), InOutError);
}
#endif

}  // namespace
}  // namespace army
