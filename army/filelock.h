// The advisory locks every writer of army files takes, the one order they are taken in, the
// patience a batch has with locks held outside that order, and the loop that makes sure the
// locked file is still the one its path names once the lock is held.
//
// The order: a writer first locks the folders it writes in, then the files it replaces, each
// kind by identity (device, then inode). Two writers that keep it never wait for each other in a
// circle, so a writer that waits for a lock in order for a writer of ours (a process holding a
// lock on the file's folder as well) waits as long as that one takes. Any other wait while this
// process holds locks (for another program's lock, or out of order) draws on one budget for the
// whole batch; when it is spent, the lock is refused.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform.h"

namespace army {

// Told, about every 50 ms, while a lock another program holds is waited for, with the path;
// returning false gives the wait up.
using LockWait = std::function<bool(const std::string& path)>;

// How long one batch waits, in all, for locks outside the order.
class LockPatience {
  public:
    LockPatience();
    explicit LockPatience(std::chrono::steady_clock::duration budget) : left_(budget) {}
    void Draw(std::chrono::steady_clock::duration waited) { left_ -= waited; }
    bool Spent() const { return left_ <= std::chrono::steady_clock::duration::zero(); }

  private:
    std::chrono::steady_clock::duration left_;
};

// How one lock is waited for.
struct LockTerms {
    bool holdingOthers = false;  // this process holds other locks: waits have to end
    bool inOrder = false;        // taken in the one order: a writer of ours may be waited for
    bool shared = false;         // a folder's lock, shared among writers that hold their files
    std::optional<platform::FileId> folder;  // the folder whose lock marks a writer of ours
    LockPatience* patience = nullptr;        // the batch's budget; none: this wait's own
    const LockWait* wait = nullptr;
};

// Takes the lock. A process holding no other lock waits for ever without ever waiting in a
// circle; one that holds others waits as the terms say, then is refused, with the program that
// holds the lock named where the system tells. While the lock is held elsewhere, `wait` (when
// given) is told so and may give the wait up.
void LockExclusive(platform::File& file, const std::string& path, const LockTerms& terms);
// The same for a file of a process holding no other lock.
inline void LockExclusive(platform::File& file) {
    LockExclusive(file, {}, LockTerms{});
}

// "flock (process 1234)" for the first other process that holds a lock on the file the path
// names, as the system tells; empty where it does not.
std::string LockHolderOf(const std::string& path);

struct LockedFile {
    platform::File file;
    platform::FileStatus status;
    bool writable = false;  // open for writing; else for reading, the refusal left to the write
};

// Locks the regular file the path names, again and again until the path still names the locked
// file once the lock is held (a writer that renamed a new file over it meanwhile leaves the old
// one locked); `target` is set to the file finally named, symbolic links followed. Where
// `targetResolved`, `target` already holds what the path named a moment ago, and the first
// round locks that file without following the links again (a link changed since is one
// changed just after the lock). The first
// file is locked on the terms given, any later one out of order. `refuse` sees each candidate
// before it is locked and may throw: a second lock on a file this process holds would wait for
// ever. Returns nothing when the path names no file in an existing folder.
std::optional<LockedFile> LockPath(const std::string& path, std::string& target,
                                   bool targetResolved, const LockTerms& terms,
                                   const std::function<void(const platform::FileStatus&)>& refuse);

}  // namespace army
