// The one rule of what names an army file, for every batch tool.
#include <gtest/gtest.h>

#include "armyfilename.h"

namespace {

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

}  // namespace
