#include "edits.h"

#include <algorithm>
#include <filesystem>

#include "messages.h"

namespace cli {

bool ApplyOrReport(army::TArmyRecord& rec, const EditField& field, const std::string& value,
                   const std::string& where) {
    const auto refused = Apply(rec, field, value);
    if (refused) Report(where, std::string(field.column) + ": " + Quoted(value) + " " + *refused);
    return !refused;
}

bool SameBytes(const army::TArmyRecord& a, const army::TArmyRecord& b) {
    return std::ranges::equal(army::RecordBytes(a), army::RecordBytes(b));
}

std::optional<std::size_t> Batch::Read(const std::string& path, const std::string& where,
                                       army::TArmyRecord& rec) {
    namespace fs = std::filesystem;
    const auto [it, added] =
        entries_.emplace(fs::absolute(path).lexically_normal().string(), paths_.size());
    if (!added) {
        Report(where, Quoted(path) + " names " + Quoted(paths_[it->second]) + " again");
        return std::nullopt;
    }
    try {
        army::ReadArmyFile(path, rec);
    } catch (const army::InOutError& e) {
        entries_.erase(it);
        Report(where, path + ": " + e.what());
        return std::nullopt;
    }
    paths_.push_back(path);
    return paths_.size() - 1;
}

void Batch::Stage(std::size_t entry, army::TArmyRecord rec) {
    army::DeriveSavedFields(rec, paths_[entry]);
    staged_.push_back({paths_[entry], rec});
}

int Batch::Commit() {
    int status = 0;
    for (const LoadedFile& file : staged_) {
        try {
            army::WriteArmyFile(file.path, file.rec);
        } catch (const army::InOutError& e) {
            Report(file.path, std::string(e.what()) + " (not written)");
            status = 1;
        }
    }
    return status;
}

}  // namespace cli
