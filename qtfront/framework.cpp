/*
 * Each of the three toolkit actions calls its replaceable hook when one is set and falls back to
 * the real Qt behaviour otherwise. The hooks live in function-local statics, so a setter may run
 * at any time, and setting an empty function brings back the default.
 */
#include "framework.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace framework {

namespace {

ErrorBoxFunction& ErrorBox() {
    static ErrorBoxFunction f;
    return f;
}

BeepFunction& BeepHook() {
    static BeepFunction f;
    return f;
}

FileDialogFunction& FileDialogHook() {
    static FileDialogFunction f;
    return f;
}

}  // namespace

QString WithFullStop(const QString& message) {
    // For example "Failed" ends in 'd', above '.', and becomes "Failed.", while "Done." or
    // "Error!" ('!' is below '.') stay as they are.
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
    return message;
}

void ShowError(QWidget* parent, const QString& message) {
    const QString shown = WithFullStop(message);
    if (ErrorBox()) {
        ErrorBox()(parent, shown);
        return;
    }
    // Plain text: a message quotes what the user pasted or a file's name, never markup.
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), shown,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void Beep() {
    if (BeepHook()) {
        BeepHook()();
        return;
    }
    QApplication::beep();
}

std::optional<QString> ExecFileDialog(QFileDialog& dialog) {
    // A hook takes over the whole dialog: the remembered path is neither read nor updated.
    if (FileDialogHook()) return FileDialogHook()(dialog);
    // Each dialog opens with the path last chosen in it, and nothing the first time.
    const char* const kLastPath = "lastChosenPath";
    const QString last = dialog.property(kLastPath).toString();
    if (!last.isEmpty()) dialog.selectFile(last);
    // An accepted dialog that selected no file counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString chosen = dialog.selectedFiles().constFirst();
    // The path is kept as a property of this dialog object, so it lasts only as long as the dialog
    // does.
    dialog.setProperty(kLastPath, chosen);
    return chosen;
}

void SetErrorBoxFunction(ErrorBoxFunction f) {
    ErrorBox() = std::move(f);
}
void SetBeepFunction(BeepFunction f) {
    BeepHook() = std::move(f);
}
void SetFileDialogFunction(FileDialogFunction f) {
    FileDialogHook() = std::move(f);
}

}  // namespace framework
