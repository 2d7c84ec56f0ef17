/*
 * Turns the model's edited rows into a SaveJob and runs it through one army transaction: each file
 * is added, then all are locked, then each is read under its lock and compared by fingerprint with
 * the record the roster last had, given its derived fields and staged, and only then are all
 * committed. SaveProgress counters move forward at each step for the window's thread, and its
 * cancel flag is checked while waiting for locks and between the checks. Conflicts end the save
 * before anything is written, and a failed commit reports as written only the rows whose files
 * were replaced.
 */
#include "saving.h"

#include <set>

#include "derive.h"
#include "errors.h"
#include "record.h"
#include "rostermodel.h"
#include "transaction.h"

namespace roster {

namespace {

// Names the failing file and its reason; when the transaction wrote nothing it says so, otherwise
// it lists which files were replaced and which were not.
QString FailureMessage(const army::TransactionError& e) {
    QString message =
        QStringLiteral("%1: %2.").arg(ShownPath(e.path()), QString::fromUtf8(e.reason()));
    if (e.nothingWritten()) return message + QStringLiteral(" Nothing was saved.");
    QStringList replaced, notReplaced;
    for (const std::string& p : e.replaced())
        replaced << ShownPath(p);
    for (const std::string& p : e.notReplaced())
        notReplaced << ShownPath(p);
    return message +
           QStringLiteral(" Saved: %1. Not saved: %2.")
               .arg(replaced.join(QStringLiteral(", ")), notReplaced.join(QStringLiteral(", ")));
}

// A row's record as staged, with its derived fields, kept so that after the commit each written
// row can be reported with the record its file now holds.
struct Staged {
    int row;
    std::string path;
    army::TArmyRecord record;
};

}  // namespace

// The mutex guards waiting_, which the save's thread sets and the window's thread reads; a
// std::string cannot be atomic like the counters.
std::string SaveProgress::Waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

void SaveProgress::SetWaiting(std::string path) {
    std::lock_guard lock(mutex_);
    waiting_ = std::move(path);
}

// With `rows` empty every file row is taken; rows without edits add nothing, so a job may have no
// items.
SaveJob TakeSaveJob(const RosterModel& model, const std::vector<int>& rows) {
    SaveJob job;
    auto take = [&](int row) {
        // A base folder's removed row is never saved: its file is the base's.
        if (model.IsRemovedRow(row)) return;
        const UnitFile& unit = model.Unit(row);
        if (unit.HasEdits()) job.items.push_back({row, unit.path, unit.saved, unit.edited});
    };
    if (rows.empty()) {
        for (int row = 0; row < model.FileRowCount(); ++row)
            take(row);
    } else {
        for (const int row : rows)
            take(row);
    }
    return job;
}

SaveResult RunSave(const SaveJob& job, SaveProgress& progress) {
    SaveResult result;
    army::ArmyTransaction transaction;
    // Records the file being waited for; the callback returns the negation of cancel, so a cancel
    // asked for during the wait reaches the transaction.
    transaction.SetLockWait([&progress](const std::string& path) {
        progress.SetWaiting(path);
        return !progress.cancel.load();
    });
    std::vector<Staged> staged;
    staged.reserve(job.items.size());
    // Copies the cancel flag so that a failure after a cancel is reported as cancelled too; the
    // hint about the other files is added only when the job holds more than one.
    const auto refused = [&](const SaveJob::Item& item, const army::InOutError& e) {
        result.cancelled = progress.cancel;
        result.error = QStringLiteral("%1: %2. Nothing was saved.")
                           .arg(ShownPath(item.path), QString::fromUtf8(e.what()));
        // All or nothing: the way to save the others is to take that row's edits back.
        if (job.items.size() > 1) {
            *result.error += QStringLiteral(
                " To save the other files, take back this file's edits (File > Revert Selected "
                "Rows).");
        }
    };
    std::vector<std::size_t> entries;
    entries.reserve(job.items.size());
    for (const SaveJob::Item& item : job.items) {
        try {
            // The first path the transaction will not take ends the save before any file is
            // locked.
            entries.push_back(transaction.Add(item.path, army::TargetRule::ArmyFileOnly));
        } catch (const army::InOutError& e) {
            refused(item, e);
            return result;
        }
    }
    transaction.SetLockProgress([&progress] { ++progress.locked; });
    transaction.LockAll();
    progress.lockedAll = true;
    // Every file is read and checked under its lock before anything is written.
    for (std::size_t i = 0; i < job.items.size(); ++i) {
        const SaveJob::Item& item = job.items[i];
        if (progress.cancel) {
            result.cancelled = true;
            return result;
        }
        army::TArmyRecord onDisk{};
        const std::size_t entry = entries[i];
        try {
            transaction.Read(entry, onDisk);
        } catch (const army::InOutError& e) {
            refused(item, e);
            return result;
        }
        // The lock was got, so no file is being waited for any more.
        progress.SetWaiting({});
        ++progress.checked;
        // A conflict does not stop the loop, so one pass gathers every conflicting file for the
        // user to settle.
        if (army::Fingerprint(onDisk) != army::Fingerprint(item.saved)) {
            result.conflicts.push_back({item.row, item.path});
            continue;
        }
        // The record is copied from the edit and given its derived fields before staging, so what
        // is reported as written is what the file holds.
        Staged s{item.row, item.path, item.edited};
        army::DeriveSavedFields(s.record, item.path);
        transaction.Stage(entry, s.record);
        staged.push_back(std::move(s));
    }
    // Files staged without conflict are not written either: the save is all or nothing.
    if (!result.conflicts.empty()) return result;  // the locks go with the transaction
    if (progress.cancel) {
        result.cancelled = true;
        return result;
    }
    // Set before the commit, after the last cancel check; from here a cancel is no longer taken.
    progress.writing = true;
    try {
        transaction.Commit();
    } catch (const army::TransactionError& e) {
        // Only rows whose paths the failed commit replaced are reported as written, so only those
        // can be marked saved.
        const std::set<std::string> replaced(e.replaced().begin(), e.replaced().end());
        for (const Staged& s : staged) {
            if (replaced.contains(s.path)) result.written.emplace_back(s.row, s.record);
        }
        result.error = FailureMessage(e);
        return result;
    }
    for (const Staged& s : staged)
        result.written.emplace_back(s.row, s.record);
    return result;
}

}  // namespace roster
