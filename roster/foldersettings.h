// What the roster keeps of a folder beside its army files: the computed columns ("columns") and
// the columns' layout ("layout"), in a small JSON file `.quorvel-roster.json` in the folder
// itself, so that they travel with the mod (its repository, its archive, the team that shares
// it) and follow the folder when it is moved or renamed. Each is written without touching the
// other, nor any other key the file holds. A folder that cannot be written keeps nothing; the
// window says so.
#pragma once

#include <QString>

#include <vector>

#include "columnlayout.h"
#include "rostermodel.h"

namespace roster {

inline constexpr char kFolderSettingsName[] = ".quorvel-roster.json";

// The folder's computed columns; none when it keeps none. An unreadable or malformed file is
// reported in `problem` and gives none.
std::vector<ComputedColumn> ReadFolderColumns(const QString& folder, QString& problem);
// Replaces the folder's computed columns with these (atomically); the file is removed when it
// then keeps nothing. Returns why it could not, or an empty text.
QString WriteFolderColumns(const QString& folder, const std::vector<ComputedColumn>& columns);

// The folder's layout of the columns; an empty one when it keeps none or cannot be read.
ColumnLayout ReadFolderLayout(const QString& folder);
// Replaces the folder's layout (an empty one removes it), as WriteFolderColumns does.
QString WriteFolderLayout(const QString& folder, const ColumnLayout& layout);

}  // namespace roster
