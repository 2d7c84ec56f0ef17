// The window's part of the edits over a selection: the Edit menu's commands, their questions,
// and what they say. What each sets is bulkedits.cpp's; the values go through the path a paste
// takes, so that a number kept to its limits and a cell that refused its value are listed alike.
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>

#include <algorithm>
#include <set>

#include "bulkdialogs.h"
#include "bulkedits.h"
#include "columnlayout.h"
#include "columns.h"
#include "rosterwindow.h"

namespace roster {

namespace {

// Passed to SetCellValues as the word for cells that were left out.
const QString kNotSet = QStringLiteral("not set");

// Singular for one: "1 cell", "3 cells".
QString Cells(int count) {
    return count == 1 ? QStringLiteral("1 cell") : QStringLiteral("%1 cells").arg(count);
}

// How many different rows (or columns) the cells lie on.
template <typename Member>
std::size_t Spanned(const std::vector<SelectedCell>& cells, Member member) {
    // Cells on shown rows 3, 3 and 5 span 2 rows.
    std::set<int> lines;
    for (const SelectedCell& c : cells)
        lines.insert(c.*member);
    return lines.size();
}

}  // namespace

// The first four actions are added to `edit`; Find/Replace is only created and returned, so the
// caller decides where it goes. Set Value and Scale get no shortcut.
QAction* RosterWindow::CreateBulkActions(QMenu* edit) {
    const auto add = [this](const QString& text, const char* name, QKeySequence key,
                            void (RosterWindow::*slot)()) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    edit->addAction(add(QStringLiteral("Fill &Down"), "fillDown",
                        QKeySequence(Qt::CTRL | Qt::Key_D), &RosterWindow::FillDown));
    edit->addAction(add(QStringLiteral("Fill R&ight"), "fillRight",
                        QKeySequence(Qt::CTRL | Qt::Key_R), &RosterWindow::FillRight));
    edit->addAction(add(QStringLiteral("Set &Value..."), "setValue", {}, &RosterWindow::SetValue));
    edit->addAction(add(QStringLiteral("Scale &by..."), "scaleBy", {}, &RosterWindow::ScaleBy));
    return add(QStringLiteral("Find/Rep&lace..."), "findReplace",
               QKeySequence(Qt::CTRL | Qt::Key_H), &RosterWindow::FindReplace);
}

std::vector<SelectedCell> RosterWindow::SelectedCells() const {
    QModelIndexList selected = view_->selectionModel()->selectedIndexes();
    // With no selection, the cursor's cell counts as the selected one.
    if (selected.isEmpty() && view_->currentIndex().isValid()) selected << view_->currentIndex();
    std::vector<SelectedCell> cells;
    cells.reserve(static_cast<std::size_t>(selected.size()));
    const QHeaderView* header = view_->horizontalHeader();
    for (const QModelIndex& i : selected) {
        // A hidden column's cells are left alone: only what the user sees is edited.
        if (!IsColumnShown(*header, i.column())) continue;
        // Each cell keeps its model row (mapped through the filter), its column, its row on screen
        // and its on-screen column position; the on-screen positions order Fill Down and Fill
        // Right.
        cells.push_back(
            {filter_.mapToSource(i).row(), i.column(), i.row(), header->visualIndex(i.column())});
    }
    return cells;
}

bool RosterWindow::CanEditCells(const QString& command) {
    // Edits are refused while a save runs; an open editor is committed before the command reads
    // any cell.
    if (Saving()) {
        Say(QStringLiteral("%1 can be done once the save is over").arg(command));
        return false;
    }
    view_->CommitEdit();
    return true;
}

void RosterWindow::SetCellValues(std::vector<CellValue> values, const QString& command,
                                 const QString& leftOut, const QString& more) {
    QStringList lines;
    // Values outside their fields' limits are dealt with first and their notes go into `lines`;
    // only the values it returns are set.
    const std::vector<CellValue> accepted = KeepNumbersToLimits(std::move(values), lines, leftOut);
    std::vector<QString> before;
    before.reserve(accepted.size());
    // Each target's text is kept from before the change, so that changes can be counted
    // afterwards.
    for (const CellValue& v : accepted)
        before.push_back(CellText(model_.Unit(v.row), v.column));
    ListRefusals(model_.SetValues(accepted, command), lines, leftOut);
    int changed = 0;
    // A cell counts as changed only if its text differs from before. For example, 5 values with 1
    // refused and 1 already held give "3 cells changed".
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        if (CellText(model_.Unit(accepted[i].row), accepted[i].column) != before[i]) ++changed;
    }
    // Also reads "no cell changed"; `more` is appended unchanged.
    Say(QStringLiteral("%1: %2 changed%3")
            .arg(command, changed == 0 ? QStringLiteral("no cell") : Cells(changed), more));
    WarnListing(QStringLiteral("%1 did not set every cell as asked:").arg(command), lines);
}

void RosterWindow::FillDown() {
    const QString command = QStringLiteral("Fill Down");
    if (!CanEditCells(command)) return;
    const std::vector<SelectedCell> cells = SelectedCells();
    // At least two different rows on screen are needed, since the top cell of each column is the
    // source.
    if (Spanned(cells, &SelectedCell::shownRow) < 2) {
        Say(QStringLiteral("Fill Down copies the top cell down: select more than one row"));
        return;
    }
    SetCellValues(FillDownValues(model_, cells), command, kNotSet);
}

void RosterWindow::FillRight() {
    const QString command = QStringLiteral("Fill Right");
    if (!CanEditCells(command)) return;
    const std::vector<SelectedCell> cells = SelectedCells();
    // At least two different on-screen columns are needed, since the leftmost cell of each row is
    // the source.
    if (Spanned(cells, &SelectedCell::shownColumn) < 2) {
        Say(QStringLiteral("Fill Right copies the left cell right: select more than one column"));
        return;
    }
    SetCellValues(FillRightValues(model_, cells), command, kNotSet);
}

void RosterWindow::SetValue() {
    const QString command = QStringLiteral("Set Value");
    if (!CanEditCells(command)) return;
    // An empty selection opens no dialog.
    if (SelectedCells().empty()) return;
    SetValueDialog dialog(EntriesOf(SelectedCells()), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The selection is read again after the dialog closes; the typed text goes through the same
    // checks a paste gets.
    SetCellValues(SetValueValues(SelectedCells(), dialog.Value()), command, kNotSet);
}

void RosterWindow::ScaleBy() {
    if (!CanEditCells(QStringLiteral("Scale"))) return;
    const auto holdsNumber = [](const SelectedCell& c) { return IsNumberColumn(c.column); };
    // The dialog opens only if some selected cell is in a number column.
    if (!std::ranges::any_of(SelectedCells(), holdsNumber)) {
        Say(QStringLiteral("Scale by changes number cells; the selection holds none"));
        return;
    }
    ScaleDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    const ScaleResult result = Scale(model_, SelectedCells(), dialog.Amount());
    // The step is named after the column when all the scaled cells share one column, as "Scale "
    // plus its title, and otherwise "Scale 3 columns".
    const QString step =
        result.columns.size() == 1
            ? QStringLiteral("Scale ") + ColumnTitle(result.columns.front())
            : QStringLiteral("Scale %1 columns").arg(static_cast<int>(result.columns.size()));
    // Counts the cells left alone, for example "; 2 cells left alone (no number field)".
    const QString more =
        result.notNumbers == 0
            ? QString()
            : QStringLiteral("; %1 left alone (no number field)").arg(Cells(result.notNumbers));
    SetCellValues(result.values, step, kNotSet, more);
}

void RosterWindow::FindReplace() {
    if (!CanEditCells(QStringLiteral("Find/Replace"))) return;
    // A selection of one cell is only where the cursor is: then every row is searched.
    const bool inSelection = view_->selectionModel()->selectedIndexes().size() > 1;
    const QString where = inSelection
                              ? QStringLiteral("the selected Name and Description cells")
                              : QStringLiteral("the Name and Description cells of every row shown");
    ReplaceDialog dialog(QStringLiteral("Replaces in %1.").arg(where), this);
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<SelectedCell> cells;
    if (inSelection) {
        cells = SelectedCells();
    } else {
        std::vector<int> rows;
        // Without a selection, only rows that pass the filter are searched, in their on-screen
        // order and mapped to model rows.
        for (int r = 0; r < filter_.rowCount(); ++r)
            rows.push_back(filter_.mapToSource(filter_.index(r, 0)).row());
        cells = TextCellsOfRows(rows);
        // A hidden column's texts are left alone, as in a selection.
        const std::vector<int> shown = ShownColumns(*view_->horizontalHeader());
        // Drops the cells whose column is not in `shown`.
        std::erase_if(cells,
                      [&](const SelectedCell& c) { return !std::ranges::count(shown, c.column); });
    }
    const std::vector<CellValue> values =
        ReplaceInTexts(model_, cells, dialog.Found(), dialog.Replacement(), dialog.MatchCase());
    // Nothing matched, so nothing is set and the message names where the search looked.
    if (values.empty()) {
        Say(QStringLiteral("\"%1\" is in none of %2").arg(dialog.Found(), where));
        return;
    }
    const QString command = QStringLiteral("Replace All");
    SetCellValues(values, command, QStringLiteral("not replaced"));
}

}  // namespace roster
