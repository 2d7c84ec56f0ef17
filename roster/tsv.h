// Blocks of cells as tab-separated text, as spreadsheets copy and paste them: a cell holding a
// tab, a line break or a double quote is quoted, with each quote doubled.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace roster {

using CellBlock = std::vector<QStringList>;  // rows of cells

QString ToTsv(const CellBlock& block);
// The block a text holds; a last line break ends the last row, it does not start a new one.
CellBlock FromTsv(const QString& text);

}  // namespace roster
