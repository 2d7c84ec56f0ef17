#include "armyfolder.h"

#include "valuelists.h"

namespace army {

bool IsArmyFileName(std::string_view name) {
    return name.size() > kArmyExtension.size() &&
           SameTextIgnoringCase(name.substr(name.size() - kArmyExtension.size()), kArmyExtension);
}

}  // namespace army
