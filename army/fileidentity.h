// What a replacement must keep of the file it replaces: owner, group, extended attributes (ACLs
// among them) and permission bits.
#pragma once

#include "platform.h"

namespace army {

// Gives `to` the identity of `from`, whose status is `old`: owner and group, extended
// attributes (the ones `to` inherited from its folder go), then the permission bits, last, as a
// change of owner may clear some. False where the process may not.
bool KeepIdentity(const platform::File& from, platform::File& to, const platform::FileStatus& old);

}  // namespace army
