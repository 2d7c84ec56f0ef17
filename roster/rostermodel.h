// The roster as a table model: one row per army file, one column per field (see columns.h).
//
// A cell shows the field as the editor window shows it. A value the window cannot show is shown
// as stored, in italics, with a tooltip saying what the window would show, and its bytes stay as
// they are unless the user edits that cell. A file that could not be read is a read-only row
// showing its error; a file that may be read but not saved (longer than a record, or a second
// name of a file another row shows) is a greyed read-only row saying why. Cells the user changed
// are marked until they are saved. Every change goes through the model's undo stack, and a step
// whose file another program changed since the step was made is refused, never applied over
// that program's change.
#pragma once

#include <QAbstractTableModel>
#include <QUndoStack>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basefolder.h"
#include "formula.h"
#include "record.h"
#include "unitfile.h"

namespace roster {

// The roles beyond Qt's: the record number a numeric column holds; and, while the folder is
// compared with a base folder, whether a field's cell shows another value than the base's file.
inline constexpr int kNumberRole = Qt::UserRole;
inline constexpr int kBaseDiffersRole = Qt::UserRole + 1;

// A column computed from each row's number fields, after the fields' columns: its title and
// its expression (see formula.h).
struct ComputedColumn {
    QString name;
    QString expression;
    bool operator==(const ComputedColumn&) const = default;
};

// A value for one cell, as typed or pasted (UTF-8 rules of the field table apply).
struct CellValue {
    int row;
    int column;
    QString text;
};

// New bytes for one cell's field.
struct CellBytes {
    int row;
    int column;
    std::string bytes;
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
// A field's value in a record as its cell shows it, on one line (a line break shown as an arrow):
// for the lines that tell a value, the review's and the tooltips' "Saved:" and "Base:".
QString FieldText(const army::TArmyRecord& rec, int column);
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
    const UnitFile& Unit(int row) const {
        const auto r = static_cast<std::size_t>(row);
        return r < units_.size() ? units_[r] : removed_[r - units_.size()];
    }
    // The rows of the folder's files, before the base's removed rows (see CompareWith).
    int FileRowCount() const { return static_cast<int>(units_.size()); }
    bool IsRemovedRow(int row) const { return row >= FileRowCount(); }
    // Replaces a row with the file as just saved by the roster, edits and all.
    void ReplaceUnit(int row, UnitFile unit);
    // Marks rows saved: each now holds the record its file was just written with (and that
    // file's new stamp). One change signal for all of them, however many.
    void MarkSaved(const std::vector<std::pair<int, army::TArmyRecord>>& written);
    // Replaces a row with the file as another program left it: the undo steps made before no
    // longer apply to it and are refused.
    void ReloadUnit(int row, UnitFile unit);
    // Gives a row its file's new name (another program renamed the file), edits and all.
    void RenameUnit(int row, const std::string& path);
    // Takes the file as another program left it, with the row's edited cells put over it: the
    // row then holds those edits on the new record (see ReloadUnit).
    void KeepEditsOver(int row, UnitFile current);
    // The row of a path, or -1.
    int RowOfPath(const std::string& path) const;
    // Whether a row comes before another when the table is sorted by the column: numbers as
    // numbers, texts ignoring case. Read from the records, not through QVariants of a role,
    // which sorting thousands of rows would build and compare over and over.
    bool SortsBefore(int row, int otherRow, int column) const;
    // The row's filter text (see SearchTextOf).
    const QString& SearchText(int row) const;

    // Computed columns: read-only, after the fields, each value following its row's edits. A
    // value that is no finite number (a division by zero) is an empty cell.
    void AddComputedColumn(ComputedColumn column, std::unique_ptr<Formula> formula);
    // REQUIRES: IsComputedColumn(column).
    void RemoveComputedColumn(int column);
    std::vector<ComputedColumn> ComputedColumns() const;
    bool IsComputedColumn(int column) const;
    // Whether a column holds numbers: a number field's or a computed one.
    bool IsNumeric(int column) const;
    std::optional<double> ComputedValue(int row, int column) const;
    // Whether one of the row's computed cells shows text containing `folded` (case-folded).
    bool ComputedTextContains(int row, const QString& folded) const;

    // Comparing with a base folder: each field's cell that shows another value than the base's
    // file of its name is marked (kBaseDiffersRole) and its tooltip gives the base's value; the
    // base's files no row shows are greyed read-only rows after the folder's (kept so by
    // UpdateRemovedRows); and a Base column after the others says how each row stands.
    void CompareWith(BaseFolder base);
    void StopComparing();
    const BaseFolder* Base() const { return base_ ? &*base_ : nullptr; }
    // The Base column, or -1 when not comparing.
    int BaseColumn() const { return base_ ? columnCount() - 1 : -1; }
    BaseState BaseStateOf(int row) const;
    // Makes the removed rows those of the base's files that no file row's name has, after rows
    // were added or renamed.
    void UpdateRemovedRows();

    // Edits. All values that the fields' rules accept become one undoable step; the others are
    // returned, their cells unchanged.
    std::vector<Refusal> SetValues(const std::vector<CellValue>& values, const QString& stepName);
    // Puts bytes into cells' fields as one undoable step; false when none changed.
    bool SetCellBytes(const std::vector<CellBytes>& cells, const QString& stepName);
    // While locked (a save is going on), no cell may be edited.
    void SetLocked(bool locked) { locked_ = locked; }
    bool Locked() const { return locked_; }
    // Takes back the unsaved edits of the rows, as one undoable step; false when none had any.
    bool RevertRows(const std::vector<int>& rows);
    // Writes a field's bytes into a row's edited record (used by the undo stack's steps).
    void PutFieldBytes(int row, int column, const std::string& bytes);
    // How many times another program's change was read into the row (see ReloadUnit).
    unsigned Reloads(int row) const { return reloads_[static_cast<std::size_t>(row)]; }
    // The columns of a row whose edited value differs from the saved one.
    std::vector<int> EditedColumns(int row) const;
    bool HasUnsavedEdits() const { return editedRows_ > 0; }
    int EditedRowCount() const { return editedRows_; }
    QUndoStack& UndoStack() { return undo_; }

  signals:
    void unsavedEditsChanged(bool unsaved);
    // Any change of the rows' edits (a step done, undone or redone, a save, a reload).
    void editsChanged();
    // A value of a row changed by an edit, an undo or redo, or another program's change.
    void valuesChanged();
    // An undo or redo step was refused; the message says why.
    void stepRefused(const QString& message);

  private:
    QVariant CellData(const UnitFile& unit, int column, int role) const;
    QVariant ErrorRowData(const UnitFile& unit, int column, int role) const;
    QVariant BaseData(int row, int role) const;
    // The tooltip's lines for a field's cell that differs from its saved value or the base's.
    QString DifferenceTip(const UnitFile& unit, int column) const;
    void CountEdits(bool before, bool after);
    // Marks a row read-only when its file is one another row already shows under another name;
    // returns the other row when it is that row that became the read-only one, else -1.
    int MarkSecondName(int row);
    // Forgets that the row shows its file, before the row's file changes.
    void ForgetFileOf(int row);

    struct Computed {
        ComputedColumn column;
        std::unique_ptr<Formula> formula;
        // Every row's value, made again for all rows when first asked after any change.
        mutable std::vector<std::optional<double>> values;
        mutable bool stale = true;
    };
    const Computed& ComputedOf(int column) const;
    QVariant ComputedData(int row, int column, int role) const;

    std::vector<UnitFile> units_;
    std::optional<BaseFolder> base_;
    std::vector<UnitFile> removed_;  // the base's files no row shows, while comparing
    std::vector<QString> removedSearch_;
    std::vector<Computed> computed_;
    std::vector<unsigned> reloads_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> firstRowOfFile_;  // by device, inode
    mutable std::vector<std::optional<QString>> searchText_;
    int editedRows_ = 0;
    bool locked_ = false;
    QUndoStack undo_;
};

}  // namespace roster
