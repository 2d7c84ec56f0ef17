// The roster's questions and messages, and starting the unit editor: each goes through one
// replaceable function, so that tests answer the question, read the messages and see the editor
// being started instead of blocking on a modal box or opening a window.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace roster {

enum class UnsavedChoice { Save, Discard, Cancel };

// Asks whether to save the unsaved edits before the roster closes or reads the folder again.
UnsavedChoice AskAboutUnsavedEdits(QWidget* parent);
// A warning box with an OK button, captioned with the program's name.
void ShowWarning(QWidget* parent, const QString& message);
// Starts the unit editor on the file, detached from the roster.
void StartUnitEditor(const QString& path);

using AskFunction = std::function<UnsavedChoice(QWidget* parent)>;
using WarningFunction = std::function<void(QWidget* parent, const QString& message)>;
using StartEditorFunction = std::function<void(const QString& path)>;
// Replacements, for tests. An empty function restores the real one.
void SetAskFunction(AskFunction f);
void SetWarningFunction(WarningFunction f);
void SetStartEditorFunction(StartEditorFunction f);

// The unit editor program: the one beside the roster's own program (installed, or in the build
// tree), else the name to find on the PATH.
QString UnitEditorProgram();

}  // namespace roster
