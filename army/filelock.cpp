// The lock every writer of army files takes: the wait, in order or with the batch's patience,
// then the loop that locks until the path still names the locked file.
#include "filelock.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "errors.h"

namespace army {

namespace {

// What a batch waits, in all, for locks that programs outside the order hold: long enough for
// another program's save, short enough for a user at a terminal.
constexpr auto kLockPatience = std::chrono::seconds(10);
constexpr std::string_view kSomeProgram = "another program";
// How soon the holders of a lock waited for are looked up again: at first soon, then less and
// less often, since every look reads the system's whole table of locks, which a roster saving
// thousands of files makes long, and many writers may be waiting at once.
constexpr auto kHolderFirstLookup = std::chrono::milliseconds(25);
constexpr auto kHolderLookup = std::chrono::milliseconds(200);
constexpr auto kHolderLookupMost = std::chrono::milliseconds(3200);

// Opens the regular file at `target` for writing (for reading where it may not be written, so
// that the refusal can wait for the commit) without following into a device or FIFO.
platform::File OpenRegular(const std::string& target, const platform::FileStatus& status,
                           bool& writable) {
    if (status.kind != platform::FileKind::Regular) throw IOErrorOfCode(kAccessDenied);
    std::optional<platform::File> file = platform::OpenForWriting(target);
    writable = file.has_value();
    return writable ? std::move(*file) : platform::OpenForReading(target);
}

// Whether the lock on `file` is held by a writer of ours: another process that holds a lock on
// `folder` too, as only our writers do. A lock that nobody else holds at the moment of looking
// counts so too: it was let go just now, and others waiting took it first, as happens where
// many writers of ours wait for one file; an outside holder is seen at a later look.
bool HeldByAWriterOfOurs(platform::FileId file, platform::FileId folder, long self) {
    const std::vector<std::vector<long>> holders = platform::LockingProcessesOf({file, folder});
    const auto others = [&](long process) { return process != self; };
    if (std::ranges::none_of(holders[0], others)) return true;
    return std::ranges::any_of(holders[0], [&](long process) {
        return process != self && std::ranges::find(holders[1], process) != holders[1].end();
    });
}

// "flock (process 1234)" for the first other process that holds a lock on the file, or
// "another program" where the system does not tell.
std::string HolderOf(platform::FileId file, long self) {
    for (const platform::LockOwner& owner : platform::LockOwnersOf(file)) {
        if (owner.process != self) {
            return owner.program + " (process " + std::to_string(owner.process) + ")";
        }
    }
    return std::string(kSomeProgram);
}

}  // namespace

LockPatience::LockPatience() : LockPatience(kLockPatience) {}

std::string LockHolderOf(const std::string& path) {
    const std::optional<platform::FileStatus> st = platform::StatusOf(path);
    if (!st) return {};
    const std::string holder = HolderOf(st->id, platform::ProcessId());
    return holder == kSomeProgram ? std::string() : holder;
}

void LockExclusive(platform::File& file, const std::string& path, const LockTerms& terms) {
    const bool told = terms.wait && *terms.wait;
    if (!terms.holdingOthers && !told) {
        file.Lock(terms.shared);
        return;
    }
    // Most locks are free: the file's identity and this process's number, which only a wait
    // needs, are looked up once the first try has failed.
    if (file.TryLock(terms.shared)) return;
    LockPatience own;
    LockPatience& patience = terms.patience ? *terms.patience : own;
    const platform::FileId id = file.Status().id;
    const long self = platform::ProcessId();
    auto pause = std::chrono::milliseconds(1);
    auto last = std::chrono::steady_clock::now();
    // The first look waits a little: most waits for a writer of ours are over by then, and
    // until that look the wait counts as one for a writer of ours.
    auto lookedUp = last;
    auto lookup = kHolderFirstLookup;
    bool ours = terms.inOrder && terms.folder;
    while (!file.TryLock(terms.shared)) {
        const auto now = std::chrono::steady_clock::now();
        if (terms.holdingOthers) {
            if (terms.inOrder && terms.folder && now - lookedUp >= lookup) {
                ours = HeldByAWriterOfOurs(id, *terms.folder, self);
                lookedUp = now;
                lookup = std::clamp(lookup * 2, kHolderLookup, kHolderLookupMost);
            }
            if (!ours) patience.Draw(now - last);
            if (patience.Spent()) {
                throw Refusal("locked by " + HolderOf(id, self) + " for too long; try again");
            }
        }
        last = now;
        if (told && pause.count() >= 50 && !(*terms.wait)(path)) {
            throw Refusal("cancelled while it was locked by another program");
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

std::optional<LockedFile> LockPath(const std::string& path, std::string& target,
                                   bool targetResolved, const LockTerms& terms,
                                   const std::function<void(const platform::FileStatus&)>& refuse) {
    LockTerms now = terms;
    std::string ordered;  // the name the order was taken by
    for (bool resolved = targetResolved;; resolved = false) {
        if (!resolved) target = platform::ResolveLinks(path);
        // Locks are taken in the order of folders and names, so a file renamed over the one
        // locked, under the same name, keeps its place; a link that names another file now
        // does not, and that file is locked out of the order.
        if (ordered.empty()) {
            ordered = target;
        } else if (target != ordered) {
            now.inOrder = false;
        }
        std::optional<platform::FileStatus> before = platform::StatusOf(target);
        if (!before) {
            if (platform::IsMissing(target) && platform::Exists(ParentOf(target))) {
                return std::nullopt;
            }
            before = platform::StatusOrRaise(target);  // raises why it cannot be looked at
        }
        LockedFile locked;
        locked.file = OpenRegular(target, *before, locked.writable);
        locked.status = locked.file.Status();
        if (locked.status.kind != platform::FileKind::Regular) throw IOErrorOfCode(kAccessDenied);
        refuse(locked.status);
        LockExclusive(locked.file, target, now);
        const std::optional<platform::FileStatus> named = platform::StatusOf(target);
        // A file renamed over the locked one is locked next.
        if (!named || named->id != locked.status.id) continue;
        // The file may have been written while this process waited.
        locked.status = locked.file.Status();
        return locked;
    }
}

}  // namespace army
