// Moving one whole record between memory and a file. Both operations treat the record as one
// block of 252 bytes and throw InOutError on failure.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform.h"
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

// How the path to read was come by: named (so it is looked at before it is opened), or given by
// a folder's listing as a regular file, no symbolic link.
enum class Listed { Unknown, RegularFile };

// The same read, returning which file was read (links followed). A path listed as a regular
// file is opened at once, never through a link and never blocking, and checked as it was
// opened; one that has become a link since is read as a named one. The messages are the same.
platform::FileId ReadArmyFile(const std::string& path, TArmyRecord& rec, Listed listed);

// The records of files of one folder that its listing gave as regular files, no links
// (`names`, with the file index the listing gave each), read several at once where the system
// allows it, opened as ReadArmyFile opens a listed file. Each record that arrived whole is put
// in `recs` and gets the identity the listing told: the folder's device and that index. Every
// other file gets nothing and is to be read by ReadArmyFile, which reads it again and says why it
// could not be read; so does every file where the system has no such way.
std::vector<std::optional<platform::FileId>> ReadListedArmyFiles(
    const std::string& folder, const std::vector<std::string>& names,
    const std::vector<std::uint64_t>& indexes, std::vector<TArmyRecord>& recs);

// Makes sure of identities that ReadListedArmyFiles took from a listing (`listed`): where files
// of `ids` share an identity and one of them has it from a listing, each such one takes the
// identity its file itself reports (the file at `pathOf(i)`), since some file systems list one
// index for all their files (FAT through FUSE) and two files are one only on their own word.
void ConfirmSharedIdentities(std::vector<platform::FileId>& ids, const std::vector<bool>& listed,
                             const std::function<std::string(std::size_t)>& pathOf);

// Safe save: a failed write never damages the file, and a kill leaves it whole, old or new.
// The file a symbolic link names is written (the link stays a link); a path holding a control
// character is refused. The file is locked as every writer of army files locks it (see
// filelock.h), and the record goes to ".<name>.quorvel-new" beside it, which takes the old
// file's mode, owner, group and extended attributes, is synced and renamed over it. Where the
// replacement could not keep those, the file has several hard links, or its folder takes no new
// file, the record is written in place: one write of 252 bytes at offset 0 and a sync, never a
// truncation (a longer file keeps the bytes after the record). A target that may not be written
// is refused with "File access denied" and left untouched. A new file gets 0666 less the umask.
void WriteArmyFile(const std::string& path, const TArmyRecord& rec);

// The same safe save for a whole file of any bytes; written in place, it is cut to their length.
void WriteFileSafely(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace army
