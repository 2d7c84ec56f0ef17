// The advisory lock every writer of army files takes on the file it replaces, and the loop that
// makes sure the locked file is still the one its path names once the lock is held.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform.h"

namespace army {

// Told, about every 50 ms, while a lock another program holds is waited for, with the path;
// returning false gives the wait up.
using LockWait = std::function<bool(const std::string& path)>;

// Takes the exclusive lock. A process holding no other lock can wait for ever without ever
// waiting in a circle; one that holds others waits at most a few seconds, then is refused. While
// the lock is held elsewhere, `wait` (when given) is told so and may give the wait up.
void LockExclusive(platform::File& file, bool holdingOthers, const std::string& path = {},
                   const LockWait* wait = nullptr);

struct LockedFile {
    platform::File file;
    platform::FileStatus status;
    bool writable = false;  // open for writing; else for reading, the refusal left to the write
};

// Locks the regular file the path names, again and again until the path still names the locked
// file once the lock is held (a writer that renamed a new file over it meanwhile leaves the old
// one locked); `target` is set to the file finally named, symbolic links followed. `refuse` sees
// each candidate before it is locked and may throw: a second lock on a file this process holds
// would wait for ever. Returns nothing when the path names no file in an existing folder.
std::optional<LockedFile> LockPath(const std::string& path, std::string& target, bool holdingOthers,
                                   const std::function<void(const platform::FileStatus&)>& refuse,
                                   const LockWait* wait = nullptr);

}  // namespace army
