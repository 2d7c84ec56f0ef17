#include "armyfolder.h"

#include <algorithm>

#include "platform.h"

namespace army {

std::vector<std::string> ListArmyFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (platform::FolderEntry& entry : platform::ListFolder(folder)) {
        if (entry.kind == platform::FileKind::Directory || !IsArmyFileName(entry.name)) continue;
        if (entry.kind != platform::FileKind::Regular) {
            const auto status = platform::StatusOf(JoinPath(folder, entry.name));
            if (status && status->kind == platform::FileKind::Directory) continue;
        }
        names.push_back(std::move(entry.name));
    }
    std::sort(names.begin(), names.end());
    for (std::string& name : names)
        name = JoinPath(folder, name);
    return names;
}

}  // namespace army
