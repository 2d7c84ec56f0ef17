// What a replacement must keep of the file it replaces: owner, group, extended attributes (ACLs
// among them), permission bits and inode flags.
#pragma once

#include "platform.h"

namespace army {

// Gives `to` the identity of `from`, whose status is `old`: owner and group, extended
// attributes (the ones `to` inherited from its folder go), then the permission bits, after the
// owner, as a change of owner may clear some, then the inode flags (no-dump, no-atime, ...).
// False where the process may not or the file system keeps no such thing (FAT has no owners),
// and where `from` is immutable or append-only, which only that very file may stay.
bool KeepIdentity(const platform::File& from, platform::File& to, const platform::FileStatus& old);

}  // namespace army
