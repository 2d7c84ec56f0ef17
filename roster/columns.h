// The roster table's columns: the file's name, then every field of the field catalogue, in the
// window's tab order and under the fields' names. How each field is shown and how a new value is
// checked and stored is the catalogue's too.
#pragma once

#include <QString>

#include <string_view>

#include "fieldcatalogue.h"

namespace roster {

inline constexpr int kFileColumn = 0;

int ColumnCount();
QString ColumnTitle(int column);

// REQUIRES: column != kFileColumn.
const army::EditField& FieldOfColumn(int column);
// Whether the column holds a number field the user types (so it sorts and plots as a number);
// false for the computed columns after the fields.
bool IsNumberColumn(int column);
// The column of a record field's name, or -1.
int ColumnOfField(std::string_view fieldName);

}  // namespace roster
