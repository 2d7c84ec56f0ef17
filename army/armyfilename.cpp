// The names of army files: the one rule of an army file's name, the batch tools' refusal of
// what they may not write, and the name of a save's temporary file.
#include "armyfilename.h"

#include "errors.h"
#include "paths.h"
#include "record.h"
#include "valuelists.h"

namespace army {

namespace {

constexpr char kTempSuffix[] = ".quorvel-new";

}  // namespace

bool IsArmyFileName(std::string_view name) {
    return name.size() > kArmyExtension.size() &&
           SameTextIgnoringCase(name.substr(name.size() - kArmyExtension.size()), kArmyExtension);
}

void CheckArmyFileTarget(const std::string& target, std::int64_t size) {
    const std::string name = BaseNameOf(target);
    if (name == kArmyExtension) {
        throw Refusal(
            "not an army file (its name is only the extension .arm); use the window "
            "for such a file");
    }
    if (!IsArmyFileName(name)) {
        throw Refusal(
            "not an army file (its name does not end in .arm); use the window for such "
            "a file");
    }
    const auto bytes = static_cast<long long>(size);
    const long long record = kArmyRecordSize;
    if (bytes > record) {
        throw Refusal("is " + std::to_string(bytes) + " bytes, not " + std::to_string(record) +
                      ": writing it would cut its last " + std::to_string(bytes - record) +
                      " bytes; use the window for such a file");
    }
    if (bytes < record) {
        throw Refusal("is " + std::to_string(bytes) + " bytes, not " + std::to_string(record) +
                      ": it holds no whole army record; use the window for such a file");
    }
}

std::string TempPathOf(const std::string& target) {
    return ParentOf(target) + "/." + BaseNameOf(target) + kTempSuffix;
}

}  // namespace army
