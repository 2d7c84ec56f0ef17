// The roster window: every army file of a folder in one table, edited in place under the
// editor window's rules, sorted, filtered, copied and pasted as tab-separated text, undone and
// redone, and saved as one all-or-nothing transaction off the window's thread.
//
// It keeps to a spreadsheet user's habits: an open cell is committed before anything that reads
// or replaces the edits (save, quit, another folder, revert, sort, filter, the unit editor);
// Return moves down; rows hold still until the user sorts or filters again; a question comes
// before unsaved edits are lost, and the unsaved edits are kept in a recovery file so that not
// even a crash loses them.
#pragma once

#include <QMainWindow>
#include <QTableView>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "folderloader.h"
#include "folderwatch.h"
#include "platform.h"
#include "rosterfilter.h"
#include "rostermodel.h"
#include "saving.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;

namespace roster {

class BalanceChart;
class SummaryPanel;
class ColumnHeader;
class FrozenColumns;
class ReviewDialog;
struct SelectedCell;

// The table, with a spreadsheet's keys: Return and Shift+Return move down and up (committing
// an open cell), Ctrl+Return asks to open the row in the unit editor, Ctrl+Shift+arrows extend
// the selection to the table's edge, Delete and Backspace say that they clear nothing.
class RosterView : public QTableView {
    Q_OBJECT

  public:
    using QTableView::QTableView;
    // Stores the open cell editor's value, if a cell is being edited, and closes the editor.
    void CommitEdit();
    // Moves the current cell by rows, keeping its column.
    void MoveCurrent(int rows);

  signals:
    void openRequested(const QModelIndex& index);
    void said(const QString& message);
    void editRefused(const QModelIndex& index);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

  private:
    bool ExtendToEdge(QKeyEvent* event);
};

class RosterWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit RosterWindow(const QString& folder, QWidget* parent = nullptr);
    ~RosterWindow() override;

    // Reads the folder into the table (after asking about unsaved edits); false when the user
    // cancelled or the folder cannot be listed.
    bool OpenFolder(const QString& folder);
    // Saves every changed file in one transaction, after the user settled any conflict; false
    // when not everything was saved. Returns once the save is over; the window goes on painting
    // and taking keys meanwhile.
    bool Save();
    // Reads the folder again, dropping the unsaved edits, once the user agreed.
    void Revert();
    // Takes back the unsaved edits of the selected rows, as one undoable step.
    void RevertSelectedRows();
    void CopyCells();
    // Copies the selected cells with the titles of their columns as a first row.
    void CopyCellsWithHeaders();
    // File > Export View...: writes what the table shows as CSV; why it could not, or nothing.
    QString ExportView(const QString& path);
    void PasteCells();
    void OpenInUnitEditor();
    // Reads again every file another program changed that holds no unsaved edits, and adds new
    // files.
    void ReadChangedFiles();
    // Sorts and filters the rows again, after edits left them out of order.
    void Reapply();
    // View > Clear All Filters: the filter box's and every column's.
    void ClearAllFilters();
    // View > Add Column...: asks for a computed column and adds it after the others.
    void AddColumn();
    // Adds a computed column and keeps it with the folder; the parser's message, and nothing
    // added, when the expression is no formula.
    QString AddComputedColumn(const ComputedColumn& column);
    // View > Remove Column: removes the current cell's computed column.
    void RemoveColumn();
    // File > Review Changes...: shows the list of the unsaved edits (one dialog, kept open
    // beside the table).
    void ReviewChanges();
    ReviewDialog* Review() const { return review_; }
    // File > Compare With Folder...: reads a base folder (never written) and marks how the
    // folder's files differ from it, with a Base column and the base's removed files as greyed
    // read-only rows; false when the folder cannot be read. View > Changed Only then keeps only
    // the rows that differ. File > Stop Comparing ends it.
    bool CompareWith(const QString& baseFolder);
    void StopComparing();
    // Edit > Fill Down, Fill Right, Set Value..., Scale by... and Find/Replace...: edits over the
    // selection (see bulkedits.h), each one undoable step, set as a paste sets its cells.
    void FillDown();
    void FillRight();
    void SetValue();
    void ScaleBy();
    void FindReplace();

    RosterModel& Model() { return model_; }
    RosterFilter& Filter() { return filter_; }
    RosterView* View() const { return view_; }
    QLineEdit* FilterBox() const { return filterBox_; }
    BalanceChart* Chart() const { return chart_; }
    SummaryPanel* Summary() const { return summary_; }
    FrozenColumns* Frozen() const { return frozen_; }
    QLabel* EmptyFolderLine() const { return emptyLine_; }
    QLabel* BaseLine() const { return baseLine_; }
    QProgressBar* ReadProgress() const { return progress_; }
    QPushButton* ReapplyButton() const { return reapply_; }
    ColumnHeader* Header() const { return header_; }
    // "38 of 200 units" while a filter hides rows.
    QLabel* ShownCount() const { return shownCount_; }
    bool Reading() const { return loader_.Busy(); }
    bool Saving() const { return saving_ != nullptr; }
    const QString& Folder() const { return folder_; }
    // Writes the recovery file now rather than after the pause that follows an edit.
    void KeepRecovery();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CopySelection(bool headers);
    void CreateWidgets();
    void CreateActions();
    void UpdateTitle();
    void UpdateShownCount();
    void ReadingFinished();
    // Fits the columns' widths to their texts in the first rows, up to a width.
    void FitColumns();
    // Reads again the rows whose file status is no longer the one read (`now`, one per row),
    // unless they hold unsaved edits (which are kept, and the status bar says so).
    void ReadChangedRows(const std::vector<FileStamp>& now);
    // The army files of the folder that no row shows; none when it cannot be listed.
    std::vector<std::string> UnknownFiles() const;
    // Follows the rows whose files another program renamed within the folder (the same file
    // under a new name, one of `unknown`, which it then leaves), so that no row is left
    // showing a file that is gone; `now` then holds the new names' status.
    void FollowRenames(std::vector<FileStamp>& now, std::vector<std::string>& unknown);
    void AddNewFiles(const std::vector<std::string>& paths);
    bool SettleUnsavedEdits();
    // Saves the edits of the rows (all when empty), settling conflicts with the user.
    bool SaveRows(const std::vector<int>& rows);
    // Runs one save off the window's thread, showing its progress.
    SaveResult RunSaveInBackground(const SaveJob& job);
    void ShowSaveProgress(const SaveProgress& progress, int total);
    void SelectSourceRow(int row);
    // Selects these rows of the model (those the filter keeps), the first one current.
    void SelectSourceRows(const std::vector<int>& rows);
    // Shows the computed columns the folder keeps instead of the ones shown.
    void ShowFolderColumns();
    // Keeps the computed columns shown with the folder, saying so where it cannot.
    void KeepFolderColumns();
    void ChooseFolder();
    void ChooseBaseFolder();
    // Says in the status bar what the folder is compared with and how many files differ.
    void UpdateBaseLine();
    void Say(const QString& message);
    void MarkStale();
    void OfferRecovery();
    void DiscardRecovery();
    std::vector<int> SelectedSourceRows() const;
    // The edits over a selection (bulkcommands.cpp), added to the menu but Find/Replace..., which
    // is returned to stand beside Find.
    QAction* CreateBulkActions(QMenu* edit);
    std::vector<SelectedCell> SelectedCells() const;
    // Whether the command may edit the cells now: not while a save runs (the status bar says
    // so); the open cell is stored first.
    bool CanEditCells(const QString& command);
    // Sets the values as a paste does, as one undoable step named after the command, and says
    // how many cells changed (and `more`), listing in one message those set otherwise than
    // given or left as they were.
    void SetCellValues(std::vector<CellValue> values, const QString& command,
                       const QString& leftOut, const QString& more = {});
    // How a paste reads numbers: each kept to its field's limits, or left out for not being one,
    // with a line for each such cell in `lines` (a cell left out ends with `leftOut`).
    std::vector<CellValue> KeepNumbersToLimits(std::vector<CellValue> values, QStringList& lines,
                                               const QString& leftOut) const;
    // A line for each cell that refused its value.
    void ListRefusals(const std::vector<Refusal>& refused, QStringList& lines,
                      const QString& leftOut) const;
    void WarnListing(const QString& heading, const QStringList& lines);
    QModelIndex CurrentSourceIndex() const;

    RosterModel model_;
    RosterFilter filter_{&model_};
    FolderLoader loader_{&model_};
    FolderWatch watch_;
    QString folder_;
    RosterView* view_ = nullptr;
    QLineEdit* filterBox_ = nullptr;
    QLabel* emptyLine_ = nullptr;
    QLabel* baseLine_ = nullptr;
    ReviewDialog* review_ = nullptr;
    QAction* changedOnly_ = nullptr;
    QAction* stopComparing_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* reapply_ = nullptr;
    QLabel* shownCount_ = nullptr;
    ColumnHeader* header_ = nullptr;
    QPushButton* cancelSave_ = nullptr;
    BalanceChart* chart_ = nullptr;
    SummaryPanel* summary_ = nullptr;
    FrozenColumns* frozen_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QAction* showChart_ = nullptr;
    QAction* removeColumn_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* undoWaits_ = nullptr;  // the keys of undo and redo while a save runs
    QTimer rescan_;
    QTimer showProgress_;
    QTimer keepRecovery_;
    QTimer countBase_;  // the base line's counts, once for all the changes of one step
    SaveProgress* saving_ = nullptr;
    // What was said during the save, shown after its progress, which would hide it at the next
    // tick; and whether the window was asked to close meanwhile, which it does once it is over.
    QString saveNote_;
    QString columnsNote_;  // what to say of the folder's computed columns once it is read
    bool closeAfterSave_ = false;
    // The unit editors started, by file: a handle of each one's process, which says whether it
    // still runs, whatever process has its id since.
    std::map<std::string, army::platform::ProcessHandle> editors_;
    bool columnsFitted_ = false;
    bool recoveryPending_ = false;  // the folder's recovery file is not yet offered
};

}  // namespace roster
