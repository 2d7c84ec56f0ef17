// Comma-separated values as RFC 4180 describes them: fields separated by commas, records by line
// breaks, a field in double quotes may hold commas, quotes (doubled) and line breaks. Reading also
// takes what spreadsheets save: ';' between the fields, a separator ending every record, blank
// lines at the end.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace csv {

struct Row {
    int line;  // the line the record starts on, counted from 1
    std::vector<std::string> cells;
};

// A text that is not well-formed CSV: the line, and in the message the column ("column 3
// (Name)", by the header's name once the header is read) and what is wrong.
class ParseError : public std::runtime_error {
  public:
    ParseError(int line, const std::string& what, bool endedInQuotes = false);
    int line() const { return line_; }
    // Whether the text ended inside a quoted field: a reader that parsed only the start of a
    // longer text cannot tell from this alone whether the quote is closed later on.
    bool endedInQuotes() const { return endedInQuotes_; }

  private:
    int line_;
    bool endedInQuotes_;
};

// Parses the whole text. Records may end in CR LF or LF; a UTF-8 byte order mark at the start
// and blank lines at the end are ignored. A first record holding a ';' but no ',' (outside
// quotes) means ';' separates the fields of every record. A first record ending in an empty
// field that is not in quotes stands for no column: that last empty field, where it is not in
// quotes, is dropped from every record that has it. Throws ParseError.
std::vector<Row> Parse(std::string_view text);

// One field as it is written: in quotes, with quotes doubled, when it holds a comma, a quote or a
// line break, or starts or ends with a blank; else as it is.
std::string Field(std::string_view value);
// The same field, added to the end of `out`.
void AppendField(std::string& out, std::string_view value);
// A record: the fields joined by commas, ended by CR LF; an empty last field is written as "",
// and the field of a record of one that holds a ';' in quotes, so that Parse reads every record
// back as it was given.
std::string Record(const std::vector<std::string>& fields);
// The same record, added to the end of `out`.
void AppendRecord(std::string& out, const std::vector<std::string>& fields);

// Spreadsheets take a cell that starts with one of these as a formula (or strip a leading
// apostrophe): a text cell written for one gets an apostrophe before such a start, which
// reading takes away again.
inline constexpr std::string_view kFormulaStarts("=+-@\t\r'", 7);
bool StartsLikeAFormula(std::string_view text);
std::string ForSpreadsheet(std::string text);
std::string FromSpreadsheet(const std::string& cell);

}  // namespace csv
