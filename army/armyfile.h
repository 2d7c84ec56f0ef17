// Moving one whole record between memory and a file. Both operations treat the record as one
// block of 252 bytes and throw InOutError on failure.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "record.h"

namespace army {

// Whether something other than a directory exists at the path (a FIFO or device counts; the
// read then refuses it with its message).
bool FileExists(const std::string& path);

// All-or-nothing read: the file's first 252 bytes replace `rec` only when all of them arrived;
// on any failure `rec` is unchanged. Only regular files are read; anything else (a directory, a
// FIFO, a device) is refused at once with "File access denied" and never blocks. A file shorter
// than 252 bytes fails with "Read beyond end of file".
void ReadArmyFile(const std::string& path, TArmyRecord& rec);

// Safe save: a failed write never damages the file. The record goes to a new temporary file in
// the directory of the file finally replaced (a symbolic link is followed, the link stays a
// link), is synced, takes the old file's permission bits and owner, and is renamed over the
// target. The temporary file has no name until just before the rename where the file system
// allows (O_TMPFILE), so a failure leaves none behind and a killed process at most one, holding
// the complete new record. A target that may not be written is refused with "File access
// denied" and left untouched. Only where the directory refuses new files but the file itself is
// writable is the file written in place (which a crash can leave half written). A new file gets
// 0666 less the umask.
void WriteArmyFile(const std::string& path, const TArmyRecord& rec);

// The same safe save for any bytes (WriteArmyFile writes the record's 252 through it).
void WriteFileSafely(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace army
