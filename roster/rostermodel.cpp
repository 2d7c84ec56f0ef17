/*
 * Presents unit files as a table. Rows are the files read from a folder, and while a base folder
 * is compared they are followed by rows for files the base has and the folder lacks. Columns are
 * the fixed field columns, then the computed columns, then a Base column while comparing. Every
 * edit becomes a FieldEdit step on undo_, whose redo and undo write bytes through PutFieldBytes.
 * Each write resets the row's cached search text, keeps the count of edited rows and emits the
 * change signals. Computed values are cached per column and go stale on any row signal;
 * firstRowOfFile_ makes the second of two names of one file read only.
 */
#include "rostermodel.h"

#include <QBrush>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QStringList>
#include <QUndoCommand>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "columns.h"
#include "fieldcatalogue.h"
#include "record.h"
#include "recorddiff.h"
#include "utf8text.h"

namespace roster {

namespace {

// The background of a cell whose edited bytes differ from its saved ones, the text of unreadable
// rows, and the text of read-only rows, removed rows' Base cells and computed cells.
const QColor kEditedCellColour(255, 236, 160);
const QColor kErrorColour(176, 0, 32);
const QColor kReadOnlyColour(110, 110, 110);

// Copies the field's raw bytes into a string, so two records' fields compare with == and an undo
// step can hold them.
std::string FieldBytesOf(const army::TArmyRecord& rec, int column) {
    const auto bytes = army::FieldBytes(rec, FieldOfColumn(column).field);
    return {bytes.begin(), bytes.end()};
}

// Compares raw bytes rather than shown text, so a change that shows the same text still marks the
// cell; the file column holds no field and is never edited.
bool CellEdited(const UnitFile& unit, int column) {
    return column != kFileColumn &&
           FieldBytesOf(unit.saved, column) != FieldBytesOf(unit.edited, column);
}

// A multi-line text as one line of a cell: its first line and an ellipsis.
QString FirstLine(const QString& text) {
    // For example "first\nsecond" gives "first …", and a text without a newline is returned whole.
    const qsizetype end = text.indexOf(u'\n');
    return end < 0 ? text : text.left(end) + QStringLiteral(" \u2026");
}

// The base's file to compare a readable row with, or nullptr.
const UnitFile* ComparableBase(const std::optional<BaseFolder>& base, const UnitFile& unit) {
    // The row and its match in the base must both be readable; otherwise there is nothing to
    // compare, and no base tip or base-differs mark is given.
    if (!base || !unit.Readable()) return nullptr;
    const UnitFile* match = base->Match(unit);
    return match && match->Readable() ? match : nullptr;
}

QString WindowShowsTip(const std::string& windowShows) {
    // An empty string means the Unit Editor shows nothing for the stored value.
    if (windowShows.empty())
        return QStringLiteral("Kept as stored; the Unit Editor shows no entry");
    return QStringLiteral("Kept as stored; the Unit Editor shows \"%1\"")
        .arg(qtfront::FromUtf8(windowShows));
}

// One undoable step: new bytes for some fields of some rows.
struct FieldChange {
    // before and after are the field's bytes at the same size, before and after the change.
    int row;
    int column;
    std::string before;
    std::string after;
};

// A step is refused once another program's change to one of its files was read: undoing it
// then would put back a value over that program's, with no sign of it. A refused step leaves
// the stack.
class FieldEdit : public QUndoCommand {
  public:
    FieldEdit(RosterModel* model, std::vector<FieldChange> changes, const QString& name)
        : QUndoCommand(name), model_(model), changes_(std::move(changes)) {
        // try_emplace keeps the first entry per row, so a step changing several fields of one row
        // records its reload count once.
        for (const FieldChange& c : changes_)
            reloads_.try_emplace(c.row, model_->Reloads(c.row));
    }
    void redo() override {
        if (Refused(QStringLiteral("Redo"))) return;
        // Applied in the order the changes were made, so a field changed twice in one step ends
        // with its last value.
        for (const FieldChange& c : changes_)
            model_->PutFieldBytes(c.row, c.column, c.after);
    }
    void undo() override {
        if (Refused(QStringLiteral("Undo"))) return;
        // Reverse order, so for a field changed twice in one step the earliest before is written
        // last. For example, changes X→A then A→B undo as A then X.
        for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
            model_->PutFieldBytes(it->row, it->column, it->before);
        }
    }

  private:
    // Stops at the first row whose reload count has moved since the step was made. It marks the
    // step obsolete and reports that row's file by name; the loop writes nothing, so none of the
    // step's changes is applied.
    bool Refused(const QString& what) {
        for (const auto& [row, reloads] : reloads_) {
            if (model_->Reloads(row) == reloads) continue;
            setObsolete(true);
            emit model_->stepRefused(
                QStringLiteral("%1 of \"%2\" refused: %3 was changed by another program since")
                    .arg(what, text(), model_->Unit(row).fileName));
            return true;
        }
        return false;
    }

    RosterModel* model_;
    std::vector<FieldChange> changes_;
    std::map<int, unsigned> reloads_;  // each row's reloads when the step was made
};

// A cell's text in UTF-8.
std::string CellUtf8(const UnitFile& unit, int column) {
    if (column == kFileColumn) return unit.fileName.toStdString();
    // For an unreadable row, the column after the file column carries the read error and every
    // other column is empty.
    if (!unit.Readable()) return column == kFileColumn + 1 ? unit.error.toStdString() : "";
    return army::ShowValue(unit.edited, FieldOfColumn(column)).text;
}

}  // namespace

// A one-line form for tooltips: carriage returns go, and each newline becomes " ↵ ". For example
// "a\r\nb" gives "a ↵ b".
QString FieldText(const army::TArmyRecord& rec, int column) {
    QString text = qtfront::FromUtf8(army::ShowValue(rec, FieldOfColumn(column)).text);
    text.remove(u'\r');
    return text.replace(u'\n', QStringLiteral(" \u21B5 "));
}

QString CellText(const UnitFile& unit, int column) {
    // The file name is returned as it is, without a round trip through UTF-8.
    return column == kFileColumn ? unit.fileName : qtfront::FromUtf8(CellUtf8(unit, column));
}

QString SearchTextOf(const UnitFile& unit) {
    // Put together in UTF-8 and converted once: ten thousand rows are made ready while a
    // folder is read.
    std::string text;
    for (int c = 0; c < ColumnCount(); ++c) {
        text += CellUtf8(unit, c);
        // The separator keeps a search from matching across two neighbouring cells, unless the
        // searched text itself holds it. Case folding matches the folded text that the filter
        // searches for.
        text += '\x1F';
    }
    return qtfront::FromUtf8(text).toCaseFolded();
}

namespace {

// A computed value as a cell shows it: whole numbers without a fraction, others to six
// significant digits.
QString ComputedText(const std::optional<double>& value) {
    if (!value) return {};
    // The 1e15 bound keeps the cast within long long. For example 3.0 gives "3", 2.5 gives "2.5",
    // 1.0/3 gives "0.333333", and 1e15 falls through to "1e+15".
    if (*value == std::floor(*value) && std::abs(*value) < 1e15) {
        return QString::number(static_cast<long long>(*value));
    }
    return QString::number(*value, 'g', 6);
}

}  // namespace

RosterModel::RosterModel(QObject* parent) : QAbstractTableModel(parent) {
    // Computed values follow every change of the rows; they are made again when next needed.
    const auto stale = [this] {
        // Only a mark; nothing is evaluated until ComputedValue asks for a column.
        for (const Computed& c : computed_)
            c.stale = true;
    };
    connect(this, &QAbstractItemModel::dataChanged, this, stale);
    connect(this, &QAbstractItemModel::rowsInserted, this, stale);
    connect(this, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(this, &QAbstractItemModel::modelReset, this, stale);
}

int RosterModel::rowCount(const QModelIndex& parent) const {
    // File rows come first, then removed rows, so a removed row's index starts at FileRowCount().
    return parent.isValid() ? 0 : static_cast<int>(units_.size() + removed_.size());
}

int RosterModel::columnCount(const QModelIndex& parent) const {
    // The Base column exists only while base_ is set and is always the last column.
    return parent.isValid() ? 0
                            : ColumnCount() + static_cast<int>(computed_.size()) + (base_ ? 1 : 0);
}

QVariant RosterModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    // Computed and Base columns hold no record field, so they are answered before the row's unit
    // is looked at.
    if (IsComputedColumn(index.column())) return ComputedData(index.row(), index.column(), role);
    if (index.column() == BaseColumn()) return BaseData(index.row(), role);
    const UnitFile& unit = Unit(index.row());
    // A removed row's file cell is struck out whatever the row's readability, so this comes before
    // the error-row branch.
    if (IsRemovedRow(index.row()) && index.column() == kFileColumn && role == Qt::FontRole) {
        QFont struckOut;
        struckOut.setStrikeOut(true);
        return struckOut;
    }
    if (!unit.Readable()) return ErrorRowData(unit, index.column(), role);
    // A read-only row turns its text grey and adds the reason to the cell's own tooltip, or gives
    // the reason alone when the cell has none.
    if (!unit.readOnly.isEmpty()) {
        if (role == Qt::ForegroundRole) return QBrush(kReadOnlyColour);
        if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
            const QVariant tip = CellData(unit, index.column(), role);
            const QString why = QStringLiteral("Read only: ") + unit.readOnly;
            return tip.isValid() ? tip.toString() + u'\n' + why : why;
        }
    }
    return CellData(unit, index.column(), role);
}

std::vector<int> RosterModel::EditedColumns(int row) const {
    std::vector<int> columns;
    const UnitFile& unit = Unit(row);
    // The loop condition also tests HasEdits, so a row without edits returns no columns without
    // any field being compared. Columns are checked from 1 upward.
    for (int c = 1; c < ColumnCount() && unit.HasEdits(); ++c) {
        if (roster::CellEdited(unit, c)) columns.push_back(c);
    }
    return columns;
}

QVariant RosterModel::CellData(const UnitFile& unit, int column, int role) const {
    if (column == kFileColumn) {
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return CellText(unit, column);
            case Qt::ToolTipRole:
                return ShownPath(unit.path);
            case Qt::FontRole: {
                // The file name is bold while its row has any edit, which marks the row as a
                // whole.
                if (!unit.HasEdits()) return {};
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            default:
                return {};
        }
    }
    const army::EditField& field = FieldOfColumn(column);
    // Description fields may span lines: the display shows the first line, the editor gets the
    // whole text.
    const bool lines = field.kind == army::ValueKind::Description;
    switch (role) {
        case Qt::DisplayRole:
            return lines ? FirstLine(CellText(unit, column)) : CellText(unit, column);
        case Qt::EditRole:
            return CellText(unit, column);
        case kNumberRole:
            if (!IsNumberColumn(column)) return {};
            return army::GetNumber(unit.edited, field.field);
        case Qt::FontRole: {
            // Italic marks a value kept as stored, which the Unit Editor shows otherwise, or not
            // at all.
            if (!army::ShowValue(unit.edited, field).windowShows) return {};
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole: {
            const army::ShownValue shown = army::ShowValue(unit.edited, field);
            QString tip = shown.windowShows ? WindowShowsTip(*shown.windowShows) : QString();
            // Only the tooltip, not the accessible description, repeats a multi-line description
            // in full, ahead of the kept-as-stored note.
            if (lines && role == Qt::ToolTipRole && shown.text.find('\n') != std::string::npos) {
                tip = qtfront::FromUtf8(shown.text) + (tip.isEmpty() ? QString() : u'\n' + tip);
            }
            if (const QString differences = DifferenceTip(unit, column); !differences.isEmpty())
                tip += (tip.isEmpty() ? QString() : QStringLiteral("; ")) + differences;
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        case kBaseDiffersRole: {
            const UnitFile* base = ComparableBase(base_, unit);
            // The base's saved value is set against this row's edited value, so an unsaved edit
            // can make or clear the mark.
            return base != nullptr && army::ShownValueDiffers(base->saved, unit.edited, field);
        }
        case Qt::BackgroundRole:
            return roster::CellEdited(unit, column) ? QVariant(QBrush(kEditedCellColour))
                                                    : QVariant();
        default:
            return {};
    }
}

// Gives, for example, "Changed, not saved; Saved: 5; Base: 7" for an edited cell whose value also
// differs from the base's. It gives an empty string when the cell is neither edited nor different.
QString RosterModel::DifferenceTip(const UnitFile& unit, int column) const {
    QStringList parts;
    if (roster::CellEdited(unit, column)) {
        parts << QStringLiteral("Changed, not saved")
              << QStringLiteral("Saved: ") + FieldText(unit.saved, column);
    }
    const UnitFile* base = ComparableBase(base_, unit);
    if (base && army::ShownValueDiffers(base->saved, unit.edited, FieldOfColumn(column)))
        parts << QStringLiteral("Base: ") + FieldText(base->saved, column);
    return parts.join(QStringLiteral("; "));
}

QVariant RosterModel::BaseData(int row, int role) const {
    const UnitFile& unit = Unit(row);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return BaseStateText(BaseStateOf(row));
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            // A removed row has no file in the folder, so its tip gives the removal reason instead
            // of the base's explanation for a file.
            return IsRemovedRow(row) ? QStringLiteral("Removed: ") + RemovedReason()
                                     : base_->Explanation(unit);
        case Qt::ForegroundRole:
            return IsRemovedRow(row) ? QVariant(QBrush(kReadOnlyColour)) : QVariant();
        default:
            return {};
    }
}

BaseState RosterModel::BaseStateOf(int row) const {
    // With no base every row counts as Same, so the filter's changed-only test keeps every row.
    if (!base_) return BaseState::Same;
    return IsRemovedRow(row) ? BaseState::Removed : base_->StateOf(Unit(row));
}

void RosterModel::CompareWith(BaseFolder base) {
    const bool columnAdded = !base_;
    // The column is inserted only when comparing starts; changing from one base to another keeps
    // it and only refreshes.
    if (columnAdded) beginInsertColumns({}, columnCount(), columnCount());
    base_ = std::move(base);
    if (columnAdded) endInsertColumns();
    UpdateRemovedRows();
    // Every cell is reported changed, because base states, base tips and the base-differs role all
    // depend on which base is in use.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Horizontal, BaseColumn(), BaseColumn());
}

void RosterModel::StopComparing() {
    if (!base_) return;
    // The removed rows go first, while base_ is still set, and the column after them.
    if (!removed_.empty()) {
        beginRemoveRows({}, FileRowCount(), rowCount() - 1);
        removed_.clear();
        removedSearch_.clear();
        endRemoveRows();
    }
    beginRemoveColumns({}, BaseColumn(), BaseColumn());
    base_.reset();
    endRemoveColumns();
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void RosterModel::UpdateRemovedRows() {
    if (!base_) return;
    std::vector<std::string> names;
    names.reserve(units_.size());
    for (const UnitFile& unit : units_)
        names.push_back(FileNameBytes(unit.path));
    // The folder's file names are passed to the base sorted.
    std::sort(names.begin(), names.end());
    std::vector<UnitFile> removed = base_->RemovedRows(names);
    const auto samePath = [](const UnitFile& a, const UnitFile& b) { return a.path == b.path; };
    // When the same paths come back in the same order, the rows are left alone and no remove and
    // insert are signalled.
    if (std::equal(removed.begin(), removed.end(), removed_.begin(), removed_.end(), samePath))
        return;
    if (!removed_.empty()) {
        beginRemoveRows({}, FileRowCount(), rowCount() - 1);
        removed_.clear();
        removedSearch_.clear();
        endRemoveRows();
    }
    if (removed.empty()) return;
    // All old removed rows were taken out above, so the new ones are inserted from FileRowCount().
    // Their search texts are made at once, because removedSearch_ is read directly rather than
    // cached on demand.
    beginInsertRows({}, FileRowCount(), FileRowCount() + static_cast<int>(removed.size()) - 1);
    removed_ = std::move(removed);
    for (const UnitFile& unit : removed_)
        removedSearch_.push_back(SearchTextOf(unit));
    endInsertRows();
}

QVariant RosterModel::ErrorRowData(const UnitFile& unit, int column, int role) const {
    switch (role) {
        case Qt::DisplayRole:
            return CellText(unit, column);
        case Qt::ToolTipRole:
            return unit.error;
        case Qt::ForegroundRole:
            return QBrush(kErrorColour);
        default:
            return {};
    }
}

QVariant RosterModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Computed and Base headers come first; for the fixed columns only the display role is
    // answered here, from the column titles.
    if (orientation == Qt::Horizontal && IsComputedColumn(section)) {
        const ComputedColumn& c = ComputedOf(section).column;
        if (role == Qt::DisplayRole) return c.name;
        if (role == Qt::ToolTipRole) return QStringLiteral("Computed: ") + c.expression;
        return {};
    }
    if (orientation == Qt::Horizontal && section == BaseColumn()) {
        if (role == Qt::DisplayRole) return QStringLiteral("Base");
        if (role == Qt::ToolTipRole) {
            return QStringLiteral("How each file stands against the base folder %1")
                .arg(base_->Folder());
        }
        return {};
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (section < 0 || section >= ColumnCount()) return {};
    return ColumnTitle(section);
}

Qt::ItemFlags RosterModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the fixed field columns other than the file column can be edited, and only for a
    // savable row while the model is not locked.
    if (index.isValid() && index.column() != kFileColumn && index.column() < ColumnCount() &&
        Unit(index.row()).Savable() && !locked_) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool RosterModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // A single value goes through SetValues, so it becomes an undo step named after its column;
    // true means the value was not refused.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const auto refused = SetValues({{index.row(), index.column(), value.toString()}},
                                   QStringLiteral("Edit %1").arg(ColumnTitle(index.column())));
    return refused.empty();
}

// Everything per row, the file identities and the undo steps go. base_ and the computed columns
// stay.
void RosterModel::Clear() {
    beginResetModel();
    units_.clear();
    removed_.clear();
    removedSearch_.clear();
    reloads_.clear();
    firstRowOfFile_.clear();
    searchText_.clear();
    undo_.clear();
    endResetModel();
    // The edited-row count is reset after the reset itself, and unsavedEditsChanged is emitted
    // only when there were edits to lose.
    if (editedRows_ != 0) {
        editedRows_ = 0;
        emit unsavedEditsChanged(false);
    }
}

void RosterModel::Append(std::vector<UnitFile> units, std::vector<QString> searchTexts) {
    if (units.empty()) return;
    const int first = FileRowCount();
    beginInsertRows({}, first, first + static_cast<int>(units.size()) - 1);
    for (UnitFile& unit : units)
        units_.push_back(std::move(unit));
    for (QString& text : searchTexts)
        searchText_.emplace_back(std::move(text));
    // searchTexts may be shorter than units. The padding is empty, so those rows build their
    // search text on first use. For example, 3 units with 1 text leave the last 2 to be built
    // later.
    searchText_.resize(units_.size());
    reloads_.resize(units_.size());
    std::vector<int> remarked;
    for (int row = first; row < FileRowCount(); ++row) {
        // Each new row is checked against earlier names of the same file; a row that became a
        // second name is refreshed after endInsertRows, once the new rows exist for views.
        if (const int other = MarkSecondName(row); other >= 0) remarked.push_back(other);
    }
    endInsertRows();
    for (const int row : remarked)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void RosterModel::ForgetFileOf(int row) {
    const FileStamp& stamp = Unit(row).stamp;
    const auto it = firstRowOfFile_.find({stamp.device, stamp.inode});
    // The entry is erased only when this row is the one registered, so forgetting a second name
    // keeps the first name's entry.
    if (it != firstRowOfFile_.end() && it->second == row) firstRowOfFile_.erase(it);
}

// Of two names of one file, the symbolic link is the second name, else the one listed later.
int RosterModel::MarkSecondName(int row) {
    // Returns an earlier row that has just become a second name and needs refreshing, otherwise
    // -1.
    UnitFile& unit = units_[static_cast<std::size_t>(row)];
    // An inode of 0 gives no identity to share, so such a row, like an unreadable one, is never
    // linked.
    if (!unit.Readable() || unit.stamp.inode == 0) return -1;
    const std::pair key{unit.stamp.device, unit.stamp.inode};
    const auto [it, added] = firstRowOfFile_.try_emplace(key, row);
    // try_emplace registers the first row seen for a device and inode; a row that finds itself
    // registered has nothing to mark.
    if (added || it->second == row) return -1;
    UnitFile& first = units_[static_cast<std::size_t>(it->second)];
    // That row's path may name another file now: its stamp is of its last read, and a row with
    // edits keeps it while another program replaces the file, whose freed inode number the file
    // system may give to a new file of this row's name.
    const FileStamp firstNow = StampOf(first.path);
    // When the registered row's stamp or its current file no longer has this identity, this row
    // takes the registration and neither is marked.
    if (first.stamp.device != key.first || first.stamp.inode != key.second ||
        firstNow.device != key.first || firstNow.inode != key.second) {
        it->second = row;
        return -1;
    }
    const auto secondName = [](UnitFile& second, const UnitFile& of) {
        // An existing read-only reason is kept rather than replaced.
        if (!second.readOnly.isEmpty()) return;
        second.readOnly = QStringLiteral(
                              "another name (a link) of %1, which its own row "
                              "shows; edit that row")
                              .arg(of.fileName);
    };
    // A registered symbolic link without edits gives way to a plain file of the same identity: the
    // link becomes read only and the plain file's row becomes the first name.
    if (first.symlink && !unit.symlink && !first.HasEdits()) {
        secondName(first, unit);
        const int other = it->second;
        it->second = row;
        return other;
    }
    secondName(unit, first);
    return -1;
}

void RosterModel::RenameUnit(int row, const std::string& path) {
    UnitFile& unit = units_[static_cast<std::size_t>(row)];
    unit.path = path;
    unit.fileName = FileNameOf(path);
    // The file name is part of the search text, so the cache is reset.
    searchText_[static_cast<std::size_t>(row)].reset();
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int RosterModel::RowOfPath(const std::string& path) const {
    // Searches the file rows only, in order; -1 when no row has the path.
    for (int row = 0; row < FileRowCount(); ++row) {
        if (Unit(row).path == path) return row;
    }
    return -1;
}

void RosterModel::ReplaceUnit(int row, UnitFile unit) {
    UnitFile& slot = units_[static_cast<std::size_t>(row)];
    const bool before = slot.HasEdits();
    // The old file's registration goes before the new unit is moved in, so the new unit is checked
    // under its own identity.
    ForgetFileOf(row);
    slot = std::move(unit);
    if (const int other = MarkSecondName(row); other >= 0) {
        emit dataChanged(index(other, 0), index(other, columnCount() - 1));
    }
    searchText_[static_cast<std::size_t>(row)].reset();
    // The edited-row count follows whether the row had edits before and after the replacement.
    CountEdits(before, slot.HasEdits());
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit editsChanged();
}

void RosterModel::MarkSaved(const std::vector<std::pair<int, army::TArmyRecord>>& written) {
    if (written.empty()) return;
    // first and last bound the rows written. For example, rows 3 and 7 give one change signal for
    // rows 3 to 7.
    int first = rowCount(), last = -1;
    const bool wasUnsaved = HasUnsavedEdits();
    for (const auto& [row, record] : written) {
        UnitFile& unit = units_[static_cast<std::size_t>(row)];
        // The count drops once for each row that had edits, since saved and edited become the same
        // record; unsavedEditsChanged is emitted once at the end.
        if (unit.HasEdits()) --editedRows_;
        unit.saved = record;
        unit.edited = record;
        ForgetFileOf(row);  // a replaced file is a new one, with links to it read again
        // The stamp is read again because writing may have replaced the file with a new one, which
        // must be checked for other names again.
        unit.stamp = StampOf(unit.path);
        MarkSecondName(row);
        searchText_[static_cast<std::size_t>(row)].reset();
        first = std::min(first, row);
        last = std::max(last, row);
    }
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    if (wasUnsaved != HasUnsavedEdits()) emit unsavedEditsChanged(HasUnsavedEdits());
    emit editsChanged();
}

void RosterModel::ReloadUnit(int row, UnitFile unit) {
    // The count rises before the replacement, so any undo step made before this reload is refused
    // from now on.
    ++reloads_[static_cast<std::size_t>(row)];
    ReplaceUnit(row, std::move(unit));
    emit valuesChanged();
}

void RosterModel::KeepEditsOver(int row, UnitFile current) {
    const UnitFile& mine = Unit(row);
    // This row's edits are copied onto the freshly read record field by field, and the result is
    // taken in as a reload.
    for (const int c : EditedColumns(row)) {
        const auto from = army::FieldBytes(mine.edited, FieldOfColumn(c).field);
        const auto to = army::FieldBytes(current.edited, FieldOfColumn(c).field);
        std::copy(from.begin(), from.end(), to.begin());
    }
    ReloadUnit(row, std::move(current));
}

bool RosterModel::SetCellBytes(const std::vector<CellBytes>& cells, const QString& stepName) {
    std::vector<FieldChange> changes;
    for (const CellBytes& cell : cells) {
        // Rows past the file rows are a base's removed rows and are skipped.
        if (cell.row < 0 || cell.row >= FileRowCount()) continue;  // a base's removed row
        std::string before = FieldBytesOf(Unit(cell.row).edited, cell.column);
        // A cell is skipped when its bytes do not fit the field exactly, or would change nothing.
        // No editability check is made here.
        if (before.size() != cell.bytes.size() || before == cell.bytes) continue;
        changes.push_back({cell.row, cell.column, std::move(before), cell.bytes});
    }
    if (changes.empty()) return false;
    // Returns false when no cell needs a step.
    undo_.push(new FieldEdit(this, std::move(changes), stepName));
    return true;
}

bool RosterModel::RevertRows(const std::vector<int>& rows) {
    std::vector<CellBytes> cells;
    std::set<int> reverted;
    for (const int row : rows) {
        for (const int c : EditedColumns(row)) {
            // Each edited cell goes back to its saved bytes, as one undoable step for all rows.
            cells.push_back({row, c, FieldBytesOf(Unit(row).saved, c)});
            reverted.insert(row);
        }
    }
    if (reverted.empty()) return false;
    // For example, one row is named "Revert" with the file's name, and three rows are named
    // "Revert 3 rows".
    return SetCellBytes(cells,
                        reverted.size() == 1
                            ? QStringLiteral("Revert %1").arg(Unit(*reverted.begin()).fileName)
                            : QStringLiteral("Revert %1 rows").arg(reverted.size()));
}

bool RosterModel::SortsBefore(int row, int otherRow, int column) const {
    // An empty optional sorts before any value.
    if (IsComputedColumn(column)) {
        // An empty value (none, or an unreadable row) comes first, as an empty text would.
        return ComputedValue(row, column) < ComputedValue(otherRow, column);
    }
    if (column == BaseColumn()) {
        return BaseStateText(BaseStateOf(row)) < BaseStateText(BaseStateOf(otherRow));
    }
    const UnitFile& a = Unit(row);
    const UnitFile& b = Unit(otherRow);
    // Number columns compare as numbers only when both rows are readable; otherwise the cell texts
    // compare without regard to case.
    if (IsNumberColumn(column) && a.Readable() && b.Readable()) {
        const army::ArmyField& field = FieldOfColumn(column).field;
        return army::GetNumber(a.edited, field) < army::GetNumber(b.edited, field);
    }
    return CellText(a, column).compare(CellText(b, column), Qt::CaseInsensitive) < 0;
}

void RosterModel::AddComputedColumn(ComputedColumn column, std::unique_ptr<Formula> formula) {
    // A new computed column goes after the existing ones, and it starts stale, so its values are
    // made on first use.
    const int at = ColumnCount() + static_cast<int>(computed_.size());  // before the Base column
    beginInsertColumns({}, at, at);
    computed_.push_back({std::move(column), std::move(formula), {}, true});
    endInsertColumns();
}

void RosterModel::RemoveComputedColumn(int column) {
    beginRemoveColumns({}, column, column);
    // column is the model's column; its place in computed_ is counted from the first computed
    // column.
    computed_.erase(computed_.begin() + (column - ColumnCount()));
    endRemoveColumns();
}

std::vector<ComputedColumn> RosterModel::ComputedColumns() const {
    std::vector<ComputedColumn> columns;
    for (const Computed& c : computed_)
        columns.push_back(c.column);
    return columns;
}

bool RosterModel::IsComputedColumn(int column) const {
    // Computed columns lie from ColumnCount() up to, not including, ColumnCount() plus their
    // number.
    return column >= ColumnCount() && column < ColumnCount() + static_cast<int>(computed_.size());
}

bool RosterModel::IsNumeric(int column) const {
    return IsNumberColumn(column) || IsComputedColumn(column);
}

const RosterModel::Computed& RosterModel::ComputedOf(int column) const {
    return computed_.at(static_cast<std::size_t>(column - ColumnCount()));
}

std::optional<double> RosterModel::ComputedValue(int row, int column) const {
    const Computed& c = ComputedOf(column);
    if (c.stale) {
        // A stale column evaluates every row in one pass, removed rows included. An unreadable row
        // gets no value; the values are kept until a row signal marks the column stale again.
        c.values.resize(static_cast<std::size_t>(rowCount()));
        for (int r = 0; r < rowCount(); ++r) {
            c.values[static_cast<std::size_t>(r)] =
                Unit(r).Readable() ? c.formula->Evaluate(Unit(r).edited) : std::nullopt;
        }
        c.stale = false;
    }
    return c.values.at(static_cast<std::size_t>(row));
}

bool RosterModel::ComputedTextContains(int row, const QString& folded) const {
    // A row matches when any computed column's value, as its cell shows it, contains the text.
    for (int column = ColumnCount(); IsComputedColumn(column); ++column) {
        if (ComputedText(ComputedValue(row, column)).contains(folded)) return true;
    }
    return false;
}

QVariant RosterModel::ComputedData(int row, int column, int role) const {
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return ComputedText(ComputedValue(row, column));
        case kNumberRole: {
            const std::optional<double> value = ComputedValue(row, column);
            return value ? QVariant(*value) : QVariant();
        }
        case Qt::ToolTipRole:
            return QStringLiteral("Computed: ") + ComputedOf(column).column.expression;
        case Qt::ForegroundRole:
            return QBrush(kReadOnlyColour);
        default:
            return {};
    }
}

const QString& RosterModel::SearchText(int row) const {
    // Removed rows take their ready text; file rows build theirs on first use and keep it until an
    // edit, rename or replacement resets it.
    if (IsRemovedRow(row)) return removedSearch_[static_cast<std::size_t>(row - FileRowCount())];
    std::optional<QString>& cached = searchText_[static_cast<std::size_t>(row)];
    if (!cached) cached = SearchTextOf(Unit(row));
    return *cached;
}

std::vector<Refusal> RosterModel::SetValues(const std::vector<CellValue>& values,
                                            const QString& stepName) {
    std::vector<Refusal> refused;
    // Each row's values apply to a copy of its edited record, one on top of another, so a later
    // value for the same field records the earlier one's result as its before. For example, X set
    // to A then B gives X→A and A→B.
    std::map<int, army::TArmyRecord> working;  // each row's record with the values so far
    std::vector<FieldChange> changes;
    for (const CellValue& v : values) {
        // Rows out of range and cells that cannot be edited are refused with a fixed reason, and
        // the values after them are still tried.
        if (v.row < 0 || v.row >= rowCount() ||
            !(flags(index(v.row, v.column)) & Qt::ItemIsEditable)) {
            refused.push_back({v.row, v.column, v.text, QStringLiteral("cannot be changed")});
            continue;
        }
        army::TArmyRecord& rec = working.try_emplace(v.row, Unit(v.row).edited).first->second;
        const std::string before = FieldBytesOf(rec, v.column);
        // A value that cannot be applied comes back with its reason and makes no change.
        if (auto why = army::ApplyValue(rec, FieldOfColumn(v.column), v.text.toStdString())) {
            refused.push_back({v.row, v.column, v.text, qtfront::FromUtf8(*why)});
            continue;
        }
        std::string after = FieldBytesOf(rec, v.column);
        if (after != before) changes.push_back({v.row, v.column, before, std::move(after)});
    }
    // Nothing is written here; all accepted changes form one step, and the step's redo writes them
    // through PutFieldBytes.
    if (!changes.empty()) undo_.push(new FieldEdit(this, std::move(changes), stepName));
    return refused;
}

void RosterModel::PutFieldBytes(int row, int column, const std::string& bytes) {
    UnitFile& unit = units_[static_cast<std::size_t>(row)];
    const bool before = unit.HasEdits();
    const auto target = army::FieldBytes(unit.edited, FieldOfColumn(column).field);
    // The bytes are written over the field in the edited record; the callers pass bytes of the
    // field's own size.
    std::copy(bytes.begin(), bytes.end(), target.begin());
    searchText_[static_cast<std::size_t>(row)].reset();
    CountEdits(before, unit.HasEdits());
    // The change signal also marks computed values stale; valuesChanged follows every write.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit editsChanged();
    emit valuesChanged();
}

void RosterModel::CountEdits(bool before, bool after) {
    // Only a row that gains or loses its last edit moves the count. For example, false then true
    // takes it from 0 to 1, and unsavedEditsChanged is emitted only when HasUnsavedEdits flips.
    if (before == after) return;
    const bool wasUnsaved = HasUnsavedEdits();
    editedRows_ += after ? 1 : -1;
    if (wasUnsaved != HasUnsavedEdits()) emit unsavedEditsChanged(HasUnsavedEdits());
}

}  // namespace roster
