// The roster as a table model: one row per army file, one column per field (see columns.h).
//
// A cell shows the field as the editor window shows it. A value the window cannot show is shown
// as stored, in italics, with a tooltip saying what the window would show, and its bytes stay as
// they are unless the user edits that cell. A file that could not be read is a read-only row
// showing its error. Cells the user changed are marked until they are saved. Every change goes
// through the model's undo stack.
#pragma once

#include <QAbstractTableModel>
#include <QUndoStack>

#include <optional>
#include <vector>

#include "unitfile.h"

namespace roster {

// The role beyond Qt's: the record number a numeric column holds.
inline constexpr int kNumberRole = Qt::UserRole;

// A value for one cell, as typed or pasted (UTF-8 rules of the field table apply).
struct CellValue {
    int row;
    int column;
    QString text;
};

// A cell that refused its value, and why.
struct Refusal {
    int row;
    int column;
    QString text;
    QString reason;
};

// The text a cell shows.
QString CellText(const UnitFile& unit, int column);
// Every cell's text of a row, case-folded, for the filter; a character no cell holds separates
// the cells, so that no match spans two of them.
QString SearchTextOf(const UnitFile& unit);

class RosterModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit RosterModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sets one cell's value through the field's rules, as one undoable step.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Rows.
    void Clear();
    // Adds rows, with their filter texts when they are ready (else they are made when needed).
    void Append(std::vector<UnitFile> units, std::vector<QString> searchTexts = {});
    const UnitFile& Unit(int row) const { return units_[static_cast<std::size_t>(row)]; }
    // Replaces a row with the file as now read, edits and all (an external change or a save).
    void ReplaceUnit(int row, UnitFile unit);
    // Whether a row comes before another when the table is sorted by the column: numbers as
    // numbers, texts ignoring case. Read from the records, not through QVariants of a role,
    // which sorting thousands of rows would build and compare over and over.
    bool SortsBefore(int row, int otherRow, int column) const;
    // The row's filter text (see SearchTextOf).
    const QString& SearchText(int row) const;

    // Edits. All values that the fields' rules accept become one undoable step; the others are
    // returned, their cells unchanged.
    std::vector<Refusal> SetValues(const std::vector<CellValue>& values, const QString& stepName);
    // Writes a field's bytes into a row's edited record (used by the undo stack's steps).
    void PutFieldBytes(int row, int column, const std::string& bytes);
    bool HasUnsavedEdits() const { return editedRows_ > 0; }
    QUndoStack& UndoStack() { return undo_; }

  signals:
    void unsavedEditsChanged(bool unsaved);

  private:
    QVariant CellData(const UnitFile& unit, int column, int role) const;
    QVariant ErrorRowData(const UnitFile& unit, int column, int role) const;
    void CountEdits(bool before, bool after);

    std::vector<UnitFile> units_;
    mutable std::vector<std::optional<QString>> searchText_;
    int editedRows_ = 0;
    QUndoStack undo_;
};

}  // namespace roster
