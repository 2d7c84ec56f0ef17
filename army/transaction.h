// Writing several army files as one: every file is named, then locked and read, the caller
// checks and stages the new records, and Commit() writes all of them or none.
//
// Locks (filelock.h): LockAll() takes the locks of every file named so far in the one order all
// writers keep: first the folders the files are in, then the files, each by identity. So two
// batches never wait for each other in a circle, whatever order their files were named in.
// After locking, the path must still name the locked file, else the lock is taken again on the
// file it names now. The first `heldLocks` entries keep their file open and locked until their
// rename. Entries beyond that bound (a batch larger than the process may keep open) are verified
// instead: locked while read, then locked again at Commit(), where the file must still be the
// file that was read, with the same record (by its fingerprint), before its temporary file is
// written, and once more before its rename. A batch with such entries holds its folders' locks
// exclusively from LockAll() to the end of Commit(), and every other writer holds the folder's
// lock shared while it holds its files, so no writer of ours changes a verified file meanwhile:
// the batch is still all or nothing.
//
// Writing: each file is saved as WriteArmyFile saves one (armyfile.h), in two rounds: first
// every replacement is written beside its target (or the target is found to need a write in
// place) and all of them are synced together: each is synced and closed on one of a few threads
// while the next ones are written, so that the file system commits them in a few journal commits
// instead of one per file (filesyncer.h). Only when all are on disk is each one put in place;
// then the folders are synced. A write in place syncs its file itself, in the second round. A
// failure in the first round, a failed sync among them, leaves every target as it was and names
// the file that failed.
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

// Reads the army file the path names under its lock, held only while it reads, with the
// refusals of ArmyTransaction::Read(): for a check that writes nothing, or that a transaction
// repeats under its locks before writing. Waits for another program's lock draw on `patience`.
// Returns the file's identity. Throws army::InOutError.
platform::FileId ReadLocked(const std::string& path, TargetRule rule, TArmyRecord& rec,
                            LockPatience& patience);

// One all-or-nothing write of several army files.
class ArmyTransaction {
  public:
    // Raises the process's soft limit of open files to its hard limit and holds the locks of
    // up to that limit less a reserve and less the files the process has open already (those it
    // inherited among them); the entries beyond are verified.
    ArmyTransaction();
    // Holds the locks of the first `heldLocks` entries; the entries beyond are verified.
    explicit ArmyTransaction(std::size_t heldLocks);
    ArmyTransaction(const ArmyTransaction&) = delete;
    ArmyTransaction& operator=(const ArmyTransaction&) = delete;
    ~ArmyTransaction();  // uncommitted: releases every lock; no temporary file outlives Commit()

    // Names a file of the transaction, to be locked by the next LockAll(). A path holding a
    // control character is refused here (army::InOutError); every other refusal comes with
    // Read(). Returns the entry's index.
    std::size_t Add(const std::string& path, TargetRule rule);
    // Locks the files named since the last call, in the one order (see the top of this header):
    // symbolic links followed, an advisory lock on the file being replaced, the path checked
    // after locking to still name the locked file. A file already in this transaction, however
    // named (same device and inode: a link, a linked folder, a hard link, sub/../x.arm), is
    // refused, as is anything its rule refuses; an entry refused keeps why, for Read().
    void LockAll();
    // Reads the entry's record under its lock into `rec`; throws army::InOutError (with a
    // message saying why) for an entry refused, and `rec` then is unchanged.
    void Read(std::size_t entry, TArmyRecord& rec);
    // Add(), LockAll() and Read() of one more file.
    std::size_t Read(const std::string& path, TargetRule rule, TArmyRecord& rec);
    // Adds and locks one more file without reading it: for a save of one whole file. Where the
    // path names no file in an existing folder, throws army::InOutError kFileNotFound.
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

    // Told, about every 50 ms, while LockAll() waits for a lock another program holds, with the
    // path; returning false gives the wait up, and Read() of that entry throws army::InOutError.
    using LockWait = army::LockWait;
    void SetLockWait(LockWait wait) { lockWait_ = std::move(wait); }
    // Told after each file LockAll() has locked, so that a long wait for many locks shows.
    void SetLockProgress(std::function<void()> locked) { lockProgress_ = std::move(locked); }

    struct Entry;
    struct Folder;

  private:
    // Whether a new lock may have to wait for one this transaction holds elsewhere.
    bool HoldsLocks() const;
    LockTerms Terms(bool inOrder, const Folder* folder) const;

    // Locks the folders of the entries from `first` on, and the files of those held.
    void LockFolders(std::size_t first, bool inOrder);
    void LockEntry(Entry& e, bool inOrder, bool targetResolved = false);
    void DropEntries();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<Folder>> folders_;
    std::map<std::string, std::size_t> folderOfPath_;
    std::map<platform::FileId, std::size_t> entryOfFile_;
    std::size_t locked_ = 0;  // the entries LockAll() has dealt with
    std::size_t held_ = 0;    // the entries whose files are held
    std::size_t heldLocks_;
    mutable LockPatience patience_;
    LockWait lockWait_;
    std::function<void()> lockProgress_;
};

}  // namespace army
