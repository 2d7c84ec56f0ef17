// The roster's questions and messages, and starting the unit editor: each goes through one
// replaceable function, so that tests answer the question, read the messages and see the editor
// being started instead of blocking on a modal box or opening a window.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "changelist.h"

class QWidget;

namespace roster {

// A question's answers: the first button, the second, or Cancel (Escape, closing the box).
enum class Answer { Yes, No, Cancel };

// Asks a question with two named answers, and Cancel unless `cancel` is false.
Answer Ask(QWidget* parent, const QString& question, const QString& yes, const QString& no,
           bool cancel = true);
// A warning box with an OK button, captioned with the program's name.
void ShowWarning(QWidget* parent, const QString& message);
// Asks, for each file another program changed under unsaved edits, whether to keep the roster's
// edits (its edited cells saved over the file as it is now) or take the file as it is now
// (dropping the row's edits). One entry per file, true for "Keep mine"; nothing when the user
// cancelled the save.
std::optional<std::vector<bool>> ResolveConflicts(QWidget* parent, const QStringList& files);
// Asks whether to save, the files' changes listed under the question: true for Save, false for
// Cancel.
bool ConfirmSave(QWidget* parent, const QString& question, const std::vector<FileChanges>& files);
// Starts the unit editor on the file, detached from the roster: its process id, or nothing when
// it could not be started.
std::optional<qint64> StartUnitEditor(const QString& path);

using AskFunction = std::function<Answer(QWidget* parent, const QString& question)>;
using WarningFunction = std::function<void(QWidget* parent, const QString& message)>;
using ResolveFunction =
    std::function<std::optional<std::vector<bool>>(QWidget* parent, const QStringList& files)>;
using ConfirmSaveFunction = std::function<bool(QWidget* parent, const QString& question,
                                               const std::vector<FileChanges>& files)>;
using StartEditorFunction = std::function<std::optional<qint64>(const QString& path)>;
// Replacements, for tests. An empty function restores the real one.
void SetAskFunction(AskFunction f);
void SetWarningFunction(WarningFunction f);
void SetResolveFunction(ResolveFunction f);
void SetConfirmSaveFunction(ConfirmSaveFunction f);
void SetStartEditorFunction(StartEditorFunction f);

// The unit editor program: the one beside the roster's own program (installed, or in the build
// tree), else the name to find on the PATH.
QString UnitEditorProgram();

}  // namespace roster
