// The names of army files: what makes a file an army file to the batch tools (quorvel-arm, the
// roster, the transaction's batch rule), written once, and the name of a save's temporary file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace army {

// The extension of an army file.
inline constexpr std::string_view kArmyExtension = ".arm";

// Whether a file name (no folder part) is an army file's: ".arm" in any ASCII case, after at least
// one character of its own, so that a file named just ".arm" is none.
bool IsArmyFileName(std::string_view name);

// Refuses, with why, a file a batch tool may not write: one whose name is no army file's, or
// that is not exactly one record long. `target` is its path, `size` its length in bytes.
void CheckArmyFileTarget(const std::string& target, std::int64_t size);

// The temporary file a save of `target` writes beside it: ".<name>.quorvel-new", or, where that
// would be longer than a file name may be (a name of more than 242 bytes), the name's first 225
// bytes, "~" and sixteen hex digits of the whole name's hash before ".quorvel-new", one fixed
// name per file either way, so that the next save finds what a killed one left.
std::string TempPathOf(const std::string& target);

}  // namespace army
