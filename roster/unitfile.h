// One army file of the roster folder as the table holds it: the record last read from (or saved
// to) the file, the record with the user's edits, and what identifies the file's state on disk so
// that a change by another program is noticed.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "localpath.h"
#include "record.h"

namespace roster {

// What a file's status says about its content: equal stamps mean the file was not changed.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at the path (symbolic links followed); a default stamp when there is none.
FileStamp StampOf(const std::string& path);

struct UnitFile {
    std::string path;  // as the file system spells it
    QString fileName;
    QString error;         // why the file could not be read; empty when it was
    QString readOnly;      // why the row may be read but not saved; empty when it may be saved
    bool symlink = false;  // the path is a symbolic link
    army::TArmyRecord saved{};
    army::TArmyRecord edited{};
    FileStamp stamp;  // taken before the read, so a change during the read shows later

    bool Readable() const { return error.isEmpty(); }
    bool Savable() const { return Readable() && readOnly.isEmpty(); }
    bool HasEdits() const;
};

// A path as the file system spells it as text to show, and back (qtfront/localpath.h); and the
// file name (no folder part) of a path, as text.
inline QString ShownPath(const std::string& path) {
    return qtfront::QtPath(path);
}
using qtfront::LocalPath;
QString FileNameOf(const std::string& path);

// Reads one file: its record, or the reason it cannot be read, in words a modder understands
// ("not a regular file", "empty: 0 of 252 bytes"). A file longer than a record is read but kept
// read-only: the batch save writes army files of exactly one record.
UnitFile ReadUnitFile(const std::string& path);

}  // namespace roster
