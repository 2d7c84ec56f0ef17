// The roster window: every army file of a folder in one table, edited in place under the
// editor window's rules, sorted, filtered, copied and pasted as tab-separated text, undone and
// redone, and saved as one all-or-nothing transaction.
#pragma once

#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QTableView>
#include <QTimer>

#include "folderloader.h"
#include "rosterfilter.h"
#include "rostermodel.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QSplitter;

namespace roster {

class BalanceChart;

// The table: Return on a row (while no cell is being edited) asks to open it in the editor.
class RosterView : public QTableView {
    Q_OBJECT

  public:
    using QTableView::QTableView;

  signals:
    void openRequested(const QModelIndex& index);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class RosterWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit RosterWindow(const QString& folder, QWidget* parent = nullptr);

    // Reads the folder into the table (after asking about unsaved edits); false when the user
    // cancelled or the folder cannot be listed.
    bool OpenFolder(const QString& folder);
    // Saves every changed file in one transaction; false when nothing was saved.
    bool Save();
    // Reads the folder again, dropping the unsaved edits.
    void Revert();
    void CopyCells();
    void PasteCells();
    void OpenInUnitEditor();
    // Reads again every file another program changed that holds no unsaved edits, and adds new
    // files.
    void ReadChangedFiles();

    RosterModel& Model() { return model_; }
    RosterFilter& Filter() { return filter_; }
    RosterView* View() const { return view_; }
    QLineEdit* FilterBox() const { return filterBox_; }
    BalanceChart* Chart() const { return chart_; }
    QLabel* EmptyFolderLine() const { return emptyLine_; }
    QProgressBar* ReadProgress() const { return progress_; }
    bool Reading() const { return loader_.Busy(); }
    const QString& Folder() const { return folder_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void CreateWidgets();
    void CreateActions();
    void UpdateTitle();
    void ReadingFinished();
    // Fits the columns' widths to their texts in the first rows, up to a width.
    void FitColumns();
    // Reads again the rows another program changed, unless they hold unsaved edits (which are
    // kept, and the status bar says so).
    void ReadChangedRows();
    void AddNewFiles();
    bool SettleUnsavedEdits();
    void SelectSourceRow(int row);
    void ChooseFolder();
    QModelIndex CurrentSourceIndex() const;

    RosterModel model_;
    RosterFilter filter_{&model_};
    FolderLoader loader_{&model_};
    QString folder_;
    RosterView* view_ = nullptr;
    QLineEdit* filterBox_ = nullptr;
    QLabel* emptyLine_ = nullptr;
    QProgressBar* progress_ = nullptr;
    BalanceChart* chart_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QAction* showChart_ = nullptr;
    QFileSystemWatcher watcher_;
    QTimer rescan_;
    QTimer showProgress_;
    bool columnsFitted_ = false;
};

}  // namespace roster
