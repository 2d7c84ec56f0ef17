#include "derive.h"

#include <gtest/gtest.h>

namespace army {
namespace {

TEST(FileStemOf, TakesTheLastComponentUpToItsFirstDot) {
    struct Case {
        const char* path;
        const char* stem;
    };
    const Case cases[] = {
        {"knight.arm", "knight"},
        {"/games/old.units/orc.arm", "orc"},
        {"D:\\games\\old.units\\orc.arm", "orc"},
        {"mixed/a.b\\elf.x.arm", "elf"},
        {"/games/plain", ""},
        {"/games/.hidden", ""},
        {"longername.arm", "longername"},
        {"", ""},
        {"dir.d/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileStemOf(c.path), c.stem);
    }
}

TEST(SoundMarkerFor, FiveWhenThereAreSounds) {
    EXPECT_EQ(SoundMarkerFor(0), 0u);
    EXPECT_EQ(SoundMarkerFor(1), 5u);
    EXPECT_EQ(SoundMarkerFor(65535), 5u);
}

}  // namespace
}  // namespace army
