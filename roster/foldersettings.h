// What the roster keeps of a folder beside its army files: the computed columns, in a small
// JSON file `.quorvel-roster.json` in the folder itself, so that they travel with the mod (its
// repository, its archive, the team that shares it) and follow the folder when it is moved or
// renamed. A folder that cannot be written keeps nothing; the window says so.
#pragma once

#include <QString>

#include <vector>

#include "rostermodel.h"

namespace roster {

inline constexpr char kFolderSettingsName[] = ".quorvel-roster.json";

// The folder's computed columns; none when it keeps none. An unreadable or malformed file is
// reported in `problem` and gives none.
std::vector<ComputedColumn> ReadFolderColumns(const QString& folder, QString& problem);
// Replaces the folder's file with these columns (atomically); removes it when there are none.
// Returns why it could not, or an empty text.
QString WriteFolderColumns(const QString& folder, const std::vector<ComputedColumn>& columns);

}  // namespace roster
