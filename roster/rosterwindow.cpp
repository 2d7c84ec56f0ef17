#include "rosterwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "balancechart.h"
#include "celldelegate.h"
#include "columns.h"
#include "inputrules.h"
#include "prompts.h"
#include "saving.h"
#include "tsv.h"

namespace roster {

namespace {

// How long reading may take before the progress bar appears.
constexpr int kProgressDelayMs = 300;
// The most refused cells one message lists by name.
constexpr std::size_t kListedRefusals = 12;
// Rows a column's width is fitted to (Qt would otherwise measure every cell of every row).
constexpr int kRowsMeasuredForWidth = 200;

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString RefusalMessage(const RosterModel& model, const std::vector<Refusal>& refused) {
    QStringList lines;
    for (std::size_t i = 0; i < refused.size() && i < kListedRefusals; ++i) {
        const Refusal& r = refused[i];
        lines << QStringLiteral("%1, %2: \"%3\" %4")
                     .arg(model.Unit(r.row).fileName, ColumnTitle(r.column), r.text, r.reason);
    }
    if (refused.size() > kListedRefusals) {
        lines << QStringLiteral("and %1 more").arg(refused.size() - kListedRefusals);
    }
    return QStringLiteral("These cells were left unchanged:\n") + lines.join(u'\n');
}

// A pasted number goes through the numeric change rule, as a paste into the window's field
// does: an oversized value becomes the limit, a negative one 0. Returns why the text is no
// number, or nothing.
std::optional<QString> AsPastedNumber(CellValue& value) {
    if (!IsNumberColumn(value.column)) return std::nullopt;
    try {
        const auto shown = editor::NumericChangeText(value.text.trimmed(), false,
                                                     *FieldOfColumn(value.column).numeric);
        if (shown) value.text = *shown;
        return std::nullopt;
    } catch (const army::ConvertError&) {
        return QStringLiteral("is not a valid integer value");
    }
}

}  // namespace

void RosterView::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && state() != EditingState && event->modifiers() == Qt::NoModifier &&
        currentIndex().isValid()) {
        emit openRequested(currentIndex());
        return;
    }
    QTableView::keyPressEvent(event);
}

RosterWindow::RosterWindow(const QString& folder, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("rosterWindow"));
    CreateWidgets();
    CreateActions();
    connect(&model_, &RosterModel::unsavedEditsChanged, this, &RosterWindow::UpdateTitle);
    connect(&loader_, &FolderLoader::progress, this, [this](int done, int total) {
        progress_->setRange(0, total);
        progress_->setValue(done);
        // The widths are fitted once the rows they are measured on are there, while the rest
        // is still being read.
        if (!columnsFitted_ && model_.rowCount() >= kRowsMeasuredForWidth) FitColumns();
    });
    connect(&loader_, &FolderLoader::finished, this, &RosterWindow::ReadingFinished);
    showProgress_.setSingleShot(true);
    showProgress_.setInterval(kProgressDelayMs);
    connect(&showProgress_, &QTimer::timeout, this, [this] { progress_->setVisible(Reading()); });
    rescan_.setSingleShot(true);
    rescan_.setInterval(200);
    connect(&rescan_, &QTimer::timeout, this, &RosterWindow::ReadChangedFiles);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { rescan_.start(); });
    resize(1160, 620);
    OpenFolder(folder);
}

void RosterWindow::CreateWidgets() {
    filterBox_ = new QLineEdit;
    filterBox_->setObjectName(QStringLiteral("filterBox"));
    filterBox_->setPlaceholderText(QStringLiteral("Filter: show the rows with a cell containing"));
    filterBox_->setClearButtonEnabled(true);
    connect(filterBox_, &QLineEdit::textChanged, &filter_, &RosterFilter::SetText);

    emptyLine_ = new QLabel(QStringLiteral("This folder holds no army files (*.arm)."));
    emptyLine_->setObjectName(QStringLiteral("emptyFolderLine"));
    emptyLine_->hide();

    view_ = new RosterView;
    view_->setObjectName(QStringLiteral("rosterTable"));
    view_->setModel(&filter_);
    view_->setItemDelegate(new CellDelegate(view_));
    view_->setSortingEnabled(true);
    view_->sortByColumn(kFileColumn, Qt::AscendingOrder);
    view_->setWordWrap(false);
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setResizeContentsPrecision(kRowsMeasuredForWidth);
    connect(view_, &RosterView::openRequested, this, &RosterWindow::OpenInUnitEditor);

    chart_ = new BalanceChart(&model_, &filter_);
    connect(chart_, &BalanceChart::rowClicked, this, &RosterWindow::SelectSourceRow);

    auto* tablePane = new QWidget;
    auto* layout = new QVBoxLayout(tablePane);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(filterBox_);
    layout->addWidget(emptyLine_);
    layout->addWidget(view_, 1);
    splitter_ = new QSplitter;
    splitter_->addWidget(tablePane);
    splitter_->addWidget(chart_);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    splitter_->setSizes({720, 420});
    setCentralWidget(splitter_);

    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("readProgress"));
    progress_->setMaximumWidth(200);
    progress_->hide();
    statusBar()->addPermanentWidget(progress_);
}

void RosterWindow::CreateActions() {
    auto action = [this](QMenu* menu, const QString& text, const QKeySequence& keys, auto slot) {
        QAction* a = menu->addAction(text);
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    action(file, QStringLiteral("&Open Folder..."), QKeySequence::Open,
           &RosterWindow::ChooseFolder);
    action(file, QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), &RosterWindow::Save);
    action(file, QStringLiteral("&Revert"), {}, &RosterWindow::Revert);
    file->addSeparator();
    QAction* open =
        action(file, QStringLiteral("Open in &Unit Editor"), {}, &RosterWindow::OpenInUnitEditor);
    file->addSeparator();
    action(file, QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), &RosterWindow::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    QAction* undo = model_.UndoStack().createUndoAction(this, QStringLiteral("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = model_.UndoStack().createRedoAction(this, QStringLiteral("&Redo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo});
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    QAction* copy =
        action(edit, QStringLiteral("&Copy"), QKeySequence::Copy, &RosterWindow::CopyCells);
    QAction* paste =
        action(edit, QStringLiteral("&Paste"), QKeySequence::Paste, &RosterWindow::PasteCells);

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    showChart_ = viewMenu->addAction(QStringLiteral("Balance &Chart"));
    showChart_->setObjectName(QStringLiteral("showChart"));
    showChart_->setCheckable(true);
    showChart_->setChecked(true);
    connect(showChart_, &QAction::toggled, chart_, &QWidget::setVisible);

    connect(view_, &QWidget::customContextMenuRequested, this, [=, this](const QPoint& pos) {
        if (!view_->indexAt(pos).isValid()) return;
        QMenu menu;
        menu.addAction(open);
        menu.addSeparator();
        menu.addAction(copy);
        menu.addAction(paste);
        menu.exec(view_->viewport()->mapToGlobal(pos));
    });
}

bool RosterWindow::OpenFolder(const QString& folder) {
    if (!SettleUnsavedEdits()) return false;
    const QString absolute = QDir(folder.isEmpty() ? QStringLiteral(".") : folder).absolutePath();
    emptyLine_->hide();
    columnsFitted_ = false;
    chart_->SetPaused(true);
    try {
        loader_.Start(LocalPath(absolute));
    } catch (const std::exception& e) {
        chart_->SetPaused(false);
        ShowWarning(this, QStringLiteral("%1: %2.").arg(absolute, QString::fromUtf8(e.what())));
        return false;
    }
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    watcher_.addPath(absolute);
    folder_ = absolute;
    progress_->hide();
    showProgress_.start();
    UpdateTitle();
    return true;
}

void RosterWindow::ReadingFinished() {
    showProgress_.stop();
    progress_->hide();
    emptyLine_->setVisible(model_.rowCount() == 0);
    if (!columnsFitted_) FitColumns();
    statusBar()->showMessage(QStringLiteral("%1 army files").arg(model_.rowCount()));
    chart_->SetPaused(false);
}

void RosterWindow::FitColumns() {
    view_->resizeColumnsToContents();
    for (int c = 0; c < ColumnCount(); ++c) {
        view_->setColumnWidth(c, std::min(view_->columnWidth(c), 220));
    }
    columnsFitted_ = true;
}

void RosterWindow::UpdateTitle() {
    const QString name = QFileInfo(folder_).fileName();
    setWindowTitle((name.isEmpty() ? folder_ : name) + QStringLiteral("[*] - Quorvel Roster"));
    setWindowModified(model_.HasUnsavedEdits());
}

bool RosterWindow::Save() {
    if (!model_.HasUnsavedEdits()) return true;
    try {
        const int saved = SaveEdits(model_);
        model_.UndoStack().setClean();
        statusBar()->showMessage(QStringLiteral("Saved %1 files").arg(saved), 5000);
        return true;
    } catch (const SaveError& e) {
        ShowWarning(this, QString::fromUtf8(e.what()));
        return false;
    }
}

void RosterWindow::Revert() {
    const QString folder = folder_;
    model_.Clear();
    OpenFolder(folder);
}

bool RosterWindow::SettleUnsavedEdits() {
    if (!model_.HasUnsavedEdits()) return true;
    switch (AskAboutUnsavedEdits(this)) {
        case UnsavedChoice::Save:
            return Save();
        case UnsavedChoice::Discard:
            return true;
        case UnsavedChoice::Cancel:
            return false;
    }
    return false;
}

void RosterWindow::closeEvent(QCloseEvent* event) {
    if (SettleUnsavedEdits()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void RosterWindow::changeEvent(QEvent* event) {
    // Coming back to the roster is when another program's changes are most likely.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) rescan_.start();
    QMainWindow::changeEvent(event);
}

void RosterWindow::ChooseFolder() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Open Folder"), folder_);
    if (!folder.isEmpty()) OpenFolder(folder);
}

void RosterWindow::ReadChangedFiles() {
    if (Reading() || folder_.isEmpty()) return;
    ReadChangedRows();
    AddNewFiles();
}

void RosterWindow::ReadChangedRows() {
    QStringList changedUnderEdits;
    for (int row = 0; row < model_.rowCount(); ++row) {
        const UnitFile& unit = model_.Unit(row);
        if (StampOf(unit.path) == unit.stamp) continue;
        if (unit.HasEdits()) {
            changedUnderEdits << unit.fileName;  // the user's edits stay
        } else {
            model_.ReplaceUnit(row, ReadUnitFile(unit.path));
        }
    }
    if (changedUnderEdits.isEmpty()) return;
    statusBar()->showMessage(
        QStringLiteral("Changed by another program while edited here: %1. Save will refuse it; "
                       "File > Revert reads the folder again.")
            .arg(changedUnderEdits.join(QStringLiteral(", "))));
}

void RosterWindow::AddNewFiles() {
    std::unordered_set<std::string_view> known;
    known.reserve(static_cast<std::size_t>(model_.rowCount()));
    for (int row = 0; row < model_.rowCount(); ++row)
        known.insert(model_.Unit(row).path);
    std::vector<UnitFile> added;
    try {
        for (const std::string& path : ListArmyFiles(LocalPath(folder_))) {
            if (!known.contains(path)) added.push_back(ReadUnitFile(path));
        }
    } catch (const std::exception&) {
        return;  // the folder is gone: the rows already show their files as missing
    }
    model_.Append(std::move(added));
    emptyLine_->setVisible(model_.rowCount() == 0);
}

QModelIndex RosterWindow::CurrentSourceIndex() const {
    return filter_.mapToSource(view_->currentIndex());
}

void RosterWindow::OpenInUnitEditor() {
    const QModelIndex index = CurrentSourceIndex();
    if (!index.isValid()) return;
    StartUnitEditor(QFile::decodeName(QByteArray::fromStdString(model_.Unit(index.row()).path)));
}

void RosterWindow::SelectSourceRow(int row) {
    const QModelIndex index = filter_.mapFromSource(model_.index(row, kFileColumn));
    if (!index.isValid()) return;
    view_->setCurrentIndex(index);
    view_->selectRow(index.row());
    view_->scrollTo(index);
}

void RosterWindow::CopyCells() {
    const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return;
    int top = selected.first().row(), bottom = top;
    int left = selected.first().column(), right = left;
    for (const QModelIndex& i : selected) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    CellBlock block(static_cast<std::size_t>(bottom - top + 1),
                    QStringList(right - left + 1, QString()));
    for (const QModelIndex& i : selected) {
        block[static_cast<std::size_t>(i.row() - top)][i.column() - left] =
            i.data(Qt::EditRole).toString();
    }
    QApplication::clipboard()->setText(ToTsv(block));
}

void RosterWindow::PasteCells() {
    const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
    QModelIndex start = view_->currentIndex();
    for (const QModelIndex& i : selected) {
        if (!start.isValid() || i.row() < start.row() ||
            (i.row() == start.row() && i.column() < start.column())) {
            start = i;
        }
    }
    if (!start.isValid()) return;
    std::vector<CellValue> values;
    std::vector<Refusal> notNumbers;
    const CellBlock block = FromTsv(QApplication::clipboard()->text());
    for (std::size_t r = 0; r < block.size(); ++r) {
        const int row = start.row() + static_cast<int>(r);
        if (row >= filter_.rowCount()) break;
        const int sourceRow = filter_.mapToSource(filter_.index(row, 0)).row();
        for (qsizetype c = 0; c < block[r].size(); ++c) {
            const int column = start.column() + static_cast<int>(c);
            if (column >= ColumnCount()) break;
            CellValue value{sourceRow, column, block[r][c]};
            if (const auto why = AsPastedNumber(value)) {
                notNumbers.push_back({sourceRow, column, value.text, *why});
            } else {
                values.push_back(value);
            }
        }
    }
    auto refused = model_.SetValues(
        values, QStringLiteral("Paste %1 cells").arg(static_cast<int>(values.size())));
    refused.insert(refused.end(), notNumbers.begin(), notNumbers.end());
    if (!refused.empty()) ShowWarning(this, RefusalMessage(model_, refused));
}

}  // namespace roster
