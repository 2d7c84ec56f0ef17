// The transaction: its entries, the fingerprints that verify the entries it does not hold, and
// the two rounds of Commit(). Locking, identity, the file-name rules and the steps of saving one
// file are in filelock, fileidentity, armyfilename and safesave.
#include "transaction.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <set>
#include <utility>

#include "armyfilename.h"
#include "errors.h"
#include "filesyncer.h"
#include "safesave.h"

namespace army {

// One file of the transaction. `file` is open and locked while the entry is held; a verified
// entry keeps only what it read and opens and locks its file again when it is written.
struct ArmyTransaction::Entry {
    std::string path;    // as the caller named it, for messages
    std::string target;  // the file finally named (symbolic links followed)
    TargetRule rule = TargetRule::AnyFile;
    std::optional<InOutError> refusal;  // why it cannot be read
    std::size_t index = 0;              // in entries_
    std::size_t folder = 0;             // in folders_
    platform::File file;
    bool held = false;
    bool writable = false;
    platform::FileId id;
    std::int64_t size = 0;
    // Of a verified entry: the 64-bit FNV-1a of the record read, which the file must still
    // give at the commit (eight bytes an entry instead of 252, for batches of 100,000 files).
    std::optional<std::uint64_t> readHash;
    std::optional<std::vector<std::uint8_t>> staged;
    bool cut = false;
    // Set while committing: written in place, or through the temporary file of this identity.
    bool inPlace = false;
    std::optional<platform::FileId> temp;
};

// A folder the transaction writes in, open and locked: shared, or exclusive for a batch with
// verified entries.
struct ArmyTransaction::Folder {
    std::string path;
    platform::File file;
    platform::FileId id;
    std::optional<InOutError> refusal;  // why it could not be opened or locked
    bool locked = false;
};

namespace {

using Entry = ArmyTransaction::Entry;
using Folder = ArmyTransaction::Folder;

// Locks of this many descriptors stay free for everything else the process opens.
constexpr std::size_t kDescriptorReserve = 256;
// More locks than this are never held at once, whatever the limit.
constexpr std::uint64_t kHeldLockCap = std::uint64_t{1} << 20;
// The threads that sync a batch's temporary files (docs/performance.md has the measurements),
// and the files written that may wait for them: together the temporary files open at once.
constexpr std::size_t kSyncThreads = 16;
constexpr std::size_t kSyncQueued = 64;

std::uint64_t Fnv1a(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// The record's bytes at the start of the open file; a shorter file is refused.
std::array<std::uint8_t, kArmyRecordSize> RecordOf(const platform::File& file) {
    std::array<std::uint8_t, kArmyRecordSize> bytes{};
    if (file.ReadAt(bytes.data(), bytes.size()) < bytes.size()) throw IOErrorOfCode(kReadBeyondEnd);
    return bytes;
}

InOutError Changed() {
    return Refusal("changed by another program since it was read");
}

// The files the process may still open, less those it has open (inherited ones among them),
// less the reserve; half of them where that leaves too few.
std::size_t DefaultHeldLocks() {
    const std::optional<std::uint64_t> limit = platform::RaiseOpenFileLimit();
    if (!limit) return kDescriptorReserve;
    auto free = static_cast<std::size_t>(std::min(*limit, kHeldLockCap));
    free -= std::min(free, platform::OpenFileCount().value_or(0));
    return free > 2 * kDescriptorReserve ? free - kDescriptorReserve : free / 2;
}

// The locked file must still be the one the entry read, under its name, with its record.
void CheckUnchanged(const Entry& e, const LockedFile& locked) {
    if (locked.status.id != e.id || locked.status.size != e.size) throw Changed();
    if (!e.readHash) return;
    std::array<std::uint8_t, kArmyRecordSize> now{};
    if (locked.file.ReadAt(now.data(), now.size()) != now.size() || Fnv1a(now) != *e.readHash) {
        throw Changed();
    }
}

// The entry's file, locked: the held one, or a verified entry's file locked again and checked
// against what was read.
LockedFile Relock(Entry& e, const LockTerms& terms) {
    LockedFile locked;
    if (e.held) {
        locked.file = std::move(e.file);
        locked.status = locked.file.Status();
        const std::optional<platform::FileStatus> named = platform::StatusOf(e.target);
        if (!named || named->id != locked.status.id) throw Changed();
    } else {
        std::string target;
        std::optional<LockedFile> again =
            LockPath(e.path, target, false, terms, [](const platform::FileStatus&) {});
        if (!again || target != e.target) throw Changed();
        locked = std::move(*again);
    }
    CheckUnchanged(e, locked);
    return locked;
}

// The first round on one entry: its temporary file, handed to `syncer` to be synced as entry
// `index`, or the decision to write in place.
void Prepare(Entry& e, const LockTerms& terms, FileSyncer& syncer, std::size_t index) {
    LockedFile locked = Relock(e, terms);
    if (!e.writable) throw IOErrorOfCode(kAccessDenied);
    if (locked.status.links == 1) {
        if (std::optional<Replacement> temp =
                WriteReplacement(e.target, *e.staged, locked.file, locked.status)) {
            e.temp = temp->id;
            syncer.Add(index, std::move(temp->file));
        }
    }
    e.inPlace = !e.temp;
    if (e.held) e.file = std::move(locked.file);
}

// The second round on one entry: its replacement.
void Replace(Entry& e, const LockTerms& terms) {
    LockedFile locked = Relock(e, terms);
    if (e.inPlace) {
        WriteInPlace(locked.file, *e.staged, e.cut, e.size);
        return;
    }
    if (!e.held) CheckReplacementIsOurs(e.target, *e.temp);
    PutReplacement(e.target);
    e.temp.reset();
}

// The syncer of a batch of `files` temporary files: threads and a queue within half the
// descriptors the process has free now; a batch of one file, or a process with few descriptors
// left, syncs each on the committing thread.
FileSyncer SyncerFor(std::size_t files) {
    if (files < 2) return FileSyncer(0, 0);
    std::size_t free = kSyncThreads + kSyncQueued;
    if (const std::optional<std::uint64_t> limit = platform::RaiseOpenFileLimit()) {
        const std::uint64_t open = platform::OpenFileCount().value_or(0);
        free = static_cast<std::size_t>(
            std::min<std::uint64_t>(free, *limit > open ? (*limit - open) / 2 : 0));
    }
    if (free < 4) return FileSyncer(0, 0);
    const std::size_t threads = std::min({kSyncThreads, free / 2, files});
    return FileSyncer(threads, free - threads);
}

std::vector<std::string> PathsOf(const std::vector<Entry*>& entries, std::size_t from,
                                 std::size_t to) {
    std::vector<std::string> paths;
    paths.reserve(to - from);
    for (std::size_t i = from; i < to; ++i)
        paths.push_back(entries[i]->path);
    return paths;
}

std::string Summary(const std::string& reason, std::size_t replaced, std::size_t all) {
    if (replaced == 0) return reason + " (nothing was written)";
    return reason + " (" + std::to_string(replaced) + " of " + std::to_string(all) +
           " files were replaced before this failure)";
}

}  // namespace

std::string Fingerprint(const TArmyRecord& rec) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(RecordBytes(rec))));
    return text;
}

platform::FileId ReadLocked(const std::string& path, TargetRule rule, TArmyRecord& rec,
                            LockPatience& patience) {
    CheckPathText(path);
    std::string target = platform::ResolveLinks(path);
    LockTerms terms;
    terms.holdingOthers = true;  // a batch's check: a lock held outside the order is waited out
    terms.inOrder = true;        // holding nothing, it cannot be part of a circle
    terms.patience = &patience;
    if (const auto folder = platform::StatusOf(ParentOf(target))) terms.folder = folder->id;
    const std::optional<LockedFile> locked =
        LockPath(path, target, true, terms, [](const platform::FileStatus&) {});
    if (!locked) platform::RaiseMissing(target);
    if (rule == TargetRule::ArmyFileOnly) CheckArmyFileTarget(target, locked->status.size);
    const std::array<std::uint8_t, kArmyRecordSize> bytes = RecordOf(locked->file);
    std::copy(bytes.begin(), bytes.end(), RecordBytes(rec).begin());
    return locked->status.id;
}

TransactionError::TransactionError(std::string path, int code, std::string reason,
                                   std::vector<std::string> replaced,
                                   std::vector<std::string> notReplaced)
    : std::runtime_error(Summary(reason, replaced.size(), replaced.size() + notReplaced.size())),
      path_(std::move(path)),
      code_(code),
      reason_(std::move(reason)),
      replaced_(std::move(replaced)),
      notReplaced_(std::move(notReplaced)) {}

ArmyTransaction::ArmyTransaction() : ArmyTransaction(DefaultHeldLocks()) {}

ArmyTransaction::ArmyTransaction(std::size_t heldLocks) : heldLocks_(heldLocks) {}

// The files' locks go before their folders' locks (members would go the other way round), so
// that no other writer ever sees this one hold a file without its folder, as no writer of ours
// does, and waits for it as for another program.
ArmyTransaction::~ArmyTransaction() {
    DropEntries();
}

std::size_t ArmyTransaction::heldLocks() const {
    return heldLocks_;
}

bool ArmyTransaction::HoldsLocks() const {
    return held_ > 0 || std::ranges::any_of(folders_, [](const auto& f) { return f->locked; });
}

LockTerms ArmyTransaction::Terms(bool inOrder, const Folder* folder) const {
    LockTerms terms;
    terms.holdingOthers = HoldsLocks();
    terms.inOrder = inOrder;
    if (folder) terms.folder = folder->id;
    terms.patience = &patience_;
    terms.wait = &lockWait_;
    return terms;
}

std::size_t ArmyTransaction::Add(const std::string& path, TargetRule rule) {
    CheckPathText(path);
    auto entry = std::make_unique<Entry>();
    entry->path = path;
    entry->rule = rule;
    entry->index = entries_.size();
    try {
        entry->target = platform::ResolveLinks(path);
    } catch (const InOutError& e) {
        entry->refusal = e;
    }
    entries_.push_back(std::move(entry));
    return entries_.size() - 1;
}

// The folders first, each opened once and locked in the order of their identities: shared
// where every entry is held, exclusive for a batch with entries beyond the bound.
void ArmyTransaction::LockFolders(std::size_t first, bool inOrder) {
    std::vector<Folder*> fresh;
    for (std::size_t i = first; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.refusal) continue;
        const std::string folder = ParentOf(e.target);
        const auto [known, added] = folderOfPath_.try_emplace(folder, folders_.size());
        e.folder = known->second;
        if (!added) continue;
        auto f = std::make_unique<Folder>();
        f->path = folder;
        try {
            f->file = platform::OpenFolder(folder);
            f->id = f->file.Status().id;
        } catch (const InOutError& err) {
            // A folder the user may search but not read is written without its lock. A missing
            // folder makes its files' paths invalid, as RaiseMissing says of such a path.
            if (err.code() == kFileNotFound) {
                f->refusal = IOErrorOfCode(kInvalidFilename);
            } else if (err.code() != kAccessDenied) {
                f->refusal = err;
            }
            if (const auto st = platform::StatusOf(folder)) f->id = st->id;
        }
        fresh.push_back(f.get());
        folders_.push_back(std::move(f));
    }
    std::ranges::stable_sort(fresh, {}, &Folder::id);
    const bool shared = entries_.size() <= heldLocks_;
    for (Folder* f : fresh) {
        if (f->refusal || !f->file.IsOpen()) continue;
        try {
            LockTerms terms = Terms(inOrder, nullptr);
            terms.shared = shared;
            // Only writers of ours lock folders, and they take them first, in order.
            if (inOrder) terms.patience = nullptr, terms.holdingOthers = false;
            LockExclusive(f->file, f->path, terms);
            f->locked = true;
        } catch (const InOutError& err) {
            f->refusal = err;
        }
    }
}

namespace {

// Thrown where a file is named twice and the name being locked came first: that one keeps the
// file, and the later name is the one refused.
struct NamedEarlier {
    std::size_t later;
};

}  // namespace

// Locks one entry's file; a verified entry's lock is let go again once it is read. Where
// `targetResolved`, the links were followed when the entry was added, just now.
void ArmyTransaction::LockEntry(Entry& e, bool inOrder, bool targetResolved) {
    const Folder& folder = *folders_[e.folder];
    if (folder.refusal) throw *folder.refusal;
    const auto refuseTaken = [&](const platform::FileStatus& st) {
        const auto other = entryOfFile_.find(st.id);
        if (other == entryOfFile_.end()) return;
        if (other->second > e.index) throw NamedEarlier{other->second};
        throw Refusal("the same file as " + entries_[other->second]->path +
                      "; name each file once");
    };
    std::optional<LockedFile> locked;
    try {
        locked = LockPath(e.path, e.target, targetResolved, Terms(inOrder, &folder), refuseTaken);
    } catch (const NamedEarlier& taken) {
        // The same file, already locked under the later name: it passes to this one.
        Entry& later = *entries_[taken.later];
        e.file = std::move(later.file);
        e.writable = later.writable;
        e.id = later.id;
        e.size = later.size;
        e.held = later.held;
        later.held = false;
        later.refusal = Refusal("the same file as " + e.path + "; name each file once");
        entryOfFile_[e.id] = e.index;
        return;
    }
    if (!locked) platform::RaiseMissing(e.target);
    if (e.rule == TargetRule::ArmyFileOnly) CheckArmyFileTarget(e.target, locked->status.size);
    e.file = std::move(locked->file);
    e.writable = locked->writable;
    e.id = locked->status.id;
    e.size = locked->status.size;
    entryOfFile_.emplace(e.id, e.index);
}

void ArmyTransaction::LockAll() {
    const std::size_t first = locked_;
    locked_ = entries_.size();
    const bool inOrder = !HoldsLocks();
    LockFolders(first, inOrder);
    std::vector<Entry*> order;
    for (std::size_t i = first; i < entries_.size(); ++i) {
        if (!entries_[i]->refusal) order.push_back(entries_[i].get());
    }
    // By folder, then by the file's name in it: what stays the same while other writers
    // replace the files, so that every writer sees the same order.
    std::ranges::stable_sort(order, [&](const Entry* a, const Entry* b) {
        const platform::FileId& fa = folders_[a->folder]->id;
        const platform::FileId& fb = folders_[b->folder]->id;
        if (fa != fb) return fa < fb;
        return BaseNameOf(a->target) < BaseNameOf(b->target);
    });
    for (Entry* e : order) {
        // The first entries in the order are held; the others are locked when read.
        if (held_ >= heldLocks_) break;
        try {
            const bool wasHeld = e->held;
            LockEntry(*e, inOrder, true);
            if (!wasHeld && !e->held) {
                e->held = true;
                ++held_;
            }
        } catch (const InOutError& err) {
            e->refusal = err;
        }
        if (lockProgress_) lockProgress_();
    }
}

void ArmyTransaction::Read(std::size_t entry, TArmyRecord& rec) {
    Entry& e = *entries_.at(entry);
    if (e.refusal) throw *e.refusal;
    if (!e.held && !e.file.IsOpen()) {
        try {
            LockEntry(e, false);
        } catch (const InOutError& err) {
            e.refusal = err;
            throw;
        }
    }
    std::array<std::uint8_t, kArmyRecordSize> bytes{};
    try {
        bytes = RecordOf(e.file);
    } catch (const InOutError& err) {
        e.refusal = err;
        entryOfFile_.erase(e.id);
        if (e.held) --held_;
        e.held = false;
        e.file = platform::File();
        throw;
    }
    if (!e.held) {
        e.readHash = Fnv1a(bytes);
        e.file = platform::File();
    }
    std::copy(bytes.begin(), bytes.end(), RecordBytes(rec).begin());
}

std::size_t ArmyTransaction::Read(const std::string& path, TargetRule rule, TArmyRecord& rec) {
    const std::size_t entry = Add(path, rule);
    LockAll();
    Read(entry, rec);
    return entry;
}

std::size_t ArmyTransaction::Lock(const std::string& path, TargetRule rule) {
    const std::size_t entry = Add(path, rule);
    LockAll();
    Entry& e = *entries_[entry];
    if (!e.refusal && !e.held) {
        try {
            LockEntry(e, false);
            e.held = true;
            ++held_;
        } catch (const InOutError& err) {
            e.refusal = err;
        }
    }
    if (e.refusal) throw *e.refusal;
    return entry;
}

void ArmyTransaction::DropEntries() {
    entryOfFile_.clear();
    entries_.clear();
    folderOfPath_.clear();
    folders_.clear();
    locked_ = 0;
    held_ = 0;
}

void ArmyTransaction::Stage(std::size_t entry, const TArmyRecord& rec) {
    Stage(entry, RecordBytes(rec), false);
}

void ArmyTransaction::Stage(std::size_t entry, std::span<const std::uint8_t> bytes, bool cut) {
    Entry& e = *entries_.at(entry);
    e.staged.emplace(bytes.begin(), bytes.end());
    e.cut = cut;
}

void ArmyTransaction::Commit() {
    std::vector<Entry*> staged;
    for (const auto& e : entries_) {
        if (e->staged && !e->refusal) staged.push_back(e.get());
    }
    const auto removeTemp = [&](Entry& e) {
        if (!e.temp) return;
        // By the folder's descriptor: the folder may have been moved meanwhile.
        const platform::File& folder = folders_[e.folder]->file;
        if (folder.IsOpen()) {
            platform::RemoveInFolderQuietly(folder, BaseNameOf(TempPathOf(e.target)));
        } else {
            RemoveReplacement(e.target);
        }
        e.temp.reset();
    };
    const auto fail = [&](std::size_t at, const InOutError& err, std::size_t replaced) {
        for (Entry* e : staged)
            removeTemp(*e);
        TransactionError failed(staged[at]->path, err.code(), err.what(),
                                PathsOf(staged, 0, replaced),
                                PathsOf(staged, replaced, staged.size()));
        DropEntries();
        return failed;
    };
    // The first round: every temporary file written, and synced on a few threads while the
    // next ones are written; all of them are on disk before the first rename.
    std::optional<std::pair<std::size_t, InOutError>> failed;
    {
        FileSyncer syncer = SyncerFor(staged.size());
        for (std::size_t i = 0; i < staged.size() && !syncer.Failed(); ++i) {
            try {
                Prepare(*staged[i], Terms(false, folders_[staged[i]->folder].get()), syncer, i);
            } catch (const InOutError& err) {
                failed.emplace(i, err);
                break;
            }
        }
        if (const std::optional<FileSyncer::Failure> unsynced = syncer.Finish()) {
            if (!failed || unsynced->tag < failed->first) {
                try {
                    std::rethrow_exception(unsynced->error);
                } catch (const InOutError& err) {
                    failed.emplace(unsynced->tag, err);
                }
            }
        }
    }
    if (failed) throw fail(failed->first, failed->second, 0);
    std::set<std::string> folders;
    for (std::size_t i = 0; i < staged.size(); ++i) {
        try {
            Replace(*staged[i], Terms(false, folders_[staged[i]->folder].get()));
        } catch (const InOutError& err) {
            throw fail(i, err, i);
        }
        folders.insert(ParentOf(staged[i]->target));
    }
    DropEntries();
    for (const std::string& folder : folders)
        platform::SyncFolder(folder);
}

}  // namespace army
