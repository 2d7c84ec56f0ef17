// The one rule of what names an army file, and the one listing of a folder's army files, for
// every batch tool.
#include "armyfolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "errors.h"

namespace {

namespace fs = std::filesystem;

TEST(ArmyFolderTest, WhichNamesAreArmyFileNames) {
    const struct {
        const char* name;
        bool army;
    } cases[] = {
        {"knight.arm", true}, {"KNIGHT.ARM", true}, {"a.Arm", true},      {"..arm", true},
        {".arm", false},      {"arm", false},       {"a.arm.bak", false}, {"a.ar", false},
        {"a.arm ", false},    {"", false},          {"a.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(army::IsArmyFileName(c.name), c.army);
    }
}

// Every kind of entry a mod folder may hold, and whether the listing names it: what cannot be
// looked at is listed, so that reading it says why; folders, however reached, are not.
TEST(ArmyFolderTest, ListsArmyFilesAndLinksToThemSortedByName) {
    const fs::path dir =
        fs::temp_directory_path() / ("armyfolder_test." + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    for (const char* name : {"b.arm", "a.ARM", "a.arm.bak", ".arm", "notes.txt", "sub/x.arm"}) {
        std::ofstream(dir / name) << std::string(252, 'x');
    }
    fs::create_directory(dir / "folder.arm");
    fs::create_directory_symlink("sub", dir / "linked folder.arm");
    fs::create_symlink("b.arm", dir / "c link.arm");
    fs::create_symlink("gone.arm", dir / "dangling.arm");
    fs::create_symlink("loop2.arm", dir / "loop1.arm");
    fs::create_symlink("loop1.arm", dir / "loop2.arm");
    ASSERT_EQ(::mkfifo((dir / "pipe.arm").c_str(), 0644), 0);

    const std::string folder = dir.string() + "/";
    std::vector<std::string> expected;
    for (const char* name :
         {"a.ARM", "b.arm", "c link.arm", "dangling.arm", "loop1.arm", "loop2.arm", "pipe.arm"}) {
        expected.push_back(folder + name);
    }
    EXPECT_EQ(army::ListArmyFiles(folder), expected);
    EXPECT_THROW(army::ListArmyFiles((dir / "missing").string()), army::InOutError);
    fs::remove_all(dir);
}

}  // namespace
