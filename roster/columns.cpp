/*
 * Maps table columns onto the field catalogue. Column 0 is the file name and column c is catalogue
 * entry c - 1, so there is one more column than there are entries.
 */
#include "columns.h"

#include "fieldcatalogue.h"
#include "utf8text.h"

namespace roster {

int ColumnCount() {
    return static_cast<int>(army::FieldCatalogue.size()) + 1;
}

QString ColumnTitle(int column) {
    if (column == kFileColumn) return QStringLiteral("File");
    return qtfront::FromUtf8(FieldOfColumn(column).name);
}

const army::EditField& FieldOfColumn(int column) {
    return army::FieldCatalogue.at(static_cast<std::size_t>(column - 1));
}

bool IsNumberColumn(int column) {
    return column > kFileColumn && column < ColumnCount() &&
           FieldOfColumn(column).kind == army::ValueKind::Number;
}

int ColumnOfField(std::string_view fieldName) {
    for (const army::EditField& f : army::FieldCatalogue) {
        // The column comes from the field's tab position plus one, not from its index in the
        // catalogue.
        if (f.column == fieldName) return static_cast<int>(army::TabPosition(f)) + 1;
    }
    return -1;
}

}  // namespace roster
