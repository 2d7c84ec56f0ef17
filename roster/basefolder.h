// A base folder to compare the roster's folder with: the unmodded game's units, or the mod's
// last release. Its army files are read once, never written, and matched with the roster's rows
// by file name, as quorvel-arm diff matches them; a record is compared field by field as that
// command compares it (recorddiff.h), so that the roster marks what the command prints.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

#include "unitfile.h"

namespace roster {

// How a row's file stands against the base's file of its name.
enum class BaseState {
    Same,        // the same record, byte for byte
    Changed,     // another record
    Added,       // the base has no file of that name
    Removed,     // a file only the base has (a row of the base's own)
    Unreadable,  // one of the two files cannot be read, so they cannot be compared
};

// What the Base column shows for a state: "changed", "added", "removed", "unreadable" or "".
QString BaseStateText(BaseState state);

class BaseFolder {
  public:
    // Reads the folder's army files (ListArmyFiles, ReadUnitFile). Throws what ListArmyFiles
    // throws when the folder cannot be listed.
    static BaseFolder Read(const QString& folder);

    const QString& Folder() const { return folder_; }
    int FileCount() const { return static_cast<int>(byName_.size()); }
    // The base's file of the same name as the unit's file, or nullptr.
    const UnitFile* Match(const UnitFile& unit) const;
    // A row of the roster's folder against the base (never Removed).
    BaseState StateOf(const UnitFile& unit) const;
    // Why the Base column says what it says, for its tooltip: the fields that differ, what cannot
    // be read, or where the file is missing.
    QString Explanation(const UnitFile& unit) const;
    // The base's files whose names none of `names` has (file names, as the file system spells
    // them), as read-only rows: what the folder removed from the base.
    std::vector<UnitFile> RemovedRows(const std::vector<std::string>& names) const;

  private:
    QString folder_;
    std::map<std::string, UnitFile> byName_;  // by file name, as the file system spells it
};

// A path's file name as the file system spells it (bytes, no folder part).
std::string FileNameBytes(const std::string& path);
// The read-only reason of a removed row.
QString RemovedReason();

}  // namespace roster
