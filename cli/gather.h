// The army files the arguments of a command name, read whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "armyfile.h"
#include "record.h"

namespace cli {

struct LoadedFile {
    std::string path;
    army::TArmyRecord rec{};
};

// One file the arguments name, with what a folder's listing told of it.
struct NamedFile {
    std::string path;
    army::Listed listed = army::Listed::Unknown;
};

// The files a list of arguments names: a file as it is, a directory its *.arm files by name.
std::vector<std::string> ExpandArguments(const std::vector<std::string>& args);
// The same files, each with what its folder's listing said of it.
std::vector<NamedFile> ExpandToFiles(const std::vector<std::string>& args);

// Reads every file; reports each one that fails. Returns whether all were read.
bool ReadAll(const std::vector<std::string>& paths, std::vector<LoadedFile>& out);

}  // namespace cli
