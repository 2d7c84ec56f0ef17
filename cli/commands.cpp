#include "commands.h"

#include <iostream>

#include "edits.h"
#include "messages.h"
#include "output.h"

namespace cli {

int Show(const std::vector<std::string>& files, bool json, bool raw) {
    std::vector<LoadedFile> loaded;
    const bool ok = ReadAll(files, loaded);
    if (json) {
        std::cout << "[\n";
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            std::cout << JsonObject(loaded[i], raw) << (i + 1 < loaded.size() ? ",\n" : "\n");
        }
        std::cout << "]\n";
    } else {
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            if (i > 0) std::cout << '\n';
            PrintText(loaded[i], raw);
        }
    }
    return ok ? 0 : 1;
}

int Set(const std::vector<std::string>& files,
        const std::vector<std::pair<std::string, std::string>>& values) {
    const std::string command = files.size() == 1 ? files.front() : "set";
    std::vector<const EditField*> fields;
    bool ok = true;
    for (const auto& [name, value] : values) {
        fields.push_back(FindEditField(name));
        if (!fields.back()) {
            Report(command, Quoted(name) + " " + NoSuchField(name));
            ok = false;
        }
    }
    std::vector<LoadedFile> changed;
    for (const std::string& path : files) {
        LoadedFile file{path};
        try {
            army::ReadArmyFile(path, file.rec);
        } catch (const army::InOutError& e) {
            Report(path, e.what());
            ok = false;
            continue;
        }
        const army::TArmyRecord original = file.rec;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (fields[i] && !ApplyOrReport(file.rec, *fields[i], values[i].second, path)) {
                ok = false;
            }
        }
        if (!SameBytes(original, file.rec)) changed.push_back(std::move(file));
    }
    if (!ok) {
        ReportNothingWritten(command);
        return 1;
    }
    return WriteChanged(changed);
}

}  // namespace cli
