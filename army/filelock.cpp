// The lock every writer of army files takes: the wait with patience for a batch that holds
// other locks, then the loop that locks until the path still names the locked file.
#include "filelock.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "errors.h"

namespace army {

namespace {

// A process that already holds locks waits this long for one more, then gives up: two batches
// locking the same files in different orders would otherwise wait for each other for ever.
constexpr auto kLockPatience = std::chrono::seconds(10);

// Opens the regular file at `target` for writing (for reading where it may not be written, so
// that the refusal can wait for the commit) without following into a device or FIFO.
platform::File OpenRegular(const std::string& target, bool& writable) {
    if (platform::StatusOrRaise(target).kind != platform::FileKind::Regular) {
        throw IOErrorOfCode(kAccessDenied);
    }
    std::optional<platform::File> file = platform::OpenForWriting(target);
    writable = file.has_value();
    return writable ? std::move(*file) : platform::OpenForReading(target);
}

}  // namespace

void LockExclusive(platform::File& file, bool holdingOthers, const std::string& path,
                   const LockWait* wait) {
    if (!holdingOthers && !(wait && *wait)) {
        file.Lock();
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    auto pause = std::chrono::milliseconds(1);
    while (!file.TryLock()) {
        if (holdingOthers && std::chrono::steady_clock::now() >= deadline) {
            throw Refusal("locked by another program for too long; try again");
        }
        if (wait && *wait && pause.count() >= 50 && !(*wait)(path)) {
            throw Refusal("cancelled while it was locked by another program");
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

std::optional<LockedFile> LockPath(const std::string& path, std::string& target, bool holdingOthers,
                                   const std::function<void(const platform::FileStatus&)>& refuse,
                                   const LockWait* wait) {
    for (;;) {
        target = platform::ResolveLinks(path);
        if (platform::IsMissing(target) && platform::Exists(ParentOf(target))) {
            return std::nullopt;
        }
        LockedFile locked;
        locked.file = OpenRegular(target, locked.writable);
        locked.status = locked.file.Status();
        if (locked.status.kind != platform::FileKind::Regular) throw IOErrorOfCode(kAccessDenied);
        refuse(locked.status);
        LockExclusive(locked.file, holdingOthers, target, wait);
        const std::optional<platform::FileStatus> named = platform::StatusOf(target);
        if (!named || named->id != locked.status.id) continue;
        // The file may have been written while this process waited.
        locked.status = locked.file.Status();
        return locked;
    }
}

}  // namespace army
