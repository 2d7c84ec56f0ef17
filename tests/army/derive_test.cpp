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
        // In the record's code page: one byte a character, '?' for one it cannot hold, and the
        // bytes as they are of a name that is no UTF-8.
        {"C:\\mods\\Drachenk\xC3\xB6nig.arm", "Drachenk\xF6nig"},
        {"/mods/K\xC3\xB6nigin \xE2\x82\xAC.arm", "K\xF6nigin \x80"},
        {"/mods/\xD0\x94\xD1\x80\xD0\xB0\xD0\xBA\xD0\xBE\xD0\xBD.arm", "??????"},
        {"/mods/\xF6rk.arm", "\xF6rk"},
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
