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
#include "safesave.h"

namespace army {

// One file of the transaction. `file` is open and locked while the entry is held; a verified
// entry keeps only what it read and opens and locks its file again when it is written.
struct ArmyTransaction::Entry {
    std::string path;    // as the caller named it, for messages
    std::string target;  // the file finally named (symbolic links followed)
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

namespace {

using Entry = ArmyTransaction::Entry;

// Locks of this many descriptors stay free for everything else the process opens.
constexpr std::size_t kDescriptorReserve = 256;
// More locks than this are never held at once, whatever the limit.
constexpr std::uint64_t kHeldLockCap = std::uint64_t{1} << 20;

std::uint64_t Fnv1a(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

InOutError Changed() {
    return Refusal("changed by another program since it was read");
}

std::size_t DefaultHeldLocks() {
    const std::optional<std::uint64_t> limit = platform::RaiseOpenFileLimit();
    if (!limit) return kDescriptorReserve;
    const auto open = static_cast<std::size_t>(std::min(*limit, kHeldLockCap));
    return open > 2 * kDescriptorReserve ? open - kDescriptorReserve : open / 2;
}

void RemoveTemp(Entry& e) {
    if (!e.temp) return;
    RemoveReplacement(e.target);
    e.temp.reset();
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
LockedFile Relock(Entry& e, bool holding) {
    LockedFile locked;
    if (e.held) {
        locked.file = std::move(e.file);
        locked.status = locked.file.Status();
        const std::optional<platform::FileStatus> named = platform::StatusOf(e.target);
        if (!named || named->id != locked.status.id) throw Changed();
    } else {
        std::string target;
        std::optional<LockedFile> again =
            LockPath(e.path, target, holding, [](const platform::FileStatus&) {});
        if (!again || target != e.target) throw Changed();
        locked = std::move(*again);
    }
    CheckUnchanged(e, locked);
    return locked;
}

// The first round on one entry: its temporary file, or the decision to write in place.
void Prepare(Entry& e, bool holding) {
    LockedFile locked = Relock(e, holding);
    if (!e.writable) throw IOErrorOfCode(kAccessDenied);
    if (locked.status.links == 1) {
        e.temp = WriteReplacement(e.target, *e.staged, locked.file, locked.status);
    }
    e.inPlace = !e.temp;
    if (e.held) e.file = std::move(locked.file);
}

// The second round on one entry: its replacement.
void Replace(Entry& e, bool holding) {
    LockedFile locked = Relock(e, holding);
    if (e.inPlace) {
        WriteInPlace(locked.file, *e.staged, e.cut, e.size);
        return;
    }
    if (!e.held) CheckReplacementIsOurs(e.target, *e.temp);
    PutReplacement(e.target);
    e.temp.reset();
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

ArmyTransaction::~ArmyTransaction() = default;

std::size_t ArmyTransaction::heldLocks() const {
    return heldLocks_;
}

// The held entries are the first ones and keep their locks until their rename; counting them
// all may overestimate, which only makes a lock wait with patience where it could wait for ever.
bool ArmyTransaction::HoldsLocks() const {
    return std::min(entries_.size(), heldLocks_) > 0;
}

std::size_t ArmyTransaction::Lock(const std::string& path, TargetRule rule) {
    CheckPathText(path);
    auto entry = std::make_unique<Entry>();
    entry->path = path;
    const auto refuseTaken = [&](const platform::FileStatus& st) {
        const auto other = entryOfFile_.find(st.id);
        if (other != entryOfFile_.end()) {
            throw Refusal("the same file as " + entries_[other->second]->path +
                          "; name each file once");
        }
    };
    std::optional<LockedFile> locked =
        LockPath(path, entry->target, HoldsLocks(), refuseTaken, &lockWait_);
    if (!locked) platform::RaiseMissing(entry->target);
    if (rule == TargetRule::ArmyFileOnly) CheckArmyFileTarget(entry->target, locked->status.size);
    entry->file = std::move(locked->file);
    entry->writable = locked->writable;
    entry->id = locked->status.id;
    entry->size = locked->status.size;
    entry->held = entries_.size() < heldLocks_;
    entryOfFile_.emplace(entry->id, entries_.size());
    entries_.push_back(std::move(entry));
    return entries_.size() - 1;
}

void ArmyTransaction::DropLastEntry() {
    entryOfFile_.erase(entries_.back()->id);
    entries_.pop_back();
}

void ArmyTransaction::DropEntries() {
    entryOfFile_.clear();
    entries_.clear();
}

std::size_t ArmyTransaction::Read(const std::string& path, TargetRule rule, TArmyRecord& rec) {
    const std::size_t index = Lock(path, rule);
    Entry& e = *entries_[index];
    std::array<std::uint8_t, kArmyRecordSize> bytes{};
    try {
        if (e.file.ReadAt(bytes.data(), bytes.size()) < bytes.size()) {
            throw IOErrorOfCode(kReadBeyondEnd);
        }
    } catch (const InOutError&) {
        DropLastEntry();
        throw;
    }
    if (!e.held) {
        e.readHash = Fnv1a(bytes);
        e.file = platform::File();
    }
    std::copy(bytes.begin(), bytes.end(), RecordBytes(rec).begin());
    return index;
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
        if (e->staged) staged.push_back(e.get());
    }
    const auto fail = [&](std::size_t at, const InOutError& err, std::size_t replaced) {
        for (Entry* e : staged)
            RemoveTemp(*e);
        TransactionError failed(staged[at]->path, err.code(), err.what(),
                                PathsOf(staged, 0, replaced),
                                PathsOf(staged, replaced, staged.size()));
        DropEntries();
        return failed;
    };
    for (std::size_t i = 0; i < staged.size(); ++i) {
        try {
            Prepare(*staged[i], HoldsLocks());
        } catch (const InOutError& err) {
            throw fail(i, err, 0);
        }
    }
    std::set<std::string> folders;
    for (std::size_t i = 0; i < staged.size(); ++i) {
        try {
            Replace(*staged[i], HoldsLocks());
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
