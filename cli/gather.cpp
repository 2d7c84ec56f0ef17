#include "gather.h"

#include <algorithm>
#include <filesystem>

#include "messages.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

bool HasArmExtension(const std::string& name) {
    return name.size() > 4 && army::SameTextIgnoringCase(name.substr(name.size() - 4), ".arm");
}

}  // namespace

std::vector<std::string> ExpandArguments(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        std::error_code ec;
        if (!fs::is_directory(arg, ec)) {
            files.push_back(arg);
            continue;
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(arg, ec)) {
            const std::string name = entry.path().filename().string();
            if (HasArmExtension(name) && !entry.is_directory()) names.push_back(name);
        }
        if (ec) {
            files.push_back(arg);  // reading it reports why
            continue;
        }
        std::sort(names.begin(), names.end());
        const std::string prefix = arg.back() == '/' ? arg : arg + "/";
        for (const std::string& name : names)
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
