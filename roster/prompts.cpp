/*
 * Each prompt first checks its replacement slot; when a function is set there, the call and its
 * result go through it, and only an empty slot builds the real modal box, dialog or process. The
 * Set functions fill the slots, and an empty std::function tests false, so setting one falls back
 * to the real behaviour. The conflict dialog is built here, while the save question's dialog comes
 * from AskSaveDialog.
 */
#include "prompts.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "reviewdialog.h"

namespace roster {

namespace {

// One slot per function type, created empty on first use and kept for the program's life; the five
// aliases are distinct std::function types, so each prompt has a slot of its own.
template <typename F>
F& Replacement() {
    static F f;
    return f;
}

// The conflict dialog: one line per file, each with its two choices, none taken at first, so
// that no file is overwritten or dropped by a default; Save is enabled once each file has one.
std::optional<std::vector<bool>> AskConflictDialog(QWidget* parent, const QStringList& files) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("conflictDialog"));
    dialog.setWindowTitle(QCoreApplication::applicationName());
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QStringLiteral("Another program changed these files since the roster read them.\n"
                       "For each, keep your edits (your edited cells are saved over the file as "
                       "it is now, its other fields as the other program left them) or take "
                       "the file as it is now (and drop your edits of it).")));
    auto* list = new QWidget;
    auto* grid = new QGridLayout(list);
    std::vector<QButtonGroup*> groups;
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    save->setEnabled(false);
    auto allChosen = [&groups] {
        return std::all_of(groups.begin(), groups.end(),
                           [](QButtonGroup* g) { return g->checkedId() >= 0; });
    };
    for (int i = 0; i < files.size(); ++i) {
        grid->addWidget(new QLabel(files[i]), i, 0);
        auto* group = new QButtonGroup(&dialog);
        auto* mine = new QRadioButton(QStringLiteral("Keep mine"));
        auto* theirs = new QRadioButton(QStringLiteral("Take theirs"));
        mine->setObjectName(QStringLiteral("keepMine%1").arg(i));
        theirs->setObjectName(QStringLiteral("takeTheirs%1").arg(i));
        // These ids become the answer below: checkedId() is 1 for Keep mine, 0 for Take theirs,
        // and -1 while neither is checked, which allChosen counts as undecided.
        group->addButton(mine, 1);
        group->addButton(theirs, 0);
        grid->addWidget(mine, i, 1);
        grid->addWidget(theirs, i, 2);
        // Every click checks all groups again, so Save turns on only once the last undecided file
        // gets a choice; the lambda refers to `groups`, which lives until this function returns.
        QObject::connect(group, &QButtonGroup::idClicked, save,
                         [save, allChosen] { save->setEnabled(allChosen()); });
        groups.push_back(group);
    }
    auto* scroll = new QScrollArea;
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Anything but an accepted dialog with every file decided gives nothing, which callers read as
    // a cancelled save.
    if (dialog.exec() != QDialog::Accepted || !allChosen()) return std::nullopt;
    std::vector<bool> keepMine;
    // One entry per file, in the order of `files`, true where Keep mine is checked.
    for (QButtonGroup* g : groups)
        keepMine.push_back(g->checkedId() == 1);
    return keepMine;
}

}  // namespace

Answer Ask(QWidget* parent, const QString& question, const QString& yes, const QString& no,
           bool cancel) {
    // The replacement is given only the parent and the question, not the button texts or the
    // cancel flag.
    if (Replacement<AskFunction>()) return Replacement<AskFunction>()(parent, question);
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), question,
                    QMessageBox::NoButton, parent);
    QPushButton* yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton* noButton = box.addButton(no, QMessageBox::DestructiveRole);
    QPushButton* cancelButton = cancel ? box.addButton(QMessageBox::Cancel) : nullptr;
    box.setDefaultButton(yesButton);
    // Escape answers Cancel when the box has a Cancel button, and No when it has none.
    box.setEscapeButton(cancel ? static_cast<QAbstractButton*>(cancelButton) : noButton);
    box.exec();
    if (box.clickedButton() == yesButton) return Answer::Yes;
    // Every other outcome gives Cancel.
    return box.clickedButton() == noButton ? Answer::No : Answer::Cancel;
}

void ShowWarning(QWidget* parent, const QString& message) {
    if (Replacement<WarningFunction>()) return Replacement<WarningFunction>()(parent, message);
    QMessageBox::warning(parent, QCoreApplication::applicationName(), message);
}

std::optional<std::vector<bool>> ResolveConflicts(QWidget* parent, const QStringList& files) {
    if (Replacement<ResolveFunction>()) return Replacement<ResolveFunction>()(parent, files);
    return AskConflictDialog(parent, files);
}

bool ConfirmSave(QWidget* parent, const QString& question, const std::vector<FileChanges>& files) {
    if (Replacement<ConfirmSaveFunction>())
        return Replacement<ConfirmSaveFunction>()(parent, question, files);
    return AskSaveDialog(parent, question, files);
}

std::optional<qint64> StartUnitEditor(const QString& path) {
    if (Replacement<StartEditorFunction>()) return Replacement<StartEditorFunction>()(path);
    qint64 pid = 0;
    // An empty working directory starts the editor in the roster's current one; pid is filled only
    // when the start succeeds.
    if (!QProcess::startDetached(UnitEditorProgram(), {path}, QString(), &pid)) return std::nullopt;
    return pid;
}

void SetAskFunction(AskFunction f) {
    Replacement<AskFunction>() = std::move(f);
}

void SetWarningFunction(WarningFunction f) {
    Replacement<WarningFunction>() = std::move(f);
}

void SetResolveFunction(ResolveFunction f) {
    Replacement<ResolveFunction>() = std::move(f);
}

void SetConfirmSaveFunction(ConfirmSaveFunction f) {
    Replacement<ConfirmSaveFunction>() = std::move(f);
}

void SetStartEditorFunction(StartEditorFunction f) {
    Replacement<StartEditorFunction>() = std::move(f);
}

QString UnitEditorProgram() {
    const QString name = QStringLiteral("quorvel-unit-editor");
    const QString dir = QCoreApplication::applicationDirPath();
    // Beside the program first, then one folder up: for a program in /opt/r/bin, that is
    // /opt/r/bin and then /opt/r; canonicalFilePath resolves the ".." and any links.
    for (const QString& candidate : {dir + u'/' + name, dir + QStringLiteral("/../") + name}) {
        if (QFileInfo(candidate).isExecutable()) return QFileInfo(candidate).canonicalFilePath();
    }
    // The bare name is left for startDetached to look up on the PATH.
    return name;
}

}  // namespace roster
