/*
 * Turns failures of the army library into reports plus a boolean or exit status, so a command can
 * decide whether to go on. ApplyOrReport stores one edited value. Batch wraps one ArmyTransaction:
 * a command adds its files, locks them, reads their records, stages the changed ones and commits
 * them together, with any refusal reported at the path or at the roster line given as `where`.
 */
#include "edits.h"

#include <algorithm>

#include "derive.h"
#include "errors.h"
#include "fieldcatalogue.h"
#include "messages.h"
#include "record.h"
#include "recorddiff.h"

namespace cli {

bool ApplyOrReport(army::TArmyRecord& rec, const EditField& field, const std::string& value,
                   const std::string& where) {
    // ApplyValue yields a refusal reason or nothing; the report joins the column, the quoted value
    // and that reason.
    const auto refused = army::ApplyValue(rec, field, value);
    if (refused) Report(where, std::string(field.column) + ": " + Quoted(value) + " " + *refused);
    return !refused;
}

bool SameBytes(const army::TArmyRecord& a, const army::TArmyRecord& b) {
    return army::SameRecord(a, b);
}

namespace {

void ReportRefusal(const std::string& path, const std::optional<std::string>& where,
                   const army::InOutError& e) {
    // When a roster line is the place reported, the path moves into the message so the file is
    // still named.
    if (where) {
        Report(*where, path + ": " + e.what());
    } else {
        Report(path, e.what());
    }
}

}  // namespace

std::optional<std::size_t> Batch::Add(const std::string& path,
                                      const std::optional<std::string>& where) {
    try {
        return transaction_.Add(path, army::TargetRule::ArmyFileOnly);
    } catch (const army::InOutError& e) {
        ReportRefusal(path, where, e);
        return std::nullopt;
    }
}

bool Batch::Read(std::size_t entry, const std::string& path,
                 const std::optional<std::string>& where, army::TArmyRecord& rec) {
    try {
        transaction_.Read(entry, rec);
        return true;
    } catch (const army::InOutError& e) {
        ReportRefusal(path, where, e);
        return false;
    }
}

void Batch::Stage(std::size_t entry, const std::string& path, army::TArmyRecord rec) {
    // Deriving before staging makes the committed record hold what a save to this path would
    // derive.
    army::DeriveSavedFields(rec, path);
    transaction_.Stage(entry, rec);
}

int Batch::Commit() {
    try {
        transaction_.Commit();
        return 0;
    } catch (const army::TransactionError& e) {
        Report(e.path(), e.what());
        // Both failures exit with 1; the replaced and unreplaced files are listed only when
        // something may have been written, so each file's state is known.
        if (e.nothingWritten()) return 1;
        for (const std::string& path : e.replaced())
            Report(path, "replaced: it holds its new record");
        for (const std::string& path : e.notReplaced())
            Report(path, "not replaced: it holds its old record");
        return 1;
    }
}

}  // namespace cli
