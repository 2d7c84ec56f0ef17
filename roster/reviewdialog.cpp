/*
 * Builds the change tree shared by the save question and the Review Changes dialog, each line
 * carrying its model row and column in item data roles. The dialog rebuilds the tree from
 * UnsavedChanges after model signals, batched through a zero-delay single-shot timer, and puts the
 * selection back near where it was. Its revert buttons act through the model on the selected
 * line's row and column, and are refused while the model is locked by a save. A double-click
 * reports the line's cell through cellChosen.
 */
#include "reviewdialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "columns.h"
#include "fieldcatalogue.h"
#include "rostermodel.h"

namespace roster {

namespace {

constexpr int kRowRole = Qt::UserRole;
constexpr int kColumnRole = Qt::UserRole + 1;  // -1 on a file's line

QTreeWidget* NewChangeTree() {
    auto* tree = new QTreeWidget;
    tree->setObjectName(QStringLiteral("changeList"));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setUniformRowHeights(true);
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return tree;
}

// Zero, one and several files each get their own wording; 3 gives "3 files with unsaved edits".
QString FilesWithEdits(std::size_t files) {
    if (files == 0) return QStringLiteral("No unsaved edits");
    return files == 1 ? QStringLiteral("1 file with unsaved edits")
                      : QStringLiteral("%1 files with unsaved edits").arg(files);
}

}  // namespace

void ShowChanges(QTreeWidget* tree, const std::vector<FileChanges>& files) {
    // The old items are deleted and every line is built anew, so Refresh must note the selection
    // before calling this.
    tree->clear();
    for (const FileChanges& file : files) {
        auto* item = new QTreeWidgetItem(tree, {file.fileName});
        // File lines store the row too, so Revert Row and a double-click work from either kind of
        // line.
        item->setData(0, kRowRole, file.row);
        item->setData(0, kColumnRole, -1);
        for (const FieldLine& field : file.fields) {
            auto* line = new QTreeWidgetItem(item, {field.text});
            line->setData(0, kRowRole, file.row);
            line->setData(0, kColumnRole, field.column);
        }
    }
    tree->expandAll();
}

bool AskSaveDialog(QWidget* parent, const QString& question,
                   const std::vector<FileChanges>& files) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("saveQuestion"));
    dialog.setWindowTitle(QCoreApplication::applicationName());
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(question);
    label->setWordWrap(true);
    layout->addWidget(label);
    QTreeWidget* tree = NewChangeTree();
    ShowChanges(tree, files);
    layout->addWidget(tree, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    // Enter saves.
    buttons->button(QDialogButtonBox::Save)->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.resize(520, 420);
    return dialog.exec() == QDialog::Accepted;
}

ReviewDialog::ReviewDialog(RosterModel& model, const QList<QAction*>& keys, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("reviewDialog"));
    setWindowTitle(QStringLiteral("Review Changes"));
    // Added to the dialog so that their shortcuts fire while it has the focus.
    addActions(keys);

    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("reviewSummary"));
    layout->addWidget(summary_);
    list_ = NewChangeTree();
    layout->addWidget(list_, 1);

    auto* reverts = new QHBoxLayout;
    revertRow_ = new QPushButton(QStringLiteral("Revert &Row"));
    revertRow_->setObjectName(QStringLiteral("revertRow"));
    revertRow_->setToolTip(QStringLiteral("Take back every unsaved edit of the selected file"));
    revertCell_ = new QPushButton(QStringLiteral("Revert &Cell"));
    revertCell_->setObjectName(QStringLiteral("revertCell"));
    revertCell_->setToolTip(QStringLiteral("Take back the selected field's unsaved edit"));
    for (QPushButton* b : {revertRow_, revertCell_}) {
        // Neither button is auto-default, so Enter in the dialog never reverts anything.
        b->setAutoDefault(false);
        reverts->addWidget(b);
    }
    reverts->addStretch();
    layout->addLayout(reverts);

    auto* ask = new QHBoxLayout;
    auto* askLabel = new QLabel(QStringLiteral("&Ask before saving more than"));
    askAbove_ = new QSpinBox;
    askAbove_->setObjectName(QStringLiteral("askAbove"));
    askAbove_->setRange(0, 999999);
    askAbove_->setSuffix(QStringLiteral(" files"));
    askAbove_->setValue(AskBeforeSavingMoreThan());
    askLabel->setBuddy(askAbove_);
    ask->addWidget(askLabel);
    ask->addWidget(askAbove_);
    ask->addStretch();
    layout->addLayout(ask);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    connect(revertRow_, &QPushButton::clicked, this, &ReviewDialog::RevertRow);
    connect(revertCell_, &QPushButton::clicked, this, &ReviewDialog::RevertCell);
    // Each change of the spin box is stored at once; the dialog is the connection's context, so
    // the connection goes with it.
    connect(askAbove_, &QSpinBox::valueChanged, this, &SetAskBeforeSavingMoreThan);
    connect(list_, &QTreeWidget::currentItemChanged, this, &ReviewDialog::UpdateButtons);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int column = item->data(0, kColumnRole).toInt();
        // A file's line, with column -1, goes to kFileColumn.
        emit cellChosen(item->data(0, kRowRole).toInt(), column < 0 ? kFileColumn : column);
    });

    // The list follows the model, once for all the changes of one step.
    refresh_.setSingleShot(true);
    refresh_.setInterval(0);
    connect(&refresh_, &QTimer::timeout, this, &ReviewDialog::Refresh);
    // Restarting a running single-shot timer only postpones it, so a burst of model signals in one
    // step gives a single Refresh once control is back in the event loop.
    const auto later = [this] { refresh_.start(); };
    connect(&model_, &RosterModel::editsChanged, this, later);
    connect(&model_, &QAbstractItemModel::dataChanged, this, later);
    connect(&model_, &QAbstractItemModel::modelReset, this, later);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, later);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, later);
    resize(520, 480);
    // The list is filled once before any model signal arrives.
    Refresh();
}

void ReviewDialog::Refresh() {
    // Stopping the timer cancels a refresh already queued, so a direct call is not followed by a
    // second rebuild.
    refresh_.stop();
    // The selection stays on its line; when that line is gone (reverted), on the line that took
    // its place.
    int fileAt = -1, fieldAt = -1;
    QString name;
    int column = -1;
    if (QTreeWidgetItem* current = list_->currentItem()) {
        QTreeWidgetItem* file = current->parent() ? current->parent() : current;
        fileAt = list_->indexOfTopLevelItem(file);
        fieldAt = current->parent() ? file->indexOfChild(current) : -1;
        name = file->text(0);
        column = current->data(0, kColumnRole).toInt();
    }
    const std::vector<FileChanges> files = UnsavedChanges(model_);
    ShowChanges(list_, files);
    summary_->setText(FilesWithEdits(files.size()));
    QTreeWidgetItem* select = nullptr;
    // The same file is looked up by name, and within it the line with the same column wins.
    // Failing that, a former field line falls back to the field at its old index, clamped: if the
    // third of three fields was reverted, the second of the two left is chosen.
    for (int i = 0; i < list_->topLevelItemCount() && !select && fileAt >= 0; ++i) {
        QTreeWidgetItem* file = list_->topLevelItem(i);
        if (file->text(0) != name) continue;
        select = file;
        for (int j = 0; j < file->childCount(); ++j) {
            if (file->child(j)->data(0, kColumnRole).toInt() == column) select = file->child(j);
        }
        if (select == file && fieldAt >= 0 && file->childCount() > 0)
            select = file->child(std::min(fieldAt, file->childCount() - 1));
    }
    // The file is gone: take the file now at its old index, clamped to the last; index 4 in a list
    // of 3 picks index 2.
    if (!select && fileAt >= 0 && list_->topLevelItemCount() > 0) {
        select = list_->topLevelItem(std::min(fileAt, list_->topLevelItemCount() - 1));
    }
    // With nothing selected before, nothing is selected now.
    if (select) list_->setCurrentItem(select);
    UpdateButtons();
}

bool ReviewDialog::Selected(int& row, int& column) const {
    const QTreeWidgetItem* current = list_->currentItem();
    if (!current) return false;
    row = current->data(0, kRowRole).toInt();
    column = current->data(0, kColumnRole).toInt();
    return true;
}

void ReviewDialog::UpdateButtons() {
    int row = -1, column = -1;
    const bool selected = Selected(row, column);
    revertRow_->setEnabled(selected);
    // Reverting a cell needs a field line, since a file's line has column -1.
    revertCell_->setEnabled(selected && column >= 0);
}

bool ReviewDialog::WaitsForSave() {
    if (!model_.Locked()) return false;
    // The message stays until the next Refresh sets the summary again.
    summary_->setText(QStringLiteral("Reverting waits until the save is over"));
    return true;
}

void ReviewDialog::RevertRow() {
    int row = -1, column = -1;
    if (!Selected(row, column) || WaitsForSave()) return;
    // Besides rebuilding the list, this stops the timer that the model's signals during the revert
    // may have started.
    model_.RevertRows({row});
    Refresh();
}

void ReviewDialog::RevertCell() {
    int row = -1, column = -1;
    if (!Selected(row, column) || column < 0 || WaitsForSave()) return;
    const UnitFile& unit = model_.Unit(row);
    // The field's bytes are taken from the unit's saved record and written back through
    // SetCellBytes as one step, labelled with the file's name and the column's title.
    const auto saved = army::FieldBytes(unit.saved, FieldOfColumn(column).field);
    model_.SetCellBytes({{row, column, {saved.begin(), saved.end()}}},
                        QStringLiteral("Revert %1, %2").arg(unit.fileName, ColumnTitle(column)));
    Refresh();
}

}  // namespace roster
