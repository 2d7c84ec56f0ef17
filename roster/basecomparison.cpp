// The roster window's comparison with a base folder: File > Compare With Folder..., File > Stop
// Comparing, View > Changed Only and the status bar's line of counts (see rosterwindow.h).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <map>

#include "basefolder.h"
#include "prompts.h"
#include "rosterwindow.h"

namespace roster {

// Opens the folder dialog at the current base's folder while a comparison runs, and at folder_
// otherwise.
void RosterWindow::ChooseBaseFolder() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Compare With Folder"),
                                          model_.Base() ? model_.Base()->Folder() : folder_);
    // An empty result means the dialog was cancelled, so nothing changes.
    if (!folder.isEmpty()) CompareWith(folder);
}

bool RosterWindow::CompareWith(const QString& baseFolder) {
    // An open cell editor is committed first, so its text is in the row before the rows are
    // compared with the base.
    view_->CommitEdit();
    // The absolute path is what the warning, the status message and the tooltip name, whatever
    // form the caller gave.
    const QString absolute = QDir(baseFolder).absolutePath();
    BaseFolder base;
    // Each path out of the read must restore the cursor, or the wait cursor stays set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        base = BaseFolder::Read(absolute);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        ShowWarning(this, QStringLiteral("%1: %2.").arg(absolute, QString::fromUtf8(e.what())));
        // The model is untouched on failure, so any comparison already running stays as it was.
        return false;
    }
    QApplication::restoreOverrideCursor();
    // The count is taken before `base` is moved into the model.
    const int files = base.FileCount();
    model_.CompareWith(std::move(base));
    changedOnly_->setEnabled(true);
    stopComparing_->setEnabled(true);
    // With Changed Only on, the filter is reapplied so the shown rows follow the new base's
    // states.
    if (filter_.ChangedOnly()) Reapply();
    view_->resizeColumnToContents(model_.BaseColumn());
    UpdateBaseLine();
    Say(QStringLiteral("Comparing with %1: %2")
            .arg(absolute, files == 1 ? QStringLiteral("1 army file")
                                      : QStringLiteral("%1 army files").arg(files)));
    return true;
}

void RosterWindow::StopComparing() {
    // Does nothing when no comparison is running.
    if (!model_.Base()) return;
    view_->CommitEdit();
    // Changed Only is unchecked and disabled, since without a base there are no states to filter
    // by.
    changedOnly_->setChecked(false);
    changedOnly_->setEnabled(false);
    stopComparing_->setEnabled(false);
    model_.StopComparing();
    UpdateBaseLine();
}

void RosterWindow::UpdateBaseLine() {
    // countBase_ is stopped first, since this call recounts now.
    countBase_.stop();
    const BaseFolder* base = model_.Base();
    baseLine_->setVisible(base != nullptr);
    if (!base) return;
    // Counts every model row by its state, Same included; missing keys start at zero.
    std::map<BaseState, int> counts;
    for (int row = 0; row < model_.rowCount(); ++row)
        ++counts[model_.BaseStateOf(row)];
    QStringList told;
    // The states are always listed in this order and only when nonzero, so 2 changed and 1 added
    // rows read "2 changed, 1 added"; Same is never listed.
    for (const BaseState state :
         {BaseState::Changed, BaseState::Added, BaseState::Removed, BaseState::Unreadable}) {
        if (counts[state] > 0)
            told << QStringLiteral("%1 %2").arg(counts[state]).arg(BaseStateText(state));
    }
    // The line shows only the folder's last name; the tooltip gives the full path.
    baseLine_->setText(
        QStringLiteral("Compared with %1: %2")
            .arg(QDir(base->Folder()).dirName(), told.isEmpty() ? QStringLiteral("no difference")
                                                                : told.join(QStringLiteral(", "))));
    baseLine_->setToolTip(QStringLiteral("Compared with %1 (read when the comparison began); "
                                         "File > Stop Comparing ends it")
                              .arg(base->Folder()));
}

}  // namespace roster
