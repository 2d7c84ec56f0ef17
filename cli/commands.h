// The subcommands of quorvel-arm. Each returns the exit status: 0 done, 1 a file or value was
// refused. Messages go to standard error, one line each, naming the file (and line and column).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

// Prints every field of each record as the editor shows it (JSON: one object per record).
int Show(const std::vector<std::string>& files, bool json, bool raw);
// Writes a CSV roster of the files, directories contributing their *.arm files by name.
int Export(const std::vector<std::string>& args, const std::optional<std::string>& out);
// Applies a CSV roster to the files it names; nothing is written unless every row is accepted.
int Import(const std::string& csvPath);
// Applies Field=Value pairs to each of the files; nothing is written unless every file accepts
// every value.
int Set(const std::vector<std::string>& files,
        const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace cli
