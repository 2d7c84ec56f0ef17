#include "csv.h"

#include <gtest/gtest.h>

namespace {

using Cells = std::vector<std::string>;

TEST(Csv, ParsesQuotedAndPlainFields) {
    const auto rows = csv::Parse(
        "\xEF\xBB\xBF"
        "a,b,c\r\n"
        "\"x, y\",\"say \"\"hi\"\"\",\"two\r\nlines\"\n"
        ",,\r\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].cells, (Cells{"a", "b", "c"}));
    EXPECT_EQ(rows[1].cells, (Cells{"x, y", "say \"hi\"", "two\r\nlines"}));
    EXPECT_EQ(rows[2].cells, (Cells{"", "", ""}));
    EXPECT_EQ(rows[1].line, 2);
    EXPECT_EQ(rows[2].line, 4);  // the quoted line break moved it down
}

TEST(Csv, RefusesMalformedText) {
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"a,\"open\r\nstill", 1},
        {"a,b\r\nx\"y,z\r\n", 2},
        {"\"closed\"tail,b\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            csv::Parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const csv::ParseError& e) {
            EXPECT_EQ(e.line(), c.line);
        }
    }
}

TEST(Csv, WritesWhatItReadsBack) {
    const Cells fields{"plain", "with,comma", "with \"quote\"", "line\nbreak", " padded", ""};
    const std::string record = csv::Record(fields);
    EXPECT_EQ(record,
              "plain,\"with,comma\",\"with \"\"quote\"\"\",\"line\nbreak\",\" padded\",\r\n");
    const auto rows = csv::Parse(record);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells, fields);

    // A first cell that begins with a byte order mark keeps it.
    const Cells marked{"\xEF\xBB\xBFname", "x"};
    EXPECT_EQ(csv::Parse(csv::Record(marked)).at(0).cells, marked);
}

}  // namespace
