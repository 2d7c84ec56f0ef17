#include "gather.h"

#include <filesystem>

#include "armyfile.h"
#include "armyfolder.h"
#include "errors.h"
#include "messages.h"

namespace cli {

std::vector<std::string> ExpandArguments(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            try {
                const std::vector<std::string> listed = army::ListArmyFiles(arg);
                files.insert(files.end(), listed.begin(), listed.end());
                continue;
            } catch (const army::InOutError&) {
                // a folder that may not be listed: reading it reports why
            }
        }
        files.push_back(arg);  // a file, or what reading reports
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
