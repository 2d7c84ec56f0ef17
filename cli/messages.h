// The one-line messages of quorvel-arm on standard error. Whatever the user or a file gave
// (a cell, a file name) is shown with its control characters escaped, so that every message
// stays one line and no terminal control sequence reaches the terminal.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// "quorvel-arm: WHERE: WHAT" on standard error, control characters escaped.
void Report(const std::string& where, const std::string& what);
// The last line of a command that refused what it was given: how many problems were reported
// before it, and that nothing was written ("roster.csv: 3 problems; nothing was written").
void ReportNothingWritten(const std::string& where);
// The text with each control character written as an escape: \n, \r, \t, \0, \e, else \xHH;
// a C1 control (U+0080..U+009F) and the line and paragraph separators (U+2028, U+2029) in
// UTF-8 as \uHHHH, and a lone byte 0x80..0x9F that is no part of UTF-8 as \xHH.
std::string Printable(std::string_view text);
// A value in single quotes, as messages quote what the user gave; a value longer than 40
// characters is shortened to its first 40 and "...".
std::string Quoted(std::string_view value);

}  // namespace cli
