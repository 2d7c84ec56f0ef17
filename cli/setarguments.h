// The command line of `quorvel-arm set FILE... Field=Value...`, split into the files and the
// Field=Value pairs.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace cli {

struct SetArguments {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> values;  // field name, value
};

// An argument holding '=' after its first character is an assignment, and the first one ends
// the files; "--" makes the argument after it a file name whatever it holds. Returns the files
// and pairs, at least one of each, or what is wrong with the command line ("'x' is not
// Field=Value").
std::variant<SetArguments, std::string> SplitSetArguments(const std::vector<std::string>& args);

}  // namespace cli
