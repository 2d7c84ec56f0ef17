/*
 * Lists a folder's army files in name order, with what the listing said of each. Directories and
 * entries without an army file name are skipped. Any entry the listing does not call regular is
 * looked up through links and dropped only when it is a directory, so one whose status fails is
 * kept for the reader to report.
 */
#include "armyfolder.h"

#include <algorithm>

#include "platform.h"

namespace army {

std::vector<std::string> ListArmyFiles(const std::string& folder) {
    std::vector<std::string> paths;
    for (ListedArmyFile& file : ListArmyFolder(folder))
        paths.push_back(std::move(file.path));
    return paths;
}

std::vector<ListedArmyFile> ListArmyFolder(const std::string& folder) {
    std::vector<ListedArmyFile> files;
    for (platform::FolderEntry& entry : platform::ListFolder(folder)) {
        if (entry.kind == platform::FileKind::Directory || !IsArmyFileName(entry.name)) continue;
        if (entry.kind != platform::FileKind::Regular) {
            const auto status = platform::StatusOf(JoinPath(folder, entry.name));
            if (status && status->kind == platform::FileKind::Directory) continue;
        }
        const Listed listed =
            entry.kind == platform::FileKind::Regular ? Listed::RegularFile : Listed::Unknown;
        files.push_back({std::move(entry.name), listed, entry.index});
    }
    // Sorted while each path is still the bare name; the folder is joined on afterwards.
    std::sort(files.begin(), files.end(),
              [](const ListedArmyFile& a, const ListedArmyFile& b) { return a.path < b.path; });
    for (ListedArmyFile& file : files)
        file.path = JoinPath(folder, file.path);
    return files;
}

}  // namespace army
