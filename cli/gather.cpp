#include "gather.h"

#include <filesystem>

#include "armyfile.h"
#include "armyfolder.h"
#include "errors.h"
#include "messages.h"

namespace cli {

std::vector<NamedFile> ExpandToFiles(const std::vector<std::string>& args) {
    std::vector<NamedFile> files;
    for (const std::string& arg : args) {
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            try {
                std::vector<army::ListedArmyFile> listed = army::ListArmyFolder(arg);
                files.reserve(files.size() + listed.size());
                for (army::ListedArmyFile& file : listed)
                    files.push_back({std::move(file.path), file.listed});
                continue;
            } catch (const army::InOutError&) {
                // a folder that may not be listed: reading it reports why
            }
        }
        files.push_back({arg});  // a file, or what reading reports
    }
    return files;
}

std::vector<std::string> ExpandArguments(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    for (NamedFile& file : ExpandToFiles(args))
        paths.push_back(std::move(file.path));
    return paths;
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
