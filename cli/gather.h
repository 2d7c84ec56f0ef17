// The army files the arguments of a command name, read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
    std::uint64_t index = 0;  // the file's index as its folder's listing told it
};

// The files a list of arguments names: a file as it is, a directory its *.arm files by name.
std::vector<std::string> ExpandArguments(const std::vector<std::string>& args);
// The same files, each with what its folder's listing said of it.
std::vector<NamedFile> ExpandToFiles(const std::vector<std::string>& args);

// Reads every file; reports each one that fails. Returns whether all were read.
bool ReadAll(const std::vector<std::string>& paths, std::vector<LoadedFile>& out);

// The threads ForEachIndex reads on at most.
constexpr std::size_t kReadingThreads = 2;

// Calls work(thread, first, end) for blocks of indexes that together are every index below
// count, on two threads (numbered 0 and 1) where there are enough files to share and the process
// may run on two processors: each takes the next block in turn, so work must touch only what is
// its indexes' own and the thread's own. An exception a call lets out is thrown here once both
// threads stopped.
void ForEachBlock(
    std::size_t count,
    const std::function<void(std::size_t thread, std::size_t first, std::size_t end)>& work);

}  // namespace cli
