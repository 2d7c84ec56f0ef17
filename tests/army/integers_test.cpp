/*
 * Checks that StrToInt accepts decimal and hexadecimal texts with leading spaces and a sign, and
 * returns their 32-bit values. It also checks that every refused text throws a ConvertError whose
 * message quotes the whole text.
 */
#include "integers.h"

#include <gtest/gtest.h>

#include "errors.h"

namespace army {
namespace {

TEST(StrToInt, AcceptedTexts) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // -2147483647 - 1 spells the lowest int32 because 2147483648 alone overflows int. The hex rows
    // show that eight hex digits are read as 32 bits, so "$FFFFFFFF" gives -1.
    const Case cases[] = {
        {"0", 0},
        {"007", 7},
        {"  42", 42},
        {"+5", 5},
        {"-5", -5},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$1F", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"0x1F", 31},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$80000000", -2147483647 - 1},
        {" +0x7fffffff", 2147483647},
        {"00000000000000000001", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(c.text), c.value);
    }
}

TEST(StrToInt, RefusedTextsNameTheWholeText) {
    // Each text must throw: trailing spaces, a tab, a sign after "$", "0X", doubled signs, and
    // values beyond 32 bits.
    const char* texts[] = {
        "",           " ",           "12a",         "1 ",  "- 1", "+-1",        "--1",
        "2147483648", "-2147483649", "99999999999", "$",   "0x",  "$100000000", "$G",
        "1.5",        "\t1",         "0X1F",        "1e3", "$-1",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted";
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

}  // namespace
}  // namespace army
