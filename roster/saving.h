// Saving the roster: every file with unsaved edits in one all-or-nothing transaction of the
// army library. A file another program changed since the roster read it (its record, not only
// its time stamps) is a conflict: nothing is written until the user chose, for each such file,
// to save over it or to take it as it is.
//
// The save runs in three steps so that its long middle part can run off the window's thread:
// a SaveJob is taken from the model on the window's thread, RunSave checks and writes it on any
// thread, and RosterModel::MarkSaved marks the written rows saved, back on the window's thread.
#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "record.h"

namespace roster {

class RosterModel;

struct SaveJob {
    struct Item {
        int row;
        std::string path;
        army::TArmyRecord saved;   // as the roster last read or saved the file
        army::TArmyRecord edited;  // what the file is to hold (before the derived fields)
    };
    std::vector<Item> items;
};

// What a save reports while it goes on, read by the window's thread; and how it is cancelled.
struct SaveProgress {
    std::atomic<int> locked{0};          // files locked before any is checked
    std::atomic<bool> lockedAll{false};  // and then the checks begin
    std::atomic<int> checked{0};
    std::atomic<bool> writing{false};  // past the point of no return: cannot be cancelled
    std::atomic<bool> cancel{false};
    // The file whose lock another program holds, while the save waits for it.
    std::string Waiting() const;
    void SetWaiting(std::string path);

  private:
    mutable std::mutex mutex_;
    std::string waiting_;
};

struct SaveConflict {
    int row;
    std::string path;
};

struct SaveResult {
    // When not empty, nothing was written: the user is to choose for each of these files.
    std::vector<SaveConflict> conflicts;
    // The rows whose files now hold their new record, and that record.
    std::vector<std::pair<int, army::TArmyRecord>> written;
    // Why the save failed, naming the file and saying what happened to the others.
    std::optional<QString> error;
    bool cancelled = false;
};

// The edits of the rows, or of every edited row when `rows` is empty.
SaveJob TakeSaveJob(const RosterModel& model, const std::vector<int>& rows = {});
// Checks and writes the job; safe on any thread, as it touches no model.
SaveResult RunSave(const SaveJob& job, SaveProgress& progress);

}  // namespace roster
