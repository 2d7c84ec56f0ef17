/*
 * Reads a folder's army files into a RosterModel through the folder loader, shows them in a
 * RosterView through a sorting and filtering proxy, and keeps a balance chart and a summary panel
 * on the same rows. It watches the folder and reads in files that other programs changed, renamed
 * or added. Saves run on a worker thread while the cells are locked. Unsaved edits are kept in a
 * recovery file. The order of calls matters: OpenFolder sets folder_ and recoveryPending_ before
 * reading starts, and once reading finishes OfferRecovery clears recoveryPending_, so a recovery
 * file left from before is offered before any new one is written over it.
 */
#include "rosterwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "armyfolder.h"
#include "balancechart.h"
#include "celldelegate.h"
#include "changelist.h"
#include "columnheader.h"
#include "columns.h"
#include "computeddialog.h"
#include "errors.h"
#include "exportview.h"
#include "fieldcatalogue.h"
#include "filelock.h"
#include "foldersettings.h"
#include "frozencolumns.h"
#include "integers.h"
#include "numbertext.h"
#include "prompts.h"
#include "record.h"
#include "recovery.h"
#include "reviewdialog.h"
#include "summary.h"
#include "transaction.h"
#include "tsv.h"
#include "utf8text.h"

namespace roster {

namespace {

// How long reading may take before the progress bar appears.
constexpr int kProgressDelayMs = 300;
// The most cells one message lists by name.
constexpr std::size_t kListedCells = 12;
// Rows a column's width is fitted to (Qt would otherwise measure every cell of every row).
constexpr int kRowsMeasuredForWidth = 200;
// How long after the last edit the recovery file is written.
constexpr int kRecoveryDelayMs = 2000;
// How long a line in the status bar stays.
constexpr int kStatusMs = 8000;

// Gives the count for messages: 1 gives "1 file" and 3 gives "3 files".
QString Files(int count) {
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

QString CellName(const RosterModel& model, int row, int column) {
    return QStringLiteral("%1, %2").arg(model.Unit(row).fileName, ColumnTitle(column));
}

// Lines of a message, at most kListedCells of them and a count of the rest.
QString Listed(const QStringList& lines) {
    // With 15 lines, the first 12 are kept and "and 3 more" is added; 12 lines or fewer are joined
    // unchanged, and an empty list gives an empty string.
    QStringList shown = lines.mid(0, static_cast<qsizetype>(kListedCells));
    if (lines.size() > static_cast<qsizetype>(kListedCells)) {
        shown << QStringLiteral("and %1 more").arg(lines.size() - kListedCells);
    }
    return shown.join(u'\n');
}

// A pasted number as a spreadsheet writes it, read under the field's limits: an oversized value
// becomes the limit and a negative one 0, each said in `note`. Returns why the text is no
// number, or nothing.
std::optional<QString> AsPastedNumber(CellValue& value, QString& note) {
    // Text columns pass unchanged with no note, and returning no reason means the value is
    // accepted as it stands.
    if (!IsNumberColumn(value.column)) return std::nullopt;
    // The spreadsheet reader gives either plain whole-number text or a NotWholeNumber that carries
    // its reason, and that reason becomes the cell's refusal.
    const NumberText read = ReadSpreadsheetNumber(value.text);
    if (const auto* why = std::get_if<NotWholeNumber>(&read)) return why->reason;
    const QString plain = std::get<QString>(read);
    std::int64_t number = 0;
    // Text the spreadsheet reader accepted can still fail StrToInt; the cell is then refused with
    // a fixed reason instead of letting the exception escape.
    try {
        number = army::StrToInt(plain.toStdString());
    } catch (const army::ConvertError&) {
        return QStringLiteral("is not a valid integer value");
    }
    const army::EditField& field = FieldOfColumn(value.column);
    // The note is set only when clamping changed the number, and the text is always replaced by
    // the kept number, so SetValues only sees values already inside the field's limits.
    const std::int64_t kept = army::ClampToLimit(field, number);
    if (kept != number) note = KeptToLimits(plain, field.limit);
    value.text = QString::number(kept);
    return std::nullopt;
}

}  // namespace

// Writes an open cell editor's value into the model and closes the editor; it does nothing when no
// cell is being edited. Actions that sort, filter, save, undo or read cells call it first, so the
// typed value is neither lost nor applied after them.
void RosterView::CommitEdit() {
    if (state() != EditingState) return;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Keeps the column and clamps the row to the table: from row 0 a move of -1 stays on row 0, and
// from the last row a move of +1 stays there.
void RosterView::MoveCurrent(int rows) {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || model()->rowCount() == 0) return;
    const int row = std::clamp(current.row() + rows, 0, model()->rowCount() - 1);
    setCurrentIndex(model()->index(row, current.column()));
}

// Enter, Delete and the edge keys are taken here only while no cell is open, so an open editor
// gets its own keys. The keypad flag is dropped, so keypad Enter acts like Return.
void RosterView::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (state() != EditingState && currentIndex().isValid()) {
        if (enter && mods == Qt::ControlModifier) {
            emit openRequested(currentIndex());
            return;
        }
        // Enter moves down and Shift+Enter moves up, as in a spreadsheet, rather than opening the
        // cell.
        if (enter && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
            MoveCurrent(mods == Qt::ShiftModifier ? -1 : 1);
            return;
        }
        if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
            mods == Qt::NoModifier) {
            // Delete and Backspace are swallowed with a hint, so that no key empties a field.
            emit said(
                QStringLiteral("Delete clears no cell: type the new value, or press F2 "
                               "to edit the cell"));
            return;
        }
        if (ExtendToEdge(event)) return;
    }
    QTableView::keyPressEvent(event);
}

// Ctrl+Shift+arrows, Home and End select from the selection's anchor to the table's edge, as
// spreadsheets do.
bool RosterView::ExtendToEdge(QKeyEvent* event) {
    // Only Ctrl+Shift is taken here; any other combination goes on to QTableView's own handling.
    if ((event->modifiers() & ~Qt::KeypadModifier) != (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    const QModelIndex current = currentIndex();
    const int lastRow = model()->rowCount() - 1;
    const int lastColumn = model()->columnCount() - 1;
    int row = current.row(), column = current.column();
    switch (event->key()) {
        case Qt::Key_Down:
            row = lastRow;
            break;
        case Qt::Key_Up:
            row = 0;
            break;
        case Qt::Key_Right:
            column = lastColumn;
            break;
        case Qt::Key_Left:
            column = 0;
            break;
        case Qt::Key_End:
            row = lastRow, column = lastColumn;
            break;
        case Qt::Key_Home:
            row = 0, column = 0;
            break;
        default:
            return false;
    }
    // When the selection is one rectangle that holds the current cell, the anchor is the corner
    // opposite it. For rows 2-5 and columns 1-3 with the current cell at (5,3), the anchor is
    // (2,1), and Ctrl+Shift+Down then selects rows 2 to the last row over columns 1-3. Otherwise
    // the anchor is the current cell.
    QModelIndex anchor = current;
    const QItemSelection selection = selectionModel()->selection();
    if (selection.size() == 1 && selection.first().contains(current)) {
        const QItemSelectionRange& range = selection.first();
        anchor = model()->index(current.row() == range.top() ? range.bottom() : range.top(),
                                current.column() == range.left() ? range.right() : range.left());
    }
    const QModelIndex target = model()->index(row, column);
    // The current index moves without touching the selection, which the next call then replaces as
    // one rectangle.
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(anchor, target), QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
    return true;
}

// When the user tries to edit a cell that cannot be edited, editRefused is emitted so the window
// can say why; edits started by code emit nothing. QTableView still decides, and it refuses the
// edit as before.
bool RosterView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool user =
        trigger == DoubleClicked || trigger == EditKeyPressed || trigger == AnyKeyPressed;
    if (user && index.isValid() && !(model()->flags(index) & Qt::ItemIsEditable)) {
        emit editRefused(index);
    }
    return QTableView::edit(index, trigger, event);
}

// Widgets come before actions, because the actions use view_, chart_ and the summary dock, which
// they find by its object name. OpenFolder comes last because it fills those widgets.
RosterWindow::RosterWindow(const QString& folder, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("rosterWindow"));
    CreateWidgets();
    CreateActions();
    connect(&model_, &RosterModel::unsavedEditsChanged, this, &RosterWindow::UpdateTitle);
    connect(&model_, &RosterModel::stepRefused, this, &RosterWindow::Say);
    connect(&model_, &RosterModel::valuesChanged, this, &RosterWindow::MarkStale);
    // Each change of the edits restarts the single-shot recovery timer, so the file is written
    // once edits pause for kRecoveryDelayMs. Nothing is started while recoveryPending_ holds, so a
    // recovery file left from before is not replaced before OfferRecovery has read it.
    connect(&model_, &RosterModel::editsChanged, this, [this] {
        if (!recoveryPending_) keepRecovery_.start();
    });
    countBase_.setSingleShot(true);
    connect(&countBase_, &QTimer::timeout, this, &RosterWindow::UpdateBaseLine);
    // countBase_ has no interval set, so it fires as soon as control returns to the event loop; a
    // burst of model signals then leads to a single UpdateBaseLine.
    const auto countBase = [this] { countBase_.start(); };
    connect(&model_, &QAbstractItemModel::dataChanged, this, countBase);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, countBase);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, countBase);
    connect(&model_, &QAbstractItemModel::modelReset, this, countBase);
    connect(&loader_, &FolderLoader::progress, this, [this](int done, int total) {
        // The bar's range follows the loader's total, which is only known once the loader reports.
        progress_->setRange(0, total);
        progress_->setValue(done);
        // The widths are fitted once the rows they are measured on are there, while the rest
        // is still being read.
        if (!columnsFitted_ && model_.rowCount() >= kRowsMeasuredForWidth) FitColumns();
    });
    connect(&loader_, &FolderLoader::finished, this, &RosterWindow::ReadingFinished);
    showProgress_.setSingleShot(true);
    showProgress_.setInterval(kProgressDelayMs);
    // The bar shows only if reading is still going on after kProgressDelayMs, so a quick read
    // never flashes it.
    connect(&showProgress_, &QTimer::timeout, this, [this] { progress_->setVisible(Reading()); });
    rescan_.setSingleShot(true);
    // Bursts of watcher notices within 200 ms collapse into one ReadChangedFiles.
    rescan_.setInterval(200);
    connect(&rescan_, &QTimer::timeout, this, &RosterWindow::ReadChangedFiles);
    connect(&watch_, &FolderWatch::changed, this, [this] { rescan_.start(); });
    keepRecovery_.setSingleShot(true);
    keepRecovery_.setInterval(kRecoveryDelayMs);
    connect(&keepRecovery_, &QTimer::timeout, this, &RosterWindow::KeepRecovery);
    resize(1160, 620);
    OpenFolder(folder);
}

RosterWindow::~RosterWindow() {
    // Edits not yet in the recovery file go there, unless they were saved or discarded.
    if (keepRecovery_.isActive()) KeepRecovery();
    // The overlay follows the table's scroll bars, which change once more as the window's
    // children are hidden and deleted, after the model and the filter (members) are gone.
    delete frozen_;
    frozen_ = nullptr;
}

void RosterWindow::CreateWidgets() {
    filterBox_ = new QLineEdit;
    filterBox_->setObjectName(QStringLiteral("filterBox"));
    filterBox_->setPlaceholderText(QStringLiteral("Filter: show the rows with a cell containing"));
    filterBox_->setClearButtonEnabled(true);
    filterBox_->installEventFilter(this);
    // The open cell is committed before the filter text changes rows, and the re-apply button is
    // hidden because filtering has just been redone.
    connect(filterBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
        view_->CommitEdit();
        filter_.SetText(text);
        reapply_->hide();
    });

    emptyLine_ = new QLabel(QStringLiteral("This folder holds no army files (*.arm)."));
    emptyLine_->setObjectName(QStringLiteral("emptyFolderLine"));
    emptyLine_->hide();

    view_ = new RosterView;
    view_->setObjectName(QStringLiteral("rosterTable"));
    // The view shows the proxy filter_, so each view index is mapped with mapToSource before
    // model_ rows are read.
    view_->setModel(&filter_);
    auto* delegate = new CellDelegate(view_);
    view_->setItemDelegate(delegate);
    connect(delegate, &CellDelegate::refused, this, &RosterWindow::Say);
    connect(delegate, &CellDelegate::moveRequested, view_, &RosterView::MoveCurrent);
    view_->setSortingEnabled(true);
    // MarkStale takes any first sort key other than the file column as a sort that edits can leave
    // out of order.
    view_->sortByColumn(kFileColumn, Qt::AscendingOrder);
    view_->setWordWrap(false);
    view_->setTabKeyNavigation(false);  // Tab leaves the table; in an open cell it moves on
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows are one font line tall plus 6 pixels, so a row's height does not depend on its
    // contents.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->verticalHeader()->hide();
    // Fitting columns to their contents measures at most kRowsMeasuredForWidth rows, which keeps
    // fitting quick in large folders.
    view_->horizontalHeader()->setResizeContentsPrecision(kRowsMeasuredForWidth);
    // The header's viewport is filtered so that a click can commit the open cell before it sorts,
    // and so that Ctrl+click can select a column (see eventFilter).
    view_->horizontalHeader()->viewport()->installEventFilter(this);
    header_ = new ColumnHeader(view_, &model_, &filter_);
    frozen_ = new FrozenColumns(view_);
    connect(header_, &ColumnHeader::sortRequested, this, [this](const std::vector<SortKey>& keys) {
        filter_.SetSortKeys(keys);
        Reapply();
    });
    connect(header_, &ColumnHeader::filtersChanged, this, [this] { reapply_->hide(); });
    connect(header_, &ColumnHeader::said, this, &RosterWindow::Say);
    connect(view_, &RosterView::openRequested, this, &RosterWindow::OpenInUnitEditor);
    connect(view_, &RosterView::said, this, &RosterWindow::Say);
    connect(view_, &RosterView::editRefused, this, [this](const QModelIndex& index) {
        // The reasons are checked in order: a save in progress, an unreadable file, then a
        // read-only row. A cell that cannot be edited for any other reason gets no message.
        const UnitFile& unit = model_.Unit(filter_.mapToSource(index).row());
        if (model_.Locked()) {
            Say(QStringLiteral("The cells can be edited again once the save is over"));
        } else if (!unit.Readable()) {
            Say(QStringLiteral("%1 cannot be read: %2").arg(unit.fileName, unit.error));
        } else if (!unit.readOnly.isEmpty()) {
            Say(QStringLiteral("%1 is read only: %2").arg(unit.fileName, unit.readOnly));
        }
    });
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click on the file column opens the Unit Editor, and on other columns it goes on
        // to edit the cell.
        if (index.column() == kFileColumn) OpenInUnitEditor();
    });

    chart_ = new BalanceChart(&model_, &filter_);
    connect(chart_, &BalanceChart::rowClicked, this, &RosterWindow::SelectSourceRow);
    connect(chart_, &BalanceChart::rowsChosen, this, &RosterWindow::SelectSourceRows);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { chart_->SetSelectedRows(SelectedSourceRows()); });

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
    // The table and the chart start at 720 and 420 pixels, and later resizes share space in a 3:2
    // ratio.
    splitter_->setSizes({720, 420});
    setCentralWidget(splitter_);

    summary_ = new SummaryPanel(&model_, &filter_);
    connect(summary_, &SummaryPanel::rowsChosen, this, &RosterWindow::SelectSourceRows);
    auto* summaryDock = new QDockWidget(QStringLiteral("Summary"), this);
    summaryDock->setObjectName(QStringLiteral("summaryDock"));
    summaryDock->setWidget(summary_);
    addDockWidget(Qt::BottomDockWidgetArea, summaryDock);
    // The dock starts hidden; the View menu's Summary item toggles it.
    summaryDock->hide();

    shownCount_ = new QLabel;
    shownCount_->setObjectName(QStringLiteral("shownCount"));
    shownCount_->hide();
    statusBar()->addPermanentWidget(shownCount_);
    // The label follows the proxy's row changes and is shown only while the filter hides rows,
    // e.g. "40 of 120 units".
    connect(&filter_, &QAbstractItemModel::layoutChanged, this, &RosterWindow::UpdateShownCount);
    connect(&filter_, &QAbstractItemModel::rowsInserted, this, &RosterWindow::UpdateShownCount);
    connect(&filter_, &QAbstractItemModel::rowsRemoved, this, &RosterWindow::UpdateShownCount);
    connect(&filter_, &QAbstractItemModel::modelReset, this, &RosterWindow::UpdateShownCount);
    // MarkStale and AddNewFiles show the button when rows may have left their sorted or filtered
    // place, and every re-apply hides it.
    reapply_ = new QPushButton(QStringLiteral("Out of order: Re-apply Sort and Filter"));
    reapply_->setObjectName(QStringLiteral("reapplyButton"));
    reapply_->setToolTip(
        QStringLiteral("Edits changed rows the sort or the filter placed; "
                       "they hold still until re-applied (F5)"));
    reapply_->hide();
    connect(reapply_, &QPushButton::clicked, this, &RosterWindow::Reapply);
    statusBar()->addPermanentWidget(reapply_);
    baseLine_ = new QLabel;
    baseLine_->setObjectName(QStringLiteral("baseLine"));
    baseLine_->hide();
    statusBar()->addPermanentWidget(baseLine_);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("readProgress"));
    progress_->setMaximumWidth(200);
    progress_->hide();
    statusBar()->addPermanentWidget(progress_);
    cancelSave_ = new QPushButton(QStringLiteral("Cancel Save"));
    cancelSave_->setObjectName(QStringLiteral("cancelSave"));
    cancelSave_->hide();
    connect(cancelSave_, &QPushButton::clicked, this, [this] {
        // Cancel is only taken before the writing phase; once writing has begun the save goes on
        // to its end.
        if (saving_ && !saving_->writing) saving_->cancel = true;
    });
    statusBar()->addPermanentWidget(cancelSave_);
}

void RosterWindow::CreateActions() {
    // Adds an action to the menu with its keys and connects it to a slot, which may be a member
    // function or a lambda. The action is returned so it can get an object name or be put into
    // other menus.
    auto action = [this](QMenu* menu, const QString& text, QList<QKeySequence> keys, auto slot) {
        QAction* a = menu->addAction(text);
        a->setShortcuts(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    action(file, QStringLiteral("&Open Folder..."), {QKeySequence(Qt::CTRL | Qt::Key_O)},
           &RosterWindow::ChooseFolder);
    action(file, QStringLiteral("&Save"), {QKeySequence(Qt::CTRL | Qt::Key_S)},
           &RosterWindow::Save);
    action(file, QStringLiteral("&Export View..."), {}, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Export View"), QDir(folder_).filePath(QStringLiteral("view.csv")),
            QStringLiteral("CSV (*.csv)"));
        if (!path.isEmpty()) ExportView(path);
    })->setObjectName(QStringLiteral("exportView"));
    action(file, QStringLiteral("&Revert Folder..."), {}, &RosterWindow::Revert)
        ->setObjectName(QStringLiteral("revertFolder"));
    QAction* revertRows = action(file, QStringLiteral("Revert Selected &Rows"), {},
                                 &RosterWindow::RevertSelectedRows);
    revertRows->setObjectName(QStringLiteral("revertRows"));
    action(file, QStringLiteral("Re&view Changes..."), {}, &RosterWindow::ReviewChanges)
        ->setObjectName(QStringLiteral("reviewChanges"));
    file->addSeparator();
    action(file, QStringLiteral("Compare &With Folder..."), {}, &RosterWindow::ChooseBaseFolder)
        ->setObjectName(QStringLiteral("compareWithFolder"));
    stopComparing_ =
        action(file, QStringLiteral("Stop &Comparing"), {}, &RosterWindow::StopComparing);
    stopComparing_->setObjectName(QStringLiteral("stopComparing"));
    stopComparing_->setEnabled(false);
    file->addSeparator();
    QAction* open =
        action(file, QStringLiteral("Open in &Unit Editor"),
               {QKeySequence(Qt::CTRL | Qt::Key_Return)}, &RosterWindow::OpenInUnitEditor);
    // A widget shortcut never fires from the menu's own widget, so Ctrl+Return is left to other
    // widgets. In the table, the view's keyPressEvent turns it into openRequested, and the menu
    // still shows the key.
    open->setShortcutContext(Qt::WidgetShortcut);  // the table's own key; shown in the menu
    file->addSeparator();
    action(file, QStringLiteral("&Quit"), {QKeySequence(Qt::CTRL | Qt::Key_Q)},
           &RosterWindow::close);

    // Each key is bound once: a key on two shortcuts of one action is ambiguous to Qt, which
    // then triggers neither.
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // The undo stack's own actions enable and disable themselves with canUndo and canRedo, and
    // their text follows the next step's name.
    QAction* undo = undo_ = model_.UndoStack().createUndoAction(this, QStringLiteral("&Undo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = redo_ = model_.UndoStack().createRedoAction(this, QStringLiteral("&Redo"));
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* a : {undo, redo}) {
        // A direct connection commits the open cell within the same trigger instead of posting the
        // commit for later.
        connect(a, &QAction::triggered, view_, &RosterView::CommitEdit, Qt::DirectConnection);
    }
    // While a save runs, undo and redo are disabled, and their keys say why instead.
    undoWaits_ = new QAction(this);
    undoWaits_->setObjectName(QStringLiteral("undoWaits"));
    undoWaits_->setShortcuts(undo->shortcuts() + redo->shortcuts());
    undoWaits_->setEnabled(false);
    // Adding the action to the window lets its keys work without a menu entry.
    addAction(undoWaits_);
    connect(undoWaits_, &QAction::triggered, this,
            [this] { Say(QStringLiteral("Undo and redo wait until the save is over")); });
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    QAction* copy = action(edit, QStringLiteral("&Copy"), {QKeySequence(Qt::CTRL | Qt::Key_C)},
                           &RosterWindow::CopyCells);
    action(edit, QStringLiteral("Copy with &Headers"),
           {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}, &RosterWindow::CopyCellsWithHeaders);
    QAction* paste = action(edit, QStringLiteral("&Paste"), {QKeySequence(Qt::CTRL | Qt::Key_V)},
                            &RosterWindow::PasteCells);
    edit->addSeparator();
    // The action CreateBulkActions returns is added again below Find, so the bulk actions stay
    // grouped together.
    QAction* findReplace = CreateBulkActions(edit);
    edit->addSeparator();
    action(edit, QStringLiteral("&Find"), {QKeySequence(Qt::CTRL | Qt::Key_F)}, [this] {
        filterBox_->setFocus(Qt::ShortcutFocusReason);
        filterBox_->selectAll();
    });
    edit->addAction(findReplace);

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    action(viewMenu, QStringLiteral("Re-apply Sort and &Filter"), {QKeySequence(Qt::Key_F5)},
           &RosterWindow::Reapply);
    action(viewMenu, QStringLiteral("Clear All &Filters"), {}, &RosterWindow::ClearAllFilters)
        ->setObjectName(QStringLiteral("clearAllFilters"));
    viewMenu->addSeparator();
    action(viewMenu, QStringLiteral("Add &Column..."), {}, &RosterWindow::AddColumn)
        ->setObjectName(QStringLiteral("addColumn"));
    removeColumn_ =
        action(viewMenu, QStringLiteral("&Remove Column"), {}, &RosterWindow::RemoveColumn);
    removeColumn_->setObjectName(QStringLiteral("removeColumn"));
    removeColumn_->setEnabled(false);
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // Remove Column is enabled only while the current cell lies in a computed column, the only
        // kind RemoveComputedColumn accepts.
        removeColumn_->setEnabled(model_.IsComputedColumn(CurrentSourceIndex().column()));
    });
    viewMenu->addSeparator();
    QAction* showSummary =
        findChild<QDockWidget*>(QStringLiteral("summaryDock"))->toggleViewAction();
    showSummary->setText(QStringLiteral("&Summary"));
    showSummary->setObjectName(QStringLiteral("showSummary"));
    viewMenu->addAction(showSummary);
    showChart_ = viewMenu->addAction(QStringLiteral("Balance &Chart"));
    showChart_->setObjectName(QStringLiteral("showChart"));
    showChart_->setCheckable(true);
    showChart_->setChecked(true);
    connect(showChart_, &QAction::toggled, chart_, &QWidget::setVisible);
    viewMenu->addSeparator();
    changedOnly_ = viewMenu->addAction(QStringLiteral("Changed &Only"));
    changedOnly_->setObjectName(QStringLiteral("changedOnly"));
    changedOnly_->setToolTip(QStringLiteral("Only the rows that differ from the base folder"));
    changedOnly_->setCheckable(true);
    changedOnly_->setEnabled(false);
    connect(changedOnly_, &QAction::toggled, this, [this](bool on) {
        view_->CommitEdit();
        filter_.SetChangedOnly(on);
        reapply_->hide();
    });

    connect(view_, &QWidget::customContextMenuRequested, this, [=, this](const QPoint& pos) {
        // The menu opens only over a cell, and it reuses the same actions, so their keys and
        // enabled states stay the same.
        if (!view_->indexAt(pos).isValid()) return;
        QMenu menu;
        menu.addAction(open);
        menu.addAction(revertRows);
        menu.addSeparator();
        menu.addAction(copy);
        menu.addAction(paste);
        menu.exec(view_->viewport()->mapToGlobal(pos));
    });
}

bool RosterWindow::eventFilter(QObject* watched, QEvent* event) {
    // Escape in the filter box sends the focus back to the table and is swallowed; the filter text
    // stays.
    if (watched == filterBox_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        view_->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (watched == view_->horizontalHeader()->viewport() &&
        event->type() == QEvent::MouseButtonPress) {
        // A header click sorts; the open cell is committed first. Ctrl+click selects the
        // column instead.
        view_->CommitEdit();
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Ctrl+click is swallowed, so the header does not sort; a plain click goes on to
        // QHeaderView and sorts.
        if (mouse->modifiers() & Qt::ControlModifier) {
            const int column =
                view_->horizontalHeader()->logicalIndexAt(mouse->position().toPoint());
            // A click past the last section, or on an empty table, is swallowed and selects
            // nothing.
            if (column < 0 || filter_.rowCount() == 0) return true;
            const QModelIndex top = filter_.index(0, column);
            // The current cell moves to the column's top without changing the selection, and then
            // every shown row of that column is selected.
            view_->selectionModel()->setCurrentIndex(top, QItemSelectionModel::NoUpdate);
            view_->selectionModel()->select(
                QItemSelection(top, filter_.index(filter_.rowCount() - 1, column)),
                QItemSelectionModel::ClearAndSelect);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void RosterWindow::Say(const QString& message) {
    // While a save runs, the progress tick rewrites the status bar every 100 ms. Keeping the
    // message in saveNote_ lets ShowSaveProgress append it, so it is not wiped at once.
    if (Saving()) saveNote_ = message;
    statusBar()->showMessage(message, kStatusMs);
}

bool RosterWindow::OpenFolder(const QString& folder) {
    // The folder is not opened during a save, or when the user cancels the question about unsaved
    // edits; the caller then gets false. An empty path means the current directory.
    if (Saving()) return false;
    if (!SettleUnsavedEdits()) return false;
    const QString absolute = QDir(folder.isEmpty() ? QStringLiteral(".") : folder).absolutePath();
    emptyLine_->hide();
    columnsFitted_ = false;
    chart_->SetPaused(true);
    // The new folder is the window's before its reading starts: an empty folder is read at
    // once, and what follows the reading (the recovery file's offer) belongs to it.
    const QString previous = folder_;
    const bool wasPending = recoveryPending_;
    keepRecovery_.stop();
    folder_ = absolute;
    recoveryPending_ = true;
    // When the loader cannot start, the previous folder, the pending flag and the chart are put
    // back as they were, so the window goes on showing the old folder.
    try {
        loader_.Start(LocalPath(absolute));
    } catch (const std::exception& e) {
        folder_ = previous;
        recoveryPending_ = wasPending;
        chart_->SetPaused(false);
        ShowWarning(this, QStringLiteral("%1: %2.").arg(absolute, QString::fromUtf8(e.what())));
        return false;
    }
    watch_.Watch(absolute);
    ShowFolderColumns();
    header_->ShowFolderLayout(folder_);
    // The Unit Editor processes being tracked belong to the previous folder's files, so they are
    // forgotten.
    editors_.clear();
    reapply_->hide();
    // Reading() can already be false here, because an empty folder is finished at once and then
    // needs no delayed progress bar.
    if (Reading()) {
        progress_->hide();
        showProgress_.start();
    }
    UpdateTitle();
    return true;
}

void RosterWindow::ReviewChanges() {
    view_->CommitEdit();
    // The dialog is made once and kept; each call refreshes it and brings it to the front.
    if (!review_) {
        review_ = new ReviewDialog(model_, {undo_, redo_}, this);
        connect(review_, &ReviewDialog::cellChosen, this, [this](int row, int column) {
            // The chosen model cell is mapped into the view. A row the filter hides is named
            // instead of being shown.
            const QModelIndex index = filter_.mapFromSource(model_.index(row, column));
            if (!index.isValid()) {
                Say(QStringLiteral("%1 is filtered out").arg(model_.Unit(row).fileName));
                return;
            }
            view_->setCurrentIndex(index);
            view_->scrollTo(index);
            activateWindow();
        });
    }
    review_->Refresh();
    review_->show();
    review_->raise();
    review_->activateWindow();
}

void RosterWindow::AddColumn() {
    ComputedColumnDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The dialog hands over the formula it has already parsed, and the folder's settings are
    // rewritten after each add or remove.
    model_.AddComputedColumn(dialog.Column(), dialog.TakeFormula());
    KeepFolderColumns();
}

// Parses the expression and adds the column only when it parses. The parse fault's message is
// returned on failure, and an empty string on success.
QString RosterWindow::AddComputedColumn(const ComputedColumn& column) {
    Formula::Fault fault;
    std::unique_ptr<Formula> formula = Formula::Parse(column.expression.toStdString(), fault);
    if (!formula) return QString::fromStdString(fault.message);
    model_.AddComputedColumn(column, std::move(formula));
    KeepFolderColumns();
    return {};
}

void RosterWindow::RemoveColumn() {
    const int column = CurrentSourceIndex().column();
    if (!model_.IsComputedColumn(column)) return;
    model_.RemoveComputedColumn(column);
    KeepFolderColumns();
}

void RosterWindow::ShowFolderColumns() {
    // The computed columns follow the ColumnCount() field columns. They are removed from the last
    // one down, so no removal shifts an index still to come: with 3 of them after N fields, N+2,
    // N+1, then N are removed.
    for (auto c = ColumnCount() + static_cast<int>(model_.ComputedColumns().size()) - 1;
         c >= ColumnCount(); --c)
        model_.RemoveComputedColumn(c);
    QString problem;
    const std::vector<ComputedColumn> kept = ReadFolderColumns(folder_, problem);
    QStringList refused;
    for (const ComputedColumn& column : kept) {
        Formula::Fault fault;
        std::unique_ptr<Formula> formula = Formula::Parse(column.expression.toStdString(), fault);
        // Each kept column is added only when its expression parses, and the rest are listed with
        // their faults.
        if (formula) {
            model_.AddComputedColumn(column, std::move(formula));
        } else {
            refused << QStringLiteral("%1 (%2)").arg(column.name,
                                                     QString::fromStdString(fault.message));
        }
    }
    // Said once the folder is read, after the count of its files.
    columnsNote_.clear();
    // A settings file that cannot be read is reported instead of any refused columns, since then
    // no columns were read at all.
    if (!problem.isEmpty()) {
        columnsNote_ = QStringLiteral("the computed columns kept in %1 cannot be read: %2")
                           .arg(QString::fromLatin1(kFolderSettingsName), problem);
    } else if (!refused.isEmpty()) {
        columnsNote_ =
            QStringLiteral("computed columns left out: ") + refused.join(QStringLiteral("; "));
    }
}

void RosterWindow::KeepFolderColumns() {
    const QString problem = WriteFolderColumns(folder_, model_.ComputedColumns());
    if (!problem.isEmpty()) {
        Say(QStringLiteral("The computed columns cannot be kept in this folder: ") + problem);
    }
}

void RosterWindow::ReadingFinished() {
    // The order matters. Columns are fitted if fewer than kRowsMeasuredForWidth rows arrived
    // during reading. Removed rows are worked out against the full file list. The sort and filter
    // are applied once to every row. The recovery offer comes last, because it matches recovered
    // files to rows by path.
    showProgress_.stop();
    progress_->hide();
    emptyLine_->setVisible(model_.rowCount() == 0);
    if (!columnsFitted_) FitColumns();
    const int rows = model_.rowCount();
    Say((rows == 1 ? QStringLiteral("1 army file") : QStringLiteral("%1 army files").arg(rows)) +
        (columnsNote_.isEmpty() ? QString() : QStringLiteral("; ") + columnsNote_));
    chart_->SetPaused(false);
    model_.UpdateRemovedRows();
    Reapply();
    OfferRecovery();
}

void RosterWindow::FitColumns() {
    // Column widths are fitted to their contents, measured on at most kRowsMeasuredForWidth rows.
    view_->resizeColumnsToContents();
    // An edited row's file name is bold: its column is measured in bold, so that the name is
    // not cut off once the row has edits.
    QFont bold = view_->font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    int fileWidth = view_->columnWidth(kFileColumn);
    // The file column is widened to the widest name measured in bold plus 16 pixels, so a name
    // does not get cut when its row turns bold with edits.
    for (int row = 0; row < std::min(model_.rowCount(), kRowsMeasuredForWidth); ++row) {
        fileWidth =
            std::max(fileWidth, boldMetrics.horizontalAdvance(model_.Unit(row).fileName) + 16);
    }
    view_->setColumnWidth(kFileColumn, fileWidth);
    for (int c = 0; c < model_.columnCount(); ++c) {
        // Every column is capped at 220 pixels, the file column included: a bold name of 250
        // pixels gives 266, then 220. ShowFolderWidths is called after this fitting.
        view_->setColumnWidth(c, std::min(view_->columnWidth(c), 220));
    }
    header_->ShowFolderWidths();
    columnsFitted_ = true;
}

void RosterWindow::UpdateTitle() {
    const QString name = QFileInfo(folder_).fileName();
    // Qt replaces "[*]" with a modified marker while windowModified is set. A folder whose file
    // name is empty, such as a root, is shown by its whole path.
    setWindowTitle((name.isEmpty() ? folder_ : name) + QStringLiteral("[*] - Quorvel Roster"));
    setWindowModified(model_.HasUnsavedEdits());
}

void RosterWindow::MarkStale() {
    // Runs when values change. The button is shown only when the rows are sorted by something
    // other than the file column, or some filter is active, and never while the folder is being
    // read.
    const bool sorted = filter_.SortKeys().front().column != kFileColumn;
    const bool filtered =
        !filterBox_->text().isEmpty() || filter_.HasColumnFilters() || filter_.ChangedOnly();
    if (!Reading() && (sorted || filtered)) reapply_->show();
}

void RosterWindow::Reapply() {
    view_->CommitEdit();
    // invalidate redoes the filtering, and Resort puts rows back in sort-key order.
    filter_.invalidate();
    filter_.Resort();
    reapply_->hide();
}

void RosterWindow::ClearAllFilters() {
    view_->CommitEdit();
    // The column filters, the filter box and the button are cleared together; clearing the box
    // also reapplies the filter through textChanged.
    filter_.ClearColumnFilters();
    filterBox_->clear();
    reapply_->hide();
}

void RosterWindow::UpdateShownCount() {
    const int shown = filter_.rowCount(), all = model_.rowCount();
    shownCount_->setText(QStringLiteral("%1 of %2 units").arg(shown).arg(all));
    shownCount_->setVisible(shown < all);
}

bool RosterWindow::Save() {
    // Save passes an empty row list to SaveRows; OpenInUnitEditor passes a single row.
    return SaveRows({});
}

bool RosterWindow::SaveRows(const std::vector<int>& rows) {
    if (Saving()) {
        Say(QStringLiteral("A save is going on"));
        return false;
    }
    // A close asked for during the save comes once it is over, with the question a close
    // asks where edits are left unsaved.
    const auto closeIfAsked = qScopeGuard([this] {
        if (!closeAfterSave_) return;
        closeAfterSave_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    });
    view_->CommitEdit();
    SaveJob job = TakeSaveJob(model_, rows);
    // An empty job means there is nothing to save, which counts as success.
    if (job.items.empty()) return true;
    if (!MaySave(this, model_, job)) {
        Say(QStringLiteral("Nothing was saved"));
        return false;
    }
    for (;;) {
        // Each pass saves the job on a worker thread. When other programs changed some of its
        // files, nothing is marked saved; the user chooses for each file, a new job is taken, and
        // the loop runs again.
        const SaveResult result = RunSaveInBackground(job);
        if (!result.conflicts.empty()) {
            QStringList names;
            for (const SaveConflict& c : result.conflicts)
                names << model_.Unit(c.row).fileName;
            const auto choices = ResolveConflicts(this, names);
            // A cancelled question, or answers that do not match the conflicts one for one, ends
            // the save.
            if (!choices || choices->size() != result.conflicts.size()) {
                Say(QStringLiteral("Nothing was saved"));
                return false;
            }
            for (std::size_t i = 0; i < choices->size(); ++i) {
                const SaveConflict& c = result.conflicts[i];
                // The file is read as it is now. The first choice drops the row's edits for it,
                // and the second keeps the edits over it, but only when it can be saved; an
                // unsavable file is left for the next pass's checks to report.
                UnitFile theirs = ReadUnitFile(c.path);
                if (!(*choices)[i]) {
                    model_.ReloadUnit(c.row, std::move(theirs));
                } else if (theirs.Savable()) {
                    model_.KeepEditsOver(c.row, std::move(theirs));
                }  // else the save says why the file cannot be written
            }
            job = TakeSaveJob(model_, rows);
            if (job.items.empty()) return true;
            continue;
        }
        // MarkSaved runs before the cancel and error checks, so the rows in result.written are
        // marked saved in every case.
        model_.MarkSaved(result.written);
        if (result.cancelled) {
            Say(QStringLiteral("Save cancelled; nothing was saved"));
            return false;
        }
        if (result.error) {
            ShowWarning(this, *result.error);
            return false;
        }
        Say(QStringLiteral("Saved %1").arg(Files(static_cast<int>(result.written.size()))));
        // A save of some rows leaves other edits, so the recovery file is rewritten for them. With
        // no edits left, the undo stack is marked clean and the recovery file is removed.
        if (model_.HasUnsavedEdits()) {
            KeepRecovery();
        } else {
            model_.UndoStack().setClean();
            DiscardRecovery();
        }
        return true;
    }
}

// The save's checks and writes run on a thread of their own while this one goes on painting
// and taking keys; the cells are locked meanwhile, so that no edit is made that the save would
// then mark saved.
SaveResult RosterWindow::RunSaveInBackground(const SaveJob& job) {
    SaveProgress progress;
    // saving_ points at this stack object only while this function runs. Slots that run in the
    // nested event loop meanwhile (Say, Cancel Save, closeEvent) read it, and it is cleared before
    // the object goes away.
    saving_ = &progress;
    // Cancel Save takes the focus while it is shown; it goes back where it was once it is hidden.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    // Locking the model and swapping undo and redo for undoWaits_ means no edit can happen during
    // the save, since the save would then mark it saved.
    model_.SetLocked(true);
    undo_->setEnabled(false);
    redo_->setEnabled(false);
    undoWaits_->setEnabled(true);
    const int total = static_cast<int>(job.items.size());
    QEventLoop loop;
    QTimer tick;
    // Every 100 ms the tick shows the worker's progress; the lambda reads the same SaveProgress
    // that RunSave updates.
    connect(&tick, &QTimer::timeout, this, [&] { ShowSaveProgress(progress, total); });
    tick.start(100);
    SaveResult result;
    std::thread worker([&] {
        result = RunSave(job, progress);
        // The worker fills result and then posts quit to the loop. A queued call is handled once
        // exec is running, so the quit still lands even if the worker finishes before exec starts.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The thread is joined only after the loop returns, and result is read only after the join.
    worker.join();
    tick.stop();
    saving_ = nullptr;
    saveNote_.clear();
    model_.SetLocked(false);
    undoWaits_->setEnabled(false);
    // Undo and redo are enabled again from the stack's state, not simply set to true.
    undo_->setEnabled(model_.UndoStack().canUndo());
    redo_->setEnabled(model_.UndoStack().canRedo());
    cancelSave_->hide();
    progress_->hide();
    if (focused) focused->setFocus(Qt::OtherFocusReason);
    statusBar()->clearMessage();
    rescan_.start();  // the changes other programs made meanwhile were not looked at
    return result;
}

// The writing phase shows a busy bar with Cancel disabled. Before it come two counted phases,
// locking every file and then checking them, each from 0 to the total: with 3 files, 2 of them
// locked, it shows "Locking 2 of 3 files...".
void RosterWindow::ShowSaveProgress(const SaveProgress& progress, int total) {
    progress_->setVisible(true);
    cancelSave_->setVisible(true);
    cancelSave_->setEnabled(!progress.writing && !progress.cancel);
    const auto show = [&](const QString& text) {
        statusBar()->showMessage(saveNote_.isEmpty() ? text
                                                     : text + QStringLiteral(" ") + saveNote_);
    };
    if (progress.writing) {
        progress_->setRange(0, 0);
        show(QStringLiteral("Writing %1...").arg(Files(total)));
        return;
    }
    // The files are all locked first, then checked: a bar for each step.
    const bool locking = !progress.lockedAll;
    progress_->setRange(0, total);
    progress_->setValue(locking ? progress.locked : progress.checked);
    const std::string waiting = progress.Waiting();
    if (waiting.empty()) {
        show(QStringLiteral("%1 %2 of %3...")
                 .arg(locking ? QStringLiteral("Locking") : QStringLiteral("Checking"))
                 .arg(locking ? progress.locked : progress.checked)
                 .arg(Files(total)));
        return;
    }
    // When the lock holder's name is empty, "another program" is shown instead.
    const QString holder = qtfront::FromUtf8(army::LockHolderOf(waiting));
    // A file of the folder by its name, as its row shows it; one elsewhere (behind a link) whole.
    const QString path = ShownPath(waiting);
    // A file directly in the folder is named as its row names it, and a file elsewhere, reached
    // through a link, by its whole path.
    const QString shown = QFileInfo(path).absolutePath() == folder_ ? FileNameOf(waiting) : path;
    show(QStringLiteral("Waiting for %1, which %2 holds locked; Cancel Save gives up.")
             .arg(shown, holder.isEmpty() ? QStringLiteral("another program") : holder));
}

void RosterWindow::Revert() {
    if (Saving()) {
        Say(QStringLiteral("The folder can be reverted once the save is over"));
        return;
    }
    view_->CommitEdit();
    // The question is asked only when there are edits, since Revert cannot be undone; without
    // edits the folder is read again at once.
    if (model_.HasUnsavedEdits()) {
        const QString question =
            QStringLiteral(
                "Revert drops the unsaved edits of %1 and reads the folder again. "
                "This cannot be undone. Revert?")
                .arg(Files(model_.EditedRowCount()));
        if (Ask(this, question, QStringLiteral("&Revert"), QStringLiteral("&Keep Edits"), false) !=
            Answer::Yes) {
            return;
        }
    }
    DiscardRecovery();
    // The folder is copied so that OpenFolder is not passed a reference to the member it
    // reassigns. The model is cleared first, so OpenFolder's own question about unsaved edits
    // finds none.
    const QString folder = folder_;
    model_.Clear();
    OpenFolder(folder);
}

void RosterWindow::RevertSelectedRows() {
    if (Saving()) {
        Say(QStringLiteral("The rows can be reverted once the save is over"));
        return;
    }
    view_->CommitEdit();
    // RevertRows makes one undoable step, so unlike Revert this can be undone.
    if (!model_.RevertRows(SelectedSourceRows())) {
        Say(QStringLiteral("The selected rows hold no unsaved edits"));
    }
}

// Returns true when the caller may drop the current rows: there were no edits, the save succeeded,
// or the user discarded them. Discarding removes the recovery file but leaves the model's edits
// for the caller to replace. A cancelled question or a failed save returns false.
bool RosterWindow::SettleUnsavedEdits() {
    view_->CommitEdit();
    if (!model_.HasUnsavedEdits()) return true;
    const int files = model_.EditedRowCount();
    const QString question =
        files == 1 ? QStringLiteral("1 file has unsaved edits. Save it?")
                   : QStringLiteral("%1 files have unsaved edits. Save them?").arg(files);
    switch (Ask(this, question, QStringLiteral("&Save"), QStringLiteral("&Discard"))) {
        case Answer::Yes:
            return Save();
        case Answer::No:
            DiscardRecovery();
            return true;
        case Answer::Cancel:
            return false;
    }
    return false;
}

void RosterWindow::closeEvent(QCloseEvent* event) {
    if (Saving()) {
        // The close is postponed, not refused: SaveRows' guard closes again once the save is over.
        closeAfterSave_ = true;
        Say(QStringLiteral("The roster closes once the save is over"));
        event->ignore();
        return;
    }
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

// Each row's file status is taken once, and the folder listed once, for all that follows.
void RosterWindow::ReadChangedFiles() {
    // Nothing is done while reading, while saving (the save schedules a rescan when it ends) or
    // with no folder open. Only file rows are stamped; the base's removed rows have no file in
    // this folder.
    if (Reading() || Saving() || folder_.isEmpty()) return;
    std::vector<FileStamp> now;
    now.reserve(static_cast<std::size_t>(model_.FileRowCount()));
    for (int row = 0; row < model_.FileRowCount(); ++row)
        now.push_back(StampOf(model_.Unit(row).path));
    std::vector<std::string> unknown = UnknownFiles();
    // Renames are followed first, so a renamed file is not taken both as a row whose file changed
    // and as a new file. Each renamed row's entry in `now` is then its new stamp.
    FollowRenames(now, unknown);
    ReadChangedRows(now);
    AddNewFiles(unknown);
}

std::vector<std::string> RosterWindow::UnknownFiles() const {
    // The string_view keys point at the rows' paths, which stay in place because no row changes
    // during this function.
    std::unordered_set<std::string_view> known;
    known.reserve(static_cast<std::size_t>(model_.FileRowCount()));
    for (int row = 0; row < model_.FileRowCount(); ++row)
        known.insert(model_.Unit(row).path);
    std::vector<std::string> unknown;
    try {
        for (std::string& path : army::ListArmyFiles(LocalPath(folder_))) {
            if (!known.contains(path)) unknown.push_back(std::move(path));
        }
    } catch (const std::exception&) {
        // With the folder unreadable, no file is new, and ReadChangedRows shows each row's file as
        // it now reads.
        return {};  // the folder is gone: the rows show their files as missing
    }
    return unknown;
}

void RosterWindow::FollowRenames(std::vector<FileStamp>& now, std::vector<std::string>& unknown) {
    // Rows whose file had an inode but now has none are candidates for a rename, keyed by device
    // and inode; an inode of 0 here means the file was not found.
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> gone;  // by device and inode
    for (int row = 0; row < model_.FileRowCount(); ++row) {
        const FileStamp& was = model_.Unit(row).stamp;
        if (was.inode != 0 && now[static_cast<std::size_t>(row)].inode == 0) {
            gone.emplace(std::pair{was.device, was.inode}, row);
        }
    }
    if (gone.empty()) return;
    // An unknown file is taken as a candidate row's file renamed only when its device and inode
    // match, its size and modification time match, and its saved record is byte for byte the same.
    // It then leaves `unknown`, so it is not added as a new row.
    std::erase_if(unknown, [&](const std::string& path) {
        const FileStamp stamp = StampOf(path);
        const auto it = gone.find({stamp.device, stamp.inode});
        if (it == gone.end()) return false;
        const int row = it->second;
        // A rename keeps the file's size, modification time and record; a file made after the
        // row's file was deleted may have been given its freed inode number, and is a new file.
        const UnitFile& was = model_.Unit(row);
        if (stamp.size != was.stamp.size || stamp.modifiedNs != was.stamp.modifiedNs) return false;
        const UnitFile moved = ReadUnitFile(path);
        if (!moved.Readable() || !was.Readable() ||
            std::memcmp(&moved.saved, &was.saved, sizeof was.saved) != 0) {
            return false;
        }
        // The tracked editor process moves to the new path by re-keying the map node, so the
        // "already open" check still finds it after the rename.
        auto editor = editors_.extract(model_.Unit(row).path);
        model_.RenameUnit(row, path);
        if (!editor.empty()) {
            editor.key() = path;
            editors_.insert(std::move(editor));
        }
        now[static_cast<std::size_t>(row)] = stamp;
        // Erasing the match means each gone row is matched with at most one new name.
        gone.erase(it);
        return true;
    });
}

// A changed stamp sends the file to be read again; only a changed record counts as a change
// (a touch or an attribute changed nothing the roster shows or saves).
void RosterWindow::ReadChangedRows(const std::vector<FileStamp>& now) {
    QStringList changedUnderEdits, goneUnderEdits;
    for (int row = 0; row < model_.FileRowCount(); ++row) {
        const UnitFile& unit = model_.Unit(row);
        if (now[static_cast<std::size_t>(row)] == unit.stamp) continue;
        // A row with a changed stamp is read again. When its record's fingerprint and read-only
        // reason are the same, only the stamp is updated, so the row keeps its edits and undo
        // steps. An edited row whose file changed or went away keeps its edits and is listed. An
        // unedited row is reloaded, even when its file is now unreadable, and then shows the
        // error.
        UnitFile fresh = ReadUnitFile(unit.path);
        const bool sameRecord = fresh.Readable() && unit.Readable() &&
                                army::Fingerprint(fresh.saved) == army::Fingerprint(unit.saved) &&
                                fresh.readOnly == unit.readOnly;
        if (sameRecord) {
            UnitFile kept = unit;
            kept.stamp = fresh.stamp;
            model_.ReplaceUnit(row, std::move(kept));
        } else if (unit.HasEdits() && !fresh.Readable()) {
            goneUnderEdits << unit.fileName;  // the edits stay, with nothing to save them to
        } else if (unit.HasEdits()) {
            changedUnderEdits << unit.fileName;  // the user's edits stay
        } else {
            model_.ReloadUnit(row, std::move(fresh));
        }
    }
    QStringList said;
    if (!changedUnderEdits.isEmpty()) {
        said << QStringLiteral(
                    "Changed by another program while edited here: %1. Save will ask "
                    "whether to keep your edits or take the file as it is now.")
                    .arg(changedUnderEdits.join(QStringLiteral(", ")));
    }
    if (!goneUnderEdits.isEmpty()) {
        said << QStringLiteral(
                    "Gone or no longer readable while edited here: %1. Its edits "
                    "cannot be saved there; File > Revert Selected Rows takes them "
                    "back.")
                    .arg(goneUnderEdits.join(QStringLiteral(", ")));
    }
    // Both notices go into one status message, so neither replaces the other.
    if (!said.isEmpty()) Say(said.join(QStringLiteral(" ")));
}

void RosterWindow::AddNewFiles(const std::vector<std::string>& paths) {
    std::vector<UnitFile> added;
    for (const std::string& path : paths)
        added.push_back(ReadUnitFile(path));
    // New rows join at the end (those the filter shows), holding still like edited ones, until
    // sorted again.
    const int shown = filter_.rowCount();
    model_.Append(std::move(added));
    model_.UpdateRemovedRows();  // a new file may be one the base has
    if (filter_.rowCount() > shown) reapply_->show();
    // The empty-folder line follows the row count, so it hides once a first file appears.
    emptyLine_->setVisible(model_.rowCount() == 0);
}

void RosterWindow::KeepRecovery() {
    keepRecovery_.stop();
    // Nothing is written while the old recovery file has yet to be offered, or while no folder is
    // open. With no edits left, the file is removed instead.
    if (recoveryPending_ || folder_.isEmpty()) return;
    if (!model_.HasUnsavedEdits()) {
        RemoveRecovery(folder_);
        return;
    }
    Recovery recovery;
    recovery.written = QDateTime::currentDateTime();
    for (int row = 0; row < model_.rowCount(); ++row) {
        const UnitFile& unit = model_.Unit(row);
        if (!unit.HasEdits()) continue;
        // Each edited file is kept under its name, with its saved record's fingerprint, so
        // OfferRecovery can refuse cells whose file changed since. Every edited column's bytes are
        // kept under the field's column name.
        RecoveredFile file{unit.fileName, army::Fingerprint(unit.saved), {}};
        for (const int c : model_.EditedColumns(row)) {
            const auto bytes = army::FieldBytes(unit.edited, FieldOfColumn(c).field);
            file.cells.push_back(
                {std::string(FieldOfColumn(c).column), {bytes.begin(), bytes.end()}});
        }
        recovery.files.push_back(std::move(file));
    }
    // A failed write is only reported; the edits stay in the model.
    if (!WriteRecovery(folder_, recovery)) {
        Say(QStringLiteral("The unsaved edits could not be kept in %1").arg(RecoveryPath(folder_)));
    }
}

void RosterWindow::DiscardRecovery() {
    keepRecovery_.stop();
    if (!folder_.isEmpty()) RemoveRecovery(folder_);
}

// Offers the edits a roster of this folder left unsaved when it ended without saving them
// (killed, a power cut). A cell is restored only onto the record it was made on.
void RosterWindow::OfferRecovery() {
    // The pending flag is cleared first, so the KeepRecovery calls below can write. With no
    // recovery file but with edits already present, one is written at once.
    recoveryPending_ = false;
    const std::optional<Recovery> recovery = ReadRecovery(folder_);
    if (!recovery) {
        if (model_.HasUnsavedEdits()) KeepRecovery();
        return;
    }
    const QDateTime when = recovery->written.toLocalTime();
    // A recovery written today shows only its time; an older one shows its date too.
    const QString time = when.date() == QDate::currentDate()
                             ? when.toString(QStringLiteral("HH:mm"))
                             : when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const int count = recovery->CellCount();
    const QString question = QStringLiteral("Restore %1 from %2?")
                                 .arg(count == 1 ? QStringLiteral("1 unsaved edit")
                                                 : QStringLiteral("%1 unsaved edits").arg(count),
                                      time);
    // Discarding removes the file at once, so it is not offered again.
    if (Ask(this, question, QStringLiteral("&Restore"), QStringLiteral("&Discard"), false) !=
        Answer::Yes) {
        RemoveRecovery(folder_);
        return;
    }
    std::vector<CellBytes> cells;
    QStringList refused;
    for (const RecoveredFile& file : recovery->files) {
        // A recovered file is matched to a row by its path in this folder, and restored only when
        // the row can be saved and its saved record has the fingerprint that was kept; otherwise
        // all of its cells are listed as not restored.
        const int row = model_.RowOfPath(LocalPath(folder_ + u'/' + file.fileName));
        if (row < 0 || !model_.Unit(row).Savable() ||
            army::Fingerprint(model_.Unit(row).saved) != file.fingerprint) {
            refused << QStringLiteral("%1: changed or gone since; its %2 not restored")
                           .arg(file.fileName,
                                file.cells.size() == 1
                                    ? QStringLiteral("edit was")
                                    : QStringLiteral("%1 edits were").arg(file.cells.size()));
            continue;
        }
        for (const RecoveredCell& cell : file.cells) {
            const int column = ColumnOfField(cell.field);
            // Field names are turned back into columns, so a change in column order does not
            // misplace a restored value.
            if (column > 0) cells.push_back({row, column, cell.bytes});
        }
    }
    // Every restored cell becomes one undoable step. The recovery file is then rewritten from the
    // model's edits, and the refused files are listed in one warning.
    model_.SetCellBytes(cells, QStringLiteral("Restore unsaved edits"));
    KeepRecovery();
    if (!refused.isEmpty()) ShowWarning(this, Listed(refused));
}

std::vector<int> RosterWindow::SelectedSourceRows() const {
    // A set gives each model row once, in ascending order. With nothing selected, the current
    // cell's row is used, and with no current cell the list is empty.
    std::set<int> rows;
    for (const QModelIndex& i : view_->selectionModel()->selectedIndexes())
        rows.insert(filter_.mapToSource(i).row());
    if (rows.empty() && CurrentSourceIndex().isValid()) rows.insert(CurrentSourceIndex().row());
    return {rows.begin(), rows.end()};
}

QModelIndex RosterWindow::CurrentSourceIndex() const {
    return filter_.mapToSource(view_->currentIndex());
}

void RosterWindow::OpenInUnitEditor() {
    view_->CommitEdit();
    const QModelIndex index = CurrentSourceIndex();
    // The committed cell can add edits, so the question about unsaved edits below sees them.
    // Nothing opens during a save.
    if (!index.isValid() || Saving()) return;
    const int row = index.row();
    if (model_.IsRemovedRow(row)) {
        Say(QStringLiteral("%1 is only in the base folder, which the roster does not change")
                .arg(model_.Unit(row).fileName));
        return;
    }
    const std::string path = model_.Unit(row).path;
    const QString name = model_.Unit(row).fileName;
    // A second editor is refused only while the tracked process for this path is still running.
    if (const auto it = editors_.find(path); it != editors_.end() && it->second.Running()) {
        Say(QStringLiteral("%1 is already open in the Unit Editor").arg(name));
        return;
    }
    if (model_.Unit(row).HasEdits()) {
        const QString question =
            QStringLiteral(
                "%1 has unsaved edits. Save them first, so that the Unit Editor "
                "shows them?")
                .arg(name);
        switch (
            Ask(this, question, QStringLiteral("&Save"), QStringLiteral("Open &Without Saving"))) {
            case Answer::Yes:
                // A failed or cancelled save of the row leaves the editor unopened.
                if (!SaveRows({row})) return;
                break;
            case Answer::No:
                break;
            case Answer::Cancel:
                return;
        }
    }
    const std::optional<qint64> pid = StartUnitEditor(ShownPath(path));
    if (!pid) {
        ShowWarning(this, QStringLiteral("The Unit Editor (%1) could not be started. Install "
                                         "the quorvel-unit-editor program, or put it on the "
                                         "PATH.")
                              .arg(UnitEditorProgram()));
        return;
    }
    // The editor's process by a handle taken as soon as it started: a process that takes its id
    // over once it ended is never taken for it. Process ids fit a long on both systems (Linux's
    // are at most 2^22, Windows' are multiples of 4 below 2^31).
    editors_.erase(path);
    if (std::optional<army::platform::ProcessHandle> editor =
            army::platform::ProcessHandle::Open(static_cast<long>(*pid)))
        editors_.emplace(path, std::move(*editor));
}

void RosterWindow::SelectSourceRow(int row) {
    // A row the filter hides is ignored.
    const QModelIndex index = filter_.mapFromSource(model_.index(row, kFileColumn));
    if (!index.isValid()) return;
    view_->setCurrentIndex(index);
    view_->selectRow(index.row());
    view_->scrollTo(index);
}

void RosterWindow::SelectSourceRows(const std::vector<int>& rows) {
    // Only rows the filter shows are selected, as whole rows, and the topmost becomes current. The
    // message counts every row asked for, shown or not, and nothing is said when none is shown.
    QItemSelection selection;
    QModelIndex first;
    for (const int row : rows) {
        const QModelIndex index = filter_.mapFromSource(model_.index(row, kFileColumn));
        if (!index.isValid()) continue;
        if (!first.isValid() || index.row() < first.row()) first = index;
        selection.select(index, index);
    }
    if (!first.isValid()) return;
    view_->setCurrentIndex(first);
    view_->selectionModel()->select(
        selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(first);
    Say(rows.size() == 1 ? QStringLiteral("1 unit selected")
                         : QStringLiteral("%1 units selected").arg(rows.size()));
}

void RosterWindow::CopyCells() {
    CopySelection(false);
}

void RosterWindow::CopyCellsWithHeaders() {
    CopySelection(true);
}

QString RosterWindow::ExportView(const QString& path) {
    view_->CommitEdit();
    // The returned problem is empty on success, so callers can test the outcome without reading
    // the status bar.
    const QString problem = WriteViewCsv(*view_, model_, path);
    if (problem.isEmpty()) {
        Say(QStringLiteral("Exported %1 rows to %2").arg(filter_.rowCount()).arg(path));
    } else {
        ShowWarning(this, QStringLiteral("The view was not exported: %1.").arg(problem));
    }
    return problem;
}

void RosterWindow::CopySelection(bool headers) {
    // The summary's table copies itself, with its headers.
    if (summary_->Table()->hasFocus()) {
        summary_->Copy();
        return;
    }
    // By the columns as the header shows them: in its order, hidden ones left out.
    const std::vector<int> shown = ShownColumns(*view_->horizontalHeader());
    // Cells of hidden columns are dropped, and columns are placed by their position in the header,
    // not by model index.
    QModelIndexList selected;
    for (const QModelIndex& i : view_->selectionModel()->selectedIndexes()) {
        if (std::ranges::count(shown, i.column())) selected << i;
    }
    if (selected.isEmpty()) return;
    const auto placeOf = [&](int column) {
        return static_cast<int>(std::ranges::find(shown, column) - shown.begin());
    };
    // The block is the rectangle around the selected cells, and unselected cells inside it stay
    // empty. Cells at view row 2, header place 1 and at row 4, place 3 give a 3 by 3 block with
    // only those two corners filled.
    int top = selected.first().row(), bottom = top;
    int left = placeOf(selected.first().column()), right = left;
    for (const QModelIndex& i : selected) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, placeOf(i.column()));
        right = std::max(right, placeOf(i.column()));
    }
    CellBlock block(static_cast<std::size_t>(bottom - top + 1),
                    QStringList(right - left + 1, QString()));
    for (const QModelIndex& i : selected) {
        block[static_cast<std::size_t>(i.row() - top)][placeOf(i.column()) - left] =
            i.data(Qt::EditRole).toString();
    }
    if (headers) {
        QStringList titles;
        for (int place = left; place <= right; ++place)
            titles << model_.headerData(shown[static_cast<std::size_t>(place)], Qt::Horizontal)
                          .toString();
        block.insert(block.begin(), titles);
    }
    QApplication::clipboard()->setText(ToTsv(block));
}

// A block is pasted from the selection's top left cell; one copied value fills every selected
// cell. Nothing is changed silently: a value set to a limit, a cell that refused its value and
// the part of a block that ran past the table's edge are all listed in one message.
void RosterWindow::PasteCells() {
    // The paste is refused during a save, since the cells are locked.
    if (Saving()) {
        Say(QStringLiteral("Paste can be done once the save is over"));
        return;
    }
    view_->CommitEdit();
    // Into the columns as the header shows them: in its order, hidden ones left alone.
    const std::vector<int> shown = ShownColumns(*view_->horizontalHeader());
    const auto placeOf = [&](int column) {
        return static_cast<int>(std::ranges::find(shown, column) - shown.begin());
    };
    QModelIndexList selected;
    for (const QModelIndex& i : view_->selectionModel()->selectedIndexes()) {
        if (std::ranges::count(shown, i.column())) selected << i;
    }
    // The block starts at the top row, then the leftmost header place, among the selected cells
    // and the current cell.
    QModelIndex start = view_->currentIndex();
    if (start.isValid() && !std::ranges::count(shown, start.column())) start = QModelIndex();
    for (const QModelIndex& i : selected) {
        if (!start.isValid() || i.row() < start.row() ||
            (i.row() == start.row() && placeOf(i.column()) < placeOf(start.column()))) {
            start = i;
        }
    }
    if (!start.isValid()) return;
    const CellBlock block = FromTsv(QApplication::clipboard()->text());
    if (block.empty()) return;
    std::vector<CellValue> values;
    // Fill mode applies only to a single copied value with more than one cell selected; a single
    // value onto one cell is pasted as a block.
    const bool fill = block.size() == 1 && block[0].size() == 1 && selected.size() > 1;
    int pastEdge = 0;
    if (fill) {
        for (const QModelIndex& i : selected) {
            values.push_back({filter_.mapToSource(i).row(), i.column(), block[0][0]});
        }
    } else {
        for (std::size_t r = 0; r < block.size(); ++r) {
            const int row = start.row() + static_cast<int>(r);
            for (qsizetype c = 0; c < block[r].size(); ++c) {
                // Cells are laid out by view row and header place from the start. A place beyond
                // the shown columns maps to ColumnCount(), and any column from ColumnCount() on
                // counts as past the edge. A 2 by 3 block starting at the last of 6 shown places
                // puts 4 cells past it.
                const auto place = static_cast<std::size_t>(placeOf(start.column()) + c);
                const int column = place < shown.size() ? shown[place] : ColumnCount();
                if (row >= filter_.rowCount() || column >= ColumnCount()) {
                    ++pastEdge;
                    continue;
                }
                // View rows are mapped to model rows one by one, so the paste follows the rows as
                // currently sorted and filtered.
                const int sourceRow = filter_.mapToSource(filter_.index(row, 0)).row();
                values.push_back({sourceRow, column, block[r][c]});
            }
        }
    }
    QStringList lines;
    const QString notPasted = QStringLiteral("not pasted");
    // Numbers are brought within their limits, and non-numbers refused, before the model sees
    // them. The rest become one undoable step named with its cell count.
    const std::vector<CellValue> accepted = KeepNumbersToLimits(values, lines, notPasted);
    const auto refused = model_.SetValues(
        accepted, QStringLiteral("Paste %1 cells").arg(static_cast<int>(accepted.size())));
    ListRefusals(refused, lines, notPasted);
    if (pastEdge > 0) {
        lines << QStringLiteral(
                     "%1 of the copied block ran past the table's last row or "
                     "column; not pasted")
                     .arg(pastEdge == 1 ? QStringLiteral("1 cell")
                                        : QStringLiteral("%1 cells").arg(pastEdge));
    }
    WarnListing(QStringLiteral("Not every cell was pasted as copied:"), lines);
}

// Returns the values that can be set, number texts replaced by their kept numbers. Refused ones
// add "<cell>: "<text>" <reason>; <leftOut>" and clamped ones add "<cell>: <note>".
std::vector<CellValue> RosterWindow::KeepNumbersToLimits(std::vector<CellValue> values,
                                                         QStringList& lines,
                                                         const QString& leftOut) const {
    std::vector<CellValue> accepted;
    for (CellValue value : values) {
        QString note;
        if (const auto why = AsPastedNumber(value, note)) {
            lines << QStringLiteral("%1: \"%2\" %3; %4")
                         .arg(CellName(model_, value.row, value.column), value.text, *why, leftOut);
            continue;
        }
        if (!note.isEmpty())
            lines << CellName(model_, value.row, value.column) + QStringLiteral(": ") + note;
        accepted.push_back(value);
    }
    return accepted;
}

void RosterWindow::ListRefusals(const std::vector<Refusal>& refused, QStringList& lines,
                                const QString& leftOut) const {
    for (const Refusal& r : refused) {
        const UnitFile& unit = model_.Unit(r.row);
        // A row's read-only reason is given instead of the model's reason, since it tells why the
        // whole row refused.
        const QString why =
            !unit.readOnly.isEmpty() ? QStringLiteral("is read only: ") + unit.readOnly : r.reason;
        lines << QStringLiteral("%1: \"%2\" %3; %4")
                     .arg(CellName(model_, r.row, r.column), r.text, why, leftOut);
    }
}

void RosterWindow::WarnListing(const QString& heading, const QStringList& lines) {
    // Nothing is shown when every cell went in as copied.
    if (!lines.isEmpty()) ShowWarning(this, heading + u'\n' + Listed(lines));
}

}  // namespace roster
