/*
 * Turns the model's unsaved edits into per-file change records and text lines, and guards a save
 * with a question. UnsavedChanges keeps the edited rows that are not removed, sorts them as the
 * File column sorts, and builds one FieldLine per edited column from the saved and edited records.
 * ChangeLines flattens those records into text, and MaySave reads the threshold from QSettings and
 * hands the same records to ConfirmSave only when a job goes past it.
 */
#include "changelist.h"

#include <QSettings>

#include <algorithm>

#include "columns.h"
#include "prompts.h"
#include "rostermodel.h"
#include "saving.h"

namespace roster {

namespace {

const QString kAskKey = QStringLiteral("save/askBeforeSavingMoreThan");

}  // namespace

QString ChangeLine(const QString& field, const QString& before, const QString& after) {
    return QStringLiteral("%1: %2 -> %3").arg(field, before, after);
}

std::vector<FileChanges> UnsavedChanges(const RosterModel& model, const std::vector<int>& rows) {
    std::vector<int> edited;
    const auto consider = [&](int row) {
        if (!model.IsRemovedRow(row) && model.Unit(row).HasEdits()) edited.push_back(row);
    };
    if (rows.empty()) {
        for (int row = 0; row < model.FileRowCount(); ++row)
            consider(row);
    } else {
        std::for_each(rows.begin(), rows.end(), consider);
    }
    // The File column's ordering is used, so the list reads in the table's first order whatever
    // order the rows came in.
    std::sort(edited.begin(), edited.end(),
              [&](int a, int b) { return model.SortsBefore(a, b, kFileColumn); });
    std::vector<FileChanges> files;
    for (const int row : edited) {
        const UnitFile& unit = model.Unit(row);
        FileChanges file{row, unit.fileName, {}};
        for (const int column : model.EditedColumns(row)) {
            file.fields.push_back(
                {column, ChangeLine(ColumnTitle(column), FieldText(unit.saved, column),
                                    FieldText(unit.edited, column))});
        }
        files.push_back(std::move(file));
    }
    return files;
}

QStringList ChangeLines(const std::vector<FileChanges>& files) {
    QStringList lines;
    for (const FileChanges& file : files) {
        lines << file.fileName;
        for (const FieldLine& field : file.fields)
            lines << QStringLiteral("  ") + field.text;
    }
    return lines;
}

int AskBeforeSavingMoreThan() {
    // A stored negative number reads as 0, and so does a value toInt cannot read, so that every
    // save of one file or more then asks.
    return std::max(0, QSettings().value(kAskKey, kAskBeforeSavingMoreThan).toInt());
}

void SetAskBeforeSavingMoreThan(int files) {
    QSettings().setValue(kAskKey, files);
}

bool MaySave(QWidget* parent, const RosterModel& model, const SaveJob& job) {
    const int limit = AskBeforeSavingMoreThan();
    const int files = static_cast<int>(job.items.size());
    // With the default 20, a save of 20 files goes ahead at once and a save of 21 asks.
    if (files <= limit) return true;
    // Only the job's own rows are listed in the question, not every edited row of the table.
    std::vector<int> rows;
    for (const SaveJob::Item& item : job.items)
        rows.push_back(item.row);
    const QString question =
        QStringLiteral(
            "This save writes %1 files; a save of more than %2 asks first (File > Review "
            "Changes... sets that number). Save them?")
            .arg(files)
            .arg(limit);
    return ConfirmSave(parent, question, UnsavedChanges(model, rows));
}

}  // namespace roster
