// What makes a file an army file to the batch tools (quorvel-arm, the roster, the transaction's
// batch rule): one rule, written once.
#pragma once

#include <string_view>

namespace army {

// The extension of an army file.
inline constexpr std::string_view kArmyExtension = ".arm";

// Whether a file name (no folder part) is an army file's: ".arm" in any ASCII case, after at least
// one character of its own, so that a file named just ".arm" is none.
bool IsArmyFileName(std::string_view name);

}  // namespace army
