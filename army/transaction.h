// Writing several army files as one: every file is locked and read, the caller checks and
// stages the new records, and Commit() writes all of them or none.
//
// Locks: an advisory lock on each file being replaced (filelock.h), taken before its read;
// after locking, the path must still name the locked file, else the lock is taken again on the
// file it names now. Every writer of army files in this program takes it, so two processes doing
// read-check-write on one file serialise. The first `heldLocks` entries keep their file open
// and locked from Read() until their rename. Entries beyond that bound (a batch larger than the
// process may keep open) are verified instead: locked while read, then locked again at Commit(),
// where the file must still be the file that was read, with the same record (by its fingerprint),
// before its temporary file is written, and once more before its rename.
//
// Writing: each file is saved as WriteArmyFile saves one (armyfile.h), in two rounds: first
// every replacement is written and synced beside its target (or the target is found to need a
// write in place), and only when all are on disk is each one put in place; then the folders are
// synced. A failure in the first round leaves every target as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "armyfile.h"
#include "filelock.h"
#include "platform.h"
#include "record.h"

namespace army {

// 64-bit FNV-1a of the record's 252 bytes, as 16 lower-case hex digits.
std::string Fingerprint(const TArmyRecord& rec);

enum class TargetRule {
    AnyFile,       // the window: an existing regular file of any size
    ArmyFileOnly,  // batch tools: an existing regular file whose name ends in ".arm" (any case)
                   // and that is exactly 252 bytes long; anything else is refused with why
};

// A failed transaction: the file that failed, why, and what happened to the targets.
class TransactionError : public std::runtime_error {
  public:
    // what(): the reason followed by "(nothing was written)" or by how many of the files were
    // replaced before the failure.
    TransactionError(std::string path, int code, std::string reason,
                     std::vector<std::string> replaced, std::vector<std::string> notReplaced);
    const std::string& path() const { return path_; }          // the file that failed
    int code() const { return code_; }                         // as InOutError::code()
    const std::string& reason() const { return reason_; }      // as InOutError::what(): "Disk full"
    bool nothingWritten() const { return replaced_.empty(); }  // true: no target changed
    // When the failure came during the renames: the targets that hold their new record and
    // those that still hold their old one (the failed one among them), each in staging order.
    const std::vector<std::string>& replaced() const { return replaced_; }
    const std::vector<std::string>& notReplaced() const { return notReplaced_; }

  private:
    std::string path_;
    int code_;
    std::string reason_;
    std::vector<std::string> replaced_;
    std::vector<std::string> notReplaced_;
};

// One all-or-nothing write of several army files.
class ArmyTransaction {
  public:
    // Raises the process's soft limit of open files to its hard limit and holds the locks of
    // up to that limit less a reserve; the entries beyond are verified.
    ArmyTransaction();
    // Holds the locks of the first `heldLocks` entries; the entries beyond are verified.
    explicit ArmyTransaction(std::size_t heldLocks);
    ArmyTransaction(const ArmyTransaction&) = delete;
    ArmyTransaction& operator=(const ArmyTransaction&) = delete;
    ~ArmyTransaction();  // uncommitted: releases every lock; no temporary file outlives Commit()

    // Locks the file the path names (symbolic links followed; advisory lock on the file being
    // replaced), checks after locking that the path still names the locked file, and reads its
    // record under the lock into `rec`. A file already in this transaction, however named (same
    // device and inode: a link, a linked folder, a hard link, sub/../x.arm), is refused, as is
    // anything `rule` refuses and a path holding a control character. Throws army::InOutError
    // (with a message saying why); `rec` then is unchanged. Returns the entry's index.
    std::size_t Read(const std::string& path, TargetRule rule, TArmyRecord& rec);
    // Locks the file as Read() does, without reading it: for a save of one whole file. Where
    // the path names no file in an existing folder, throws army::InOutError kFileNotFound.
    std::size_t Lock(const std::string& path, TargetRule rule);
    // The bytes the entry's file is to hold; an entry never staged is not written.
    void Stage(std::size_t entry, const TArmyRecord& rec);
    // The same for bytes of any length; where the file is written in place, `cut` cuts it to
    // their length, else a longer file keeps its bytes beyond them.
    void Stage(std::size_t entry, std::span<const std::uint8_t> bytes, bool cut);
    // Writes every staged record as one (see the top of this header), then releases every lock.
    // A file that may not be written, a full disk or a target that changed since its read fail
    // before any target changed. Throws TransactionError. Call it once.
    void Commit();

    // The number of entries whose locks are held from Read() to the rename.
    std::size_t heldLocks() const;

    // Told, about every 50 ms, while Read() waits for a lock another program holds, with the
    // path; returning false gives the wait up, and Read() throws army::InOutError.
    using LockWait = army::LockWait;
    void SetLockWait(LockWait wait) { lockWait_ = std::move(wait); }

    struct Entry;

  private:
    // Whether a new lock may have to wait for one this transaction holds elsewhere.
    bool HoldsLocks() const;

    // Drops the last entry (a Read() that failed after locking) or every entry.
    void DropLastEntry();
    void DropEntries();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::map<platform::FileId, std::size_t> entryOfFile_;
    std::size_t heldLocks_;
    LockWait lockWait_;
};

}  // namespace army
