/*
 * Checks the conversions between the record's one-byte code page and Unicode characters. Every
 * byte from 1 to 255 maps to its own character and back, and characters outside the page map to no
 * byte. Description text turns a CR LF pair into one newline and shows a lone CR or LF as a
 * visible symbol. UTF-8 conversion round-trips any character and refuses malformed input.
 */
#include "codepage.h"

#include <gtest/gtest.h>

#include <set>

namespace army {
namespace {

TEST(CodePage, EveryByteIsOneCharacterAndBack) {
    std::set<char32_t> seen;
    // Byte 0 is left out here, because the NUL character is among those with no byte in the test
    // below.
    for (int b = 1; b <= 255; ++b) {
        SCOPED_TRACE(b);
        const char32_t ch = ByteToChar(static_cast<std::uint8_t>(b));
        // Two bytes giving one character would make the mapping lossy, since CharToByte can return
        // only one of them.
        EXPECT_TRUE(seen.insert(ch).second) << "two bytes give one character";
        ASSERT_TRUE(CharToByte(ch).has_value());
        EXPECT_EQ(*CharToByte(ch), b);
    }
}

TEST(CodePage, KnownCharacters) {
    struct Case {
        std::uint8_t byte;
        char32_t ch;
    };
    const Case cases[] = {
        {0x41, U'A'},      {0x80, U'\u20AC'}, {0x81, U'\u0081'}, {0x8D, U'\u008D'},
        {0x8F, U'\u008F'}, {0x90, U'\u0090'}, {0x9D, U'\u009D'}, {0x9F, U'\u0178'},
        {0xA0, U'\u00A0'}, {0xE9, U'\u00E9'}, {0xFF, U'\u00FF'}, {0x99, U'\u2122'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(ByteToChar(c.byte), c.ch);
    }
}

TEST(CodePage, CharactersOutsideTheCodePageHaveNoByte) {
    for (char32_t ch : {U'\0', U'\u0100', U'\u0416', U'\u4E2D', U'\u240D', U'\U0001F600'}) {
        SCOPED_TRACE(static_cast<unsigned>(ch));
        EXPECT_FALSE(CharToByte(ch).has_value());
    }
    EXPECT_FALSE(CharsToBytes(U"ab\u0416").has_value());
    EXPECT_EQ(CharsToBytes(U"caf\u00E9 \u20AC"), std::string("caf\xE9 \x80"));
}

TEST(CodePage, DescriptionLineBreaksAndLoneControlsRoundTrip) {
    struct Case {
        std::string bytes;
        std::u32string shown;
    };
    // In "\r\r\n" the first CR is lone and shown as U+240D, while the pair after it becomes the
    // newline.
    const Case cases[] = {
        {"ab\r\nc", U"ab\nc"},
        {"a\rb", U"a\u240Db"},
        {"a\nb", U"a\u240Ab"},
        {"\n\r", U"\u240A\u240D"},
        {"\r\r\n", U"\u240D\n"},
        {"x\xA0y", U"x\u00A0y"},
        {"", U""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DescriptionToChars(c.bytes), c.shown);
        EXPECT_EQ(CharsToDescription(c.shown), c.bytes);
    }
    // The text "ab\nc" has four characters, but its newline is stored as CR LF, so five bytes.
    EXPECT_EQ(StoredDescriptionLength(U"ab\nc"), 5u);
    EXPECT_FALSE(CharsToDescription(U"a\u0416").has_value());
}

TEST(CodePage, Utf8RoundTripsAndRefusesMalformedInput) {
    // U+1F600 has no byte in the code page, so UTF-8 conversion is not limited to it.
    const std::u32string chars = U"a\u00E9\u20AC\U0001F600\u0081";
    EXPECT_EQ(CharsToUtf8(chars), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC2\x81");
    EXPECT_EQ(Utf8ToChars(CharsToUtf8(chars)), chars);
    // These cases are a truncated two-byte lead, an overlong NUL, an encoded surrogate, 0xFF, a
    // stray continuation byte and a cut-off three-byte sequence.
    for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xFF", "a\x80", "\xE2\x82"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Utf8ToChars(bad).has_value());
    }
}

}  // namespace
}  // namespace army
