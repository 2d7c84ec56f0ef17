/*
 * Writes the table's view as CSV. ViewCsv takes its rows from the view's own model, so sorting and
 * filtering apply, and its columns from ShownColumns, so header order and hiding apply.
 * WriteViewCsv checks the target's name first and then writes through QSaveFile.
 */
#include "exportview.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QSaveFile>
#include <QTableView>

#include <vector>

#include "armyfilename.h"
#include "columnlayout.h"
#include "columns.h"
#include "csv.h"
#include "rostermodel.h"

namespace roster {

std::string ViewCsv(const QTableView& view, const RosterModel& model) {
    // Rows and cells come from the view's model. The same column numbers are then used to ask the
    // roster model whether a column is numeric.
    const QAbstractItemModel& shown = *view.model();
    const std::vector<int> columns = ShownColumns(*view.horizontalHeader());
    std::string out;
    std::vector<std::string> cells;
    for (const int column : columns)
        cells.push_back(
            csv::ForSpreadsheet(shown.headerData(column, Qt::Horizontal).toString().toStdString()));
    csv::AppendRecord(out, cells);
    for (int row = 0; row < shown.rowCount(); ++row) {
        cells.clear();
        for (const int column : columns) {
            std::string text = shown.index(row, column).data(Qt::EditRole).toString().toStdString();
            // Numbers go as they are; a text that a spreadsheet would take for a formula gets
            // the apostrophe that export gives it.
            cells.push_back(model.IsNumeric(column) ? std::move(text)
                                                    : csv::ForSpreadsheet(std::move(text)));
        }
        csv::AppendRecord(out, cells);
    }
    return out;
}

QString WriteViewCsv(const QTableView& view, const RosterModel& model, const QString& path) {
    const QString real = QFileInfo(path).canonicalFilePath();  // links followed, if it exists
    // canonicalFilePath is empty when the path does not exist yet, and then the name as typed is
    // checked.
    const QString name = QFileInfo(real.isEmpty() ? path : real).fileName();
    if (army::IsArmyFileName(name.toStdString())) {
        return QStringLiteral("%1 is an army file; export the view to a .csv file").arg(name);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    const std::string csv = ViewCsv(view, model);
    file.write(csv.data(), static_cast<qint64>(csv.size()));
    // Nothing replaces the target until commit, so a failure before it leaves any old file as it
    // was.
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace roster
