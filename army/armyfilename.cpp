// The names of army files: the one rule of an army file's name, the batch tools' refusal of
// what they may not write, and the name of a save's temporary file.
#include "armyfilename.h"

#include <cstddef>

#include "errors.h"
#include "paths.h"
#include "record.h"
#include "valuelists.h"

namespace army {

namespace {

constexpr std::string_view kTempSuffix = ".quorvel-new";
// The longest file name the file systems of Linux take, in bytes.
constexpr std::size_t kNameMax = 255;
// Of a name too long for ".<name>.quorvel-new": the bytes kept of its beginning, so that the
// temporary file still shows whose it is, before "~" and sixteen hex digits of the whole name.
constexpr std::size_t kLongNameKept = kNameMax - 1 - 1 - 16 - kTempSuffix.size();

// The 64-bit FNV-1a of the name, as sixteen hex digits.
std::string NameHash(std::string_view name) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (std::size_t i = 16; i-- > 0; hash >>= 4)
        text[i] = kDigits[hash & 0xf];
    return text;
}

// The first `size` bytes of a name, less the start of a UTF-8 character cut short (exFAT and
// NTFS refuse a name that is no valid UTF-8).
std::string_view CutAtCharacter(std::string_view name, std::size_t size) {
    if (name.size() <= size) return name;
    while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xc0) == 0x80)
        --size;
    return name.substr(0, size);
}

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
    const std::string name = BaseNameOf(target);
    std::string temp = "." + name + std::string(kTempSuffix);
    if (temp.size() > kNameMax) {
        temp = "." + std::string(CutAtCharacter(name, kLongNameKept)) + "~" + NameHash(name) +
               std::string(kTempSuffix);
    }
    return JoinPath(ParentOf(target), temp);
}

}  // namespace army
