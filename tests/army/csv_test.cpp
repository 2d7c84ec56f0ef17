#include "csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tablerows.h"

namespace {

using tablerows::PrintTo;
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
struct SavedText {
    const char* name;
    const char* text;
    std::vector<Cells> rows;
};

const SavedText kSavedTexts[] = {
    {"Semicolons",
     "File;Name;Cost\r\na.arm;\"x; y, z\";3\r\n",
     {{"File", "Name", "Cost"}, {"a.arm", "x; y, z", "3"}}},
    {"SemicolonsAfterAByteOrderMark",
     "\xEF\xBB\xBF"
     "File;Name\r\nb.arm;B\r\n",
     {{"File", "Name"}, {"b.arm", "B"}}},
    {"ACommaInTheHeaderKeepsCommas",
     "File,Name;x\r\na.arm,A;B\r\n",
     {{"File", "Name;x"}, {"a.arm", "A;B"}}},
    {"AQuotedSemicolonInACommaHeader", "File,\"a;b\"\r\nx,y\r\n", {{"File", "a;b"}, {"x", "y"}}},
    {"ASemicolonOnlyInsideQuotes", "\"a;b\"\r\nx;y\r\n", {{"a;b"}, {"x;y"}}},
    {"TrailingEmptyColumn",
     "File,Name,\r\na.arm,A,\r\nb.arm,B\r\n",
     {{"File", "Name"}, {"a.arm", "A"}, {"b.arm", "B"}}},
    {"TrailingEmptyColumnWithSemicolons",
     "File;Name;\na.arm;A;\n",
     {{"File", "Name"}, {"a.arm", "A"}}},
    {"AValueInTheUnnamedColumnStays",
     "File,Name,\r\na.arm,A,x\r\n",
     {{"File", "Name"}, {"a.arm", "A", "x"}}},
    {"BlankLinesAtTheEnd",
     "File,Name\r\na.arm,A\r\n\r\n\r\n\n",
     {{"File", "Name"}, {"a.arm", "A"}}},
    {"OnlyBlankLines", "\r\n\r\n", {}},
    {"AQuotedEmptyLastRecordStays", "File\r\n\"\"\r\n\r\n", {{"File"}, {""}}},
};

class SpreadsheetText : public ::testing::TestWithParam<SavedText> {};

TEST_P(SpreadsheetText, ReadsWhatSpreadsheetsSave) {
    const SavedText& c = GetParam();
    std::vector<Cells> cells;
    for (const csv::Row& row : csv::Parse(c.text))
        cells.push_back(row.cells);
    EXPECT_EQ(cells, c.rows);
}

INSTANTIATE_TEST_SUITE_P(Csv, SpreadsheetText, ::testing::ValuesIn(kSavedTexts),
                         tablerows::RowName());

struct MalformedText {
    const char* name;
    const char* text;
    int line;
    const char* message;  // names the column, by the header's name once there is one
};

const MalformedText kMalformedTexts[] = {
    {"QuoteNotClosed", "a,\"open\r\nstill", 1, "line 1: column 2: a quoted field is not closed"},
    {"QuoteInsideUnquotedField", "a,b\r\nx\"y,z\r\n", 2,
     "line 2: column 1 (a): a quote inside an unquoted field"},
    {"TextAfterClosingQuote", "\"closed\"tail,b\r\n", 1,
     "line 1: column 1: text after the closing quote of a field"},
    {"TextAfterClosingQuoteUnderAHeader", "File;Name\r\na;\"b\"c\r\n", 2,
     "line 2: column 2 (Name): text after the closing quote of a field"},
    {"QuoteNotClosedAfterABlankLine", "File,Name\r\n\r\na,\"b\r\n\r\n", 3,
     "line 3: column 2 (Name): a quoted field is not closed"},
};

class Malformed : public ::testing::TestWithParam<MalformedText> {};

TEST_P(Malformed, RefusesMalformedText) {
    const MalformedText& c = GetParam();
    try {
        csv::Parse(c.text);
        ADD_FAILURE() << "accepted";
    } catch (const csv::ParseError& e) {
        EXPECT_EQ(e.line(), c.line);
        EXPECT_STREQ(e.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Csv, Malformed, ::testing::ValuesIn(kMalformedTexts),
                         tablerows::RowName());

TEST(Csv, WritesWhatItReadsBack) {
    const Cells fields{"plain", "with,comma", "with \"quote\"", "line\nbreak", " padded", ""};
    const std::string record = csv::Record(fields);
    EXPECT_EQ(record,
              "plain,\"with,comma\",\"with \"\"quote\"\"\",\"line\nbreak\",\" padded\",\"\"\r\n");
    const auto rows = csv::Parse(csv::Record({"a", "b", "c", "d", "e", "f"}) + record);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].cells, fields);

    // A first cell that begins with a byte order mark keeps it.
    const Cells marked{"\xEF\xBB\xBFname", "x"};
    EXPECT_EQ(csv::Parse(csv::Record(marked)).at(0).cells, marked);

    // A last record of one empty field is no blank line to drop.
    const std::string oneEmpty = csv::Record({"a"}) + csv::Record({""});
    EXPECT_EQ(oneEmpty, "a\r\n\"\"\r\n");
    EXPECT_EQ(csv::Parse(oneEmpty).size(), 2u);
}

// Every row a text reads as is written so that it reads back the same: also where its last cell
// is empty (written bare, an empty last cell of the first record would be taken for the
// separator a spreadsheet puts after the last column, and dropped), and where the one cell of
// the first record holds a ';' (written bare, it would make ';' the separator).
TEST(Csv, WrittenRowsReadBackTheSame) {
    const std::vector<std::vector<Cells>> texts = {
        {{"a", "b", ""}},
        {{"a", ""}, {"x", ""}},
        {{"File", "Name", ""}, {"a.arm", "A", ""}, {"b.arm", "", ""}},
        {{"a"}, {""}},
        {{";"}},
        {{"a;b"}, {"x;y"}},
        {{"a;b", "c"}, {"x;y"}},
    };
    for (const std::vector<Cells>& rows : texts) {
        std::string text;
        for (const Cells& cells : rows)
            text += csv::Record(cells);
        SCOPED_TRACE(text);
        std::vector<Cells> again;
        for (const csv::Row& row : csv::Parse(text))
            again.push_back(row.cells);
        EXPECT_EQ(again, rows);
    }
    // A spreadsheet's record of three cells and a separator after the last: the three cells
    // are written with the empty one quoted, and read back as three.
    const auto read = csv::Parse("a,b,,\r\n");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].cells, (Cells{"a", "b", ""}));
    EXPECT_EQ(csv::Record(read[0].cells), "a,b,\"\"\r\n");
    EXPECT_EQ(csv::Parse(csv::Record(read[0].cells)).at(0).cells, read[0].cells);
}

}  // namespace
