// The one-line messages of quorvel-arm on standard error.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// "quorvel-arm: WHERE: WHAT" on standard error.
void Report(const std::string& where, const std::string& what);
// The last line of a command that refused what it was given: how many problems were reported
// before it, and that nothing was written ("roster.csv: 3 problems; nothing was written").
void ReportNothingWritten(const std::string& where);
// A value in single quotes, as messages quote what the user gave.
std::string Quoted(std::string_view value);

}  // namespace cli
