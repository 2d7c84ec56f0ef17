// The wildcards quorvel-arm expands itself on Windows. The matcher and the expansion are the
// same code on both systems, so that they are tested here too, on the folders of Linux.
#include "wildcards.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cli {
namespace {

TEST(Wildcards, MatchAsWindowsMatchesNames) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"knight.arm", "*.arm", true},
        {"knight.arm", "*", true},
        {"knight.arm", "knight.arm", true},
        {"KNIGHT.ARM", "*.arm", true},  // either case, as Windows compares names
        {"knight.arm", "K*.ARM", true},
        {"knight.arm", "*.csv", false},
        {"knight.arm", "k?ight.arm", true},
        {"knight.arm", "k???ght.arm", false},
        {"knight.arm", "?night.arm", true},
        {"knight.arm", "knight.arm?", false},
        {"knight.arm", "*i*t*", true},
        {"knight.arm", "*x*", false},
        {"knight.arm.bak", "*.arm", false},
        {"a.arm.arm", "*.arm", true},
        {"", "*", true},
        {"", "?", false},
        {"Réserve ✓.arm", "R?serve ?.arm", true},  // '?' is one character, not one byte
        {"Réserve ✓.arm", "R??serve*", false},
        {"é.arm", "?.arm", true},
        {"aaa", "a*a*a", true},
        {"aa", "a*a*a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches);
    }
}

class WildcardFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorvel-wildcards-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::create_directory(dir_ / "units");
        for (const char* name : {"wolf.arm", "knight.arm", "Archer.ARM", "notes.txt", "é.arm"})
            std::ofstream(dir_ / "units" / name) << "x";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Units() const { return (dir_ / "units").string(); }

    std::filesystem::path dir_;
};

TEST_F(WildcardFolder, ExpandsTheLastNameInItsFolderSortedByName) {
    const std::string u = Units() + "/";
    struct Case {
        std::vector<std::string> operands;
        std::vector<std::string> expanded;
    };
    const Case cases[] = {
        {{u + "*.arm"}, {u + "Archer.ARM", u + "knight.arm", u + "wolf.arm", u + "é.arm"}},
        {{u + "?.arm"}, {u + "é.arm"}},
        {{u + "k*"}, {u + "knight.arm"}},
        // Names without a wildcard pass as they are, before and after a pattern.
        {{"a.arm", u + "w*", "b.arm"}, {"a.arm", u + "wolf.arm", "b.arm"}},
        // A pattern that matches nothing stays, so that reading it names it.
        {{u + "*.csv"}, {u + "*.csv"}},
        // A wildcard in a folder's name is no pattern: that folder is read as it is named.
        {{dir_.string() + "/u*/knight.arm"}, {dir_.string() + "/u*/knight.arm"}},
        // A missing folder: the pattern stays.
        {{dir_.string() + "/missing/*.arm"}, {dir_.string() + "/missing/*.arm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operands.front());
        EXPECT_EQ(ExpandWildcards(c.operands), c.expanded);
    }
}

TEST_F(WildcardFolder, ExpandsInTheWorkingFolderWithoutAFolderPart) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(Units());
    const std::vector<std::string> expanded = ExpandWildcards({"*.txt", "w*.arm"});
    std::filesystem::current_path(before);
    EXPECT_EQ(expanded, (std::vector<std::string>{"notes.txt", "wolf.arm"}));
}

}  // namespace
}  // namespace cli
