// The steps of saving one file safely, as the transaction takes them for each of its files:
// a replacement written beside the file and renamed over it, or, where a replacement could not
// keep the file's identity, one write in place. WriteArmyFile and WriteFileSafely (armyfile.h)
// are defined here too, as a transaction of one file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform.h"

namespace army {

// A temporary file written and given its target's identity, still open and not yet synced.
struct Replacement {
    platform::File file;
    platform::FileId id;
};
// Writes `bytes` to the temporary file of `target` (TempPathOf), a stale one replaced, with the
// identity of the open target `old` whose status is `oldStatus`, and returns it open: the caller
// syncs and closes it before it renames it (the transaction syncs a batch of them together).
// Nothing where the replacement could not keep the identity or the folder takes no new file, and
// then no temporary file is left: the file is to be written in place. On a failure thrown the
// temporary file is removed too.
std::optional<Replacement> WriteReplacement(const std::string& target,
                                            std::span<const std::uint8_t> bytes,
                                            const platform::File& old,
                                            const platform::FileStatus& oldStatus);
// Refuses a temporary file that is no longer the one WriteReplacement made (`id`).
void CheckReplacementIsOurs(const std::string& target, platform::FileId id);
// Renames the temporary file over its target.
void PutReplacement(const std::string& target);
void RemoveReplacement(const std::string& target) noexcept;

// Writes `bytes` at offset 0 and syncs, never truncating first; with `cut`, a file of
// `oldSize` bytes that is longer than them is then cut to their length. Set-user-id and
// set-group-id bits the write cleared are set again where the process may.
void WriteInPlace(platform::File& file, std::span<const std::uint8_t> bytes, bool cut,
                  std::int64_t oldSize);

}  // namespace army
