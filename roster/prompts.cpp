#include "prompts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

namespace roster {

namespace {

AskFunction& AskReplacement() {
    static AskFunction f;
    return f;
}

WarningFunction& WarningReplacement() {
    static WarningFunction f;
    return f;
}

StartEditorFunction& StartReplacement() {
    static StartEditorFunction f;
    return f;
}

}  // namespace

UnsavedChoice AskAboutUnsavedEdits(QWidget* parent) {
    if (AskReplacement()) return AskReplacement()(parent);
    const auto answer = QMessageBox::question(
        parent, QCoreApplication::applicationName(),
        QStringLiteral("The roster has unsaved edits. Save them?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) return UnsavedChoice::Save;
    return answer == QMessageBox::Discard ? UnsavedChoice::Discard : UnsavedChoice::Cancel;
}

void ShowWarning(QWidget* parent, const QString& message) {
    if (WarningReplacement()) return WarningReplacement()(parent, message);
    QMessageBox::warning(parent, QCoreApplication::applicationName(), message);
}

void StartUnitEditor(const QString& path) {
    if (StartReplacement()) return StartReplacement()(path);
    QProcess::startDetached(UnitEditorProgram(), {path});
}

void SetAskFunction(AskFunction f) {
    AskReplacement() = std::move(f);
}

void SetWarningFunction(WarningFunction f) {
    WarningReplacement() = std::move(f);
}

void SetStartEditorFunction(StartEditorFunction f) {
    StartReplacement() = std::move(f);
}

QString UnitEditorProgram() {
    const QString name = QStringLiteral("quorvel-unit-editor");
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + u'/' + name, dir + QStringLiteral("/../") + name}) {
        if (QFileInfo(candidate).isExecutable()) return QFileInfo(candidate).canonicalFilePath();
    }
    return name;
}

}  // namespace roster
