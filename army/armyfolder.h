// The army files of a folder, listed one way for every batch tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "armyfile.h"
#include "armyfilename.h"

namespace army {

// The paths (the folder joined with each name) of the army files in `folder`, sorted by name:
// regular files and symbolic links to them, and every entry that cannot be looked at (a loop of
// links, a dangling link, a file in a folder that may not be searched), so that reading it
// reports why, one entry at a time. Folders and links to folders are left out. Throws
// InOutError when the folder itself cannot be listed.
std::vector<std::string> ListArmyFiles(const std::string& folder);

// The same list, each path with what the listing told of it: a regular file (no link), or
// something to look at before it is read.
struct ListedArmyFile {
    std::string path;
    Listed listed = Listed::Unknown;
    std::uint64_t index = 0;  // the file's index as the listing told it (of a regular file)
};
std::vector<ListedArmyFile> ListArmyFolder(const std::string& folder);

}  // namespace army
