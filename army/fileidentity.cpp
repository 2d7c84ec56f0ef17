// What a replacement keeps of the file it replaces: owner and group, the extended attributes
// (those inherited from the folder removed), the permission bits, then the inode flags.
#include "fileidentity.h"

#include <cstdint>
#include <set>
#include <string>

namespace army {

namespace {

std::set<std::string> AttributeSet(const platform::File& file) {
    const std::vector<std::string> names = file.AttributeNames();
    return {names.begin(), names.end()};
}

// Makes `to`'s extended attributes those of `from`. False where one cannot be.
bool CopyAttributes(const platform::File& from, platform::File& to) {
    const std::set<std::string> wanted = AttributeSet(from);
    for (const std::string& name : AttributeSet(to)) {
        if (!wanted.contains(name) && !to.RemoveAttribute(name)) return false;
    }
    for (const std::string& name : wanted) {
        if (!to.SetAttribute(name, from.AttributeValue(name))) return false;
    }
    return true;
}

}  // namespace

bool KeepIdentity(const platform::File& from, platform::File& to, const platform::FileStatus& old) {
    const std::uint32_t flags = from.Flags();
    if (platform::FlagsPinFile(flags)) return false;
    if (!to.SetOwner(old.owner, old.group)) return false;
    if (!CopyAttributes(from, to)) return false;
    if (!to.SetMode(old.mode)) return false;
    return to.SetFlags(flags);
}

}  // namespace army
