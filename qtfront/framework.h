// What the window toolkit does around the program's handlers: catching a failure at the
// boundary of the handler that raised it and showing it in the error box, the beep, and showing
// a file dialog. Each of the three goes through one replaceable function, so that tests can see
// the messages, the beeps and drive the dialogs instead of blocking on a modal window.
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace framework {

// The message as the error box shows it: a full stop is added when the message is not empty
// and its last character's code is above that of '.'.
QString WithFullStop(const QString& message);

// Shows the message (with the full-stop rule applied) in a modal error box captioned with the
// application's title, with the error icon and an OK button.
void ShowError(QWidget* parent, const QString& message);
// The default beep of the system.
void Beep();
// Shows a file dialog modally; the chosen path, or nothing when the user cancelled.
std::optional<QString> ExecFileDialog(QFileDialog& dialog);

// Replacements for the three, for tests. An empty function restores the real one.
using ErrorBoxFunction = std::function<void(QWidget* parent, const QString& shownMessage)>;
using BeepFunction = std::function<void()>;
using FileDialogFunction = std::function<std::optional<QString>(QFileDialog& dialog)>;
void SetErrorBoxFunction(ErrorBoxFunction f);
void SetBeepFunction(BeepFunction f);
void SetFileDialogFunction(FileDialogFunction f);

// Runs one event handler. A failure it raises ends the handler and is shown in the error box;
// it never travels on into Qt's signal machinery or event loop. Returns whether it completed.
template <typename Handler>
bool Guard(QWidget* window, Handler&& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        ShowError(window, QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace framework
