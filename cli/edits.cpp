#include "edits.h"

#include <algorithm>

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

int WriteChanged(std::vector<LoadedFile>& changed) {
    int status = 0;
    for (LoadedFile& file : changed) {
        army::DeriveSavedFields(file.rec, file.path);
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
