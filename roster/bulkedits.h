// Edits over a selection of cells, as a spreadsheet makes them: Fill Down and Fill Right, one
// value into every selected cell, numbers scaled by an amount, and a text replaced in the names
// and descriptions. Each is a pure function from the model's cells and the selection to the
// values to set; the window sets them through the model's rules (RosterModel::SetValues, as a
// paste does), which keep each number to its limits and refuse what a cell cannot take.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <variant>
#include <vector>

#include "rostermodel.h"

namespace roster {

// A selected cell: the model's row and column, and the row the table shows it on, which is what
// "top" means to Fill Down.
struct SelectedCell {
    int row;
    int column;
    int shownRow;
    int shownColumn;  // where the header shows the column, which a drag may have moved
};

// Whether a column's cells may ever take a value: neither the File column nor a computed one.
bool IsValueColumn(int column);

// Fill Down: the topmost selected cell of each column, as the table shows it, into the other
// selected cells of that column. Fill Right: the leftmost of each shown row into the other
// selected cells of that row. Columns no value can be put into are left out.
std::vector<CellValue> FillDownValues(const RosterModel& model,
                                      const std::vector<SelectedCell>& cells);
std::vector<CellValue> FillRightValues(const RosterModel& model,
                                       const std::vector<SelectedCell>& cells);

// One value for every selected cell a value can be put into.
std::vector<CellValue> SetValueValues(const std::vector<SelectedCell>& cells, const QString& value);

// The entries of the selection's list columns, each once, to offer for that one value.
QStringList EntriesOf(const std::vector<SelectedCell>& cells);

// An amount to scale numbers by: "+10 %", "-5 %", "+3", "-5", "x 1.5" ("* 1.5", "×1.5"), kept
// as a decimal fraction numerator / denominator so that the results round exactly.
struct ScaleAmount {
    enum class Kind { Percent, Offset, Factor };
    Kind kind;
    std::int64_t numerator;
    std::int64_t denominator;  // a power of ten
};
// The forms an amount takes, as the user is told when one is malformed.
QString ScaleForms();
// The amount a text stands for, or why it is none.
std::variant<ScaleAmount, QString> ReadScaleAmount(const QString& text);
// A number scaled by the amount and rounded to a whole number, half away from zero (2.5 is 3,
// -2.5 is -3), as spreadsheets round. The result may lie outside the field's limits.
std::int64_t Scaled(std::int64_t value, const ScaleAmount& amount);

struct ScaleResult {
    std::vector<CellValue> values;  // each selected number cell's scaled value
    int notNumbers = 0;             // selected cells that hold no number, left alone
    std::vector<int> columns;       // the number columns scaled, left to right
};
ScaleResult Scale(const RosterModel& model, const std::vector<SelectedCell>& cells,
                  const ScaleAmount& amount);

// Whether a column holds one of the texts Find/Replace works in: the name or the description.
bool IsTextColumn(int column);
// The name and description cells of the rows with `found` replaced, every occurrence; only the
// cells whose text changes. A row that cannot be read is left out.
std::vector<CellValue> ReplaceInTexts(const RosterModel& model,
                                      const std::vector<SelectedCell>& cells, const QString& found,
                                      const QString& replacement, Qt::CaseSensitivity matchCase);
// The name and description cells of rows (model rows, in the order the table shows them), for a
// Replace All over the whole table.
std::vector<SelectedCell> TextCellsOfRows(const std::vector<int>& rows);

}  // namespace roster
