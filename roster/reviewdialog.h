// File > Review Changes...: every file with unsaved edits and each of its changed fields, one
// line each ("Strength: 4 -> 7" under the file's name), following every edit, undo and save.
// Revert Row takes back a file's edits and Revert Cell one field's edit, each as one undoable
// step of the model's stack (Ctrl+Z works here too). The dialog also sets how many files a save
// may write before it asks first (changelist.h), and its list is the one that question shows.
#pragma once

#include <QDialog>
#include <QList>
#include <QTimer>

#include <vector>

#include "changelist.h"

class QAction;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace roster {

class RosterModel;

// Fills the tree with the changes: an item per file, its fields' lines under it, all expanded.
void ShowChanges(QTreeWidget* tree, const std::vector<FileChanges>& files);
// The question before a save, the tree of its changes under it: true for Save.
bool AskSaveDialog(QWidget* parent, const QString& question, const std::vector<FileChanges>& files);

class ReviewDialog : public QDialog {
    Q_OBJECT

  public:
    // `keys` are the window's actions whose shortcuts work here too (undo and redo).
    ReviewDialog(RosterModel& model, const QList<QAction*>& keys, QWidget* parent);

    QTreeWidget* List() const { return list_; }
    // Takes back the edits of the selected line's file, or of its field.
    void RevertRow();
    void RevertCell();
    // Lists the edits as they are now, keeping the selection where it was.
    void Refresh();

  signals:
    // A line was double-clicked: the table goes to its cell.
    void cellChosen(int row, int column);

  private:
    void UpdateButtons();
    // The selected line's row and column (-1 for a file's line); false when none is selected.
    bool Selected(int& row, int& column) const;
    // Says why a revert waits, while a save runs.
    bool WaitsForSave();

    RosterModel& model_;
    QTreeWidget* list_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* revertRow_ = nullptr;
    QPushButton* revertCell_ = nullptr;
    QSpinBox* askAbove_ = nullptr;
    QTimer refresh_;
};

}  // namespace roster
