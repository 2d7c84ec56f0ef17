#include "gather.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "armyfilename.h"
#include "messages.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// The *.arm names in a folder, sorted; an entry whose kind cannot be told (a symbolic-link
// loop, a link into a folder that may not be read) counts as a file, so that reading it says
// why. Returns nothing when the folder itself cannot be listed.
std::optional<std::vector<std::string>> ArmNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (army::IsArmyFileName(name) && !it->is_directory(kind)) names.push_back(name);
    }
    if (ec) return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> ExpandArguments(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        std::error_code ec;
        const std::optional<std::vector<std::string>> names =
            fs::is_directory(arg, ec) ? ArmNamesIn(arg) : std::nullopt;
        if (!names) {
            files.push_back(arg);  // a file, or a folder that reading reports
            continue;
        }
        const std::string prefix = arg.back() == '/' ? arg : arg + "/";
        for (const std::string& name : *names)
            files.push_back(prefix + name);
    }
    return files;
}

bool ReadAll(const std::vector<std::string>& paths, std::vector<LoadedFile>& out) {
    bool ok = true;
    for (const std::string& path : paths) {
        LoadedFile file{path};
        try {
            army::ReadArmyFile(path, file.rec);
            out.push_back(file);
        } catch (const army::InOutError& e) {
            Report(path, e.what());
            ok = false;
        }
    }
    return ok;
}

}  // namespace cli
