// Wildcards in file names, as Windows programs expand them themselves: Windows' shells pass
// "units\*.arm" to the program as it was typed, where a POSIX shell passes the files it names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Whether a name matches a pattern: '*' any run of characters, '?' one character (one UTF-8
// sequence), and letters in either case, as Windows compares names (ASCII letters only).
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// The operands, each one with '*' or '?' in its last name replaced by the names of its folder
// that match it, sorted by name (byte order), each joined to the folder as it was typed. A
// pattern that matches nothing, or whose folder cannot be listed, stays as it was, so that
// reading it says what is wrong with that name.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& operands);

}  // namespace cli
