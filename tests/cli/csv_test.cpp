/*
 * Tests the CSV reader and writer. csv::Parse turns text into rows of cells, and each row keeps
 * the line it starts on. On malformed text it throws csv::ParseError, which carries a line and a
 * message. csv::Record writes one CR LF-terminated record that Parse reads back. The cases follow
 * what spreadsheets save: a byte order mark, quoted fields, ';' chosen by the header, and trailing
 * empty columns and blank lines.
 */
#include "csv.h"

#include <gtest/gtest.h>

namespace {

using Cells = std::vector<std::string>;

TEST(Csv, ParsesQuotedAndPlainFields) {
    const auto rows = csv::Parse(
        "\xEF\xBB\xBF"
        "a,b,c\r\n"
        "\"x, y\",\"say \"\"hi\"\"\",\"two\r\nlines\"\n"
        ",,\r\n"
        "\r\n"
        "d,e,f");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].cells, (Cells{"a", "b", "c"}));
    EXPECT_EQ(rows[1].cells, (Cells{"x, y", "say \"hi\"", "two\r\nlines"}));
    EXPECT_EQ(rows[2].cells, (Cells{"", "", ""}));
    EXPECT_EQ(rows[1].line, 2);
    EXPECT_EQ(rows[2].line, 4);             // the quoted line break moved it down
    EXPECT_EQ(rows[3].cells, (Cells{""}));  // a blank line before the end is a record
    EXPECT_EQ(rows[4].cells, (Cells{"d", "e", "f"}));
}

// What spreadsheets save: ';' in locales whose decimal mark is the comma, a separator after
// every record's last field, blank lines after the last record.
TEST(Csv, ReadsWhatSpreadsheetsSave) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<Cells> rows;
    };
    // The header picks the separator: ';' only when it holds a ';' outside quotes and no comma. A
    // separator ending the header drops that empty column from every row whose last cell is empty.
    // Blank lines at the end are dropped, unlike the blank line in the middle in the test above.
    const Case cases[] = {
        {"semicolons",
         "File;Name;Cost\r\na.arm;\"x; y, z\";3\r\n",
         {{"File", "Name", "Cost"}, {"a.arm", "x; y, z", "3"}}},
        {"semicolons after a byte order mark",
         "\xEF\xBB\xBF"
         "File;Name\r\nb.arm;B\r\n",
         {{"File", "Name"}, {"b.arm", "B"}}},
        {"a comma in the header keeps commas",
         "File,Name;x\r\na.arm,A;B\r\n",
         {{"File", "Name;x"}, {"a.arm", "A;B"}}},
        {"a quoted semicolon in a comma header",
         "File,\"a;b\"\r\nx,y\r\n",
         {{"File", "a;b"}, {"x", "y"}}},
        {"a ';' only inside quotes", "\"a;b\"\r\nx;y\r\n", {{"a;b"}, {"x;y"}}},
        {"trailing empty column",
         "File,Name,\r\na.arm,A,\r\nb.arm,B\r\n",
         {{"File", "Name"}, {"a.arm", "A"}, {"b.arm", "B"}}},
        {"trailing empty column with semicolons",
         "File;Name;\na.arm;A;\n",
         {{"File", "Name"}, {"a.arm", "A"}}},
        {"a value in the unnamed column stays",
         "File,Name,\r\na.arm,A,x\r\n",
         {{"File", "Name"}, {"a.arm", "A", "x"}}},
        {"blank lines at the end",
         "File,Name\r\na.arm,A\r\n\r\n\r\n\n",
         {{"File", "Name"}, {"a.arm", "A"}}},
        {"only blank lines", "\r\n\r\n", {}},
        {"a quoted empty last record stays", "File\r\n\"\"\r\n\r\n", {{"File"}, {""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Cells> cells;
        for (const csv::Row& row : csv::Parse(c.text))
            cells.push_back(row.cells);
        EXPECT_EQ(cells, c.rows);
    }
}

TEST(Csv, RefusesMalformedText) {
    struct Case {
        const char* text;
        int line;
        const char* message;  // names the column, by the header's name once there is one
    };
    const Case cases[] = {
        {"a,\"open\r\nstill", 1, "line 1: column 2: a quoted field is not closed"},
        {"a,b\r\nx\"y,z\r\n", 2, "line 2: column 1 (a): a quote inside an unquoted field"},
        {"\"closed\"tail,b\r\n", 1, "line 1: column 1: text after the closing quote of a field"},
        {"File;Name\r\na;\"b\"c\r\n", 2,
         "line 2: column 2 (Name): text after the closing quote of a field"},
        {"File,Name\r\n\r\na,\"b\r\n\r\n", 3,
         "line 3: column 2 (Name): a quoted field is not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Only ParseError is caught. Any other exception escapes, and GoogleTest fails the test.
        try {
            csv::Parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const csv::ParseError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Csv, WritesWhatItReadsBack) {
    const Cells fields{"plain", "with,comma", "with \"quote\"", "line\nbreak", " padded", ""};
    const std::string record = csv::Record(fields);
    // A field is quoted when it holds a comma, a quote or a line break, or starts with a space,
    // and each inner quote is doubled. The empty last field leaves a trailing comma.
    EXPECT_EQ(record,
              "plain,\"with,comma\",\"with \"\"quote\"\"\",\"line\nbreak\",\" padded\",\r\n");
    // A header of six named columns comes first. Without it the record would itself be the header,
    // and its empty last cell would be dropped as a trailing empty column.
    const auto rows = csv::Parse(csv::Record({"a", "b", "c", "d", "e", "f"}) + record);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].cells, fields);

    // A first cell that begins with a byte order mark keeps it.
    const Cells marked{"\xEF\xBB\xBFname", "x"};
    // Parse strips a leading byte order mark, so the written record must keep this one from being
    // taken for the text's own.
    EXPECT_EQ(csv::Parse(csv::Record(marked)).at(0).cells, marked);
}

}  // namespace
