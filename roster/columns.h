// The roster table's columns: the file's name, then every field the editor window shows, in the
// window's tab order and under the window's labels. How each field is shown and how a new value
// is checked and stored is the command-line tool's field table, which follows the army library.
#pragma once

#include <QString>

#include "fields.h"

namespace roster {

inline constexpr int kFileColumn = 0;

int ColumnCount();
QString ColumnTitle(int column);

// REQUIRES: column != kFileColumn.
const cli::EditField& FieldOfColumn(int column);
// Whether the column holds a number the user types (so it sorts and plots as a number).
bool IsNumberColumn(int column);
// The column of a record field's name, or -1.
int ColumnOfField(std::string_view fieldName);

}  // namespace roster
