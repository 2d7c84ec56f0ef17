// The unsaved edits as lines, the way quorvel-arm import --dry-run tells what a file would
// change: the file's name, then one line per changed field, "Strength: 4 -> 7", each value as
// the table shows it. File > Review Changes... lists them, and so does the question a save of
// many files asks first.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace roster {

class RosterModel;
struct SaveJob;

// One changed field of a file, and the line that says so.
struct FieldLine {
    int column;
    QString text;
};

// A file with unsaved edits: its row, its name and its changed fields in the table's order.
struct FileChanges {
    int row;
    QString fileName;
    std::vector<FieldLine> fields;
};

// The line of a changed field: "Strength: 4 -> 7".
QString ChangeLine(const QString& field, const QString& before, const QString& after);
// The files with unsaved edits among the rows (every row when empty), by file name as the table
// sorts them at first.
std::vector<FileChanges> UnsavedChanges(const RosterModel& model,
                                        const std::vector<int>& rows = {});
// The changes as text: each file's name, then its fields' lines, indented by two spaces.
QStringList ChangeLines(const std::vector<FileChanges>& files);

// How many files a save writes before it asks first: the user's own setting (QSettings), 20
// unless set. A number for every folder: it is about how the user works, not about the mod.
int AskBeforeSavingMoreThan();
void SetAskBeforeSavingMoreThan(int files);
inline constexpr int kAskBeforeSavingMoreThan = 20;

// Asks, with the list of its changes, before a save that writes more files than the setting
// says; true when the save may go on.
bool MaySave(QWidget* parent, const RosterModel& model, const SaveJob& job);

}  // namespace roster
