/*
 * A popup frame that edits one column's filter, reports the result through the applied or cleared
 * signal, and then closes itself. The constructor builds tick boxes for a list column, or a line
 * of text for a number or text column, seeded from the current filter. Apply turns the ticks or
 * the text into a ColumnFilter. Only a number condition can fail, and then the popup stays open
 * with the parser's reason. Return or Enter calls Apply.
 */
#include "filtereditor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "rostermodel.h"

namespace roster {

namespace {

// The role of a tick box's value: an empty stored value is shown as "(empty)".
constexpr int kEntryRole = Qt::UserRole;

}  // namespace

ColumnFilterEditor::ColumnFilterEditor(const RosterModel& model, int column,
                                       const ColumnFilter* current, QWidget* parent)
    : QFrame(parent, Qt::Popup),
      model_(model),
      column_(column),
      kind_(FilterKindOf(model, column)) {
    setObjectName(QStringLiteral("columnFilter"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    const QString title = model.headerData(column, Qt::Horizontal).toString();
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel;
    layout->addWidget(heading);
    if (kind_ == FilterKind::List) {
        heading->setText(QStringLiteral("Show the rows whose %1 is one of:").arg(title));
        entries_ = new QListWidget;
        entries_->setObjectName(QStringLiteral("filterEntries"));
        for (const QString& choice : ListChoices(model, column)) {
            // An empty entry is labelled "(empty)", but the item keeps the real value under
            // kEntryRole. Apply reads that value, so the filter matches the empty text, not the
            // label.
            auto* item = new QListWidgetItem(choice.isEmpty() ? QStringLiteral("(empty)") : choice);
            item->setData(kEntryRole, choice);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // With no current filter, every box starts unticked.
            const bool ticked = current && current->Ticked().contains(choice);
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
            entries_->addItem(item);
        }
        entries_->setCurrentRow(0);
        entries_->setMaximumHeight(260);
        layout->addWidget(entries_);
        heading->setBuddy(entries_);
        setFocusProxy(entries_);
    } else {
        condition_ = new QLineEdit;
        condition_->setObjectName(QStringLiteral("filterCondition"));
        if (kind_ == FilterKind::Number) {
            heading->setText(QStringLiteral("Show the rows whose %1 is:").arg(title));
            condition_->setPlaceholderText(QStringLiteral(">= 7, < 100, = 5, 3..6"));
        } else {
            heading->setText(QStringLiteral("Show the rows whose %1 contains:").arg(title));
        }
        if (current) condition_->setText(current->Typed());
        // The earlier condition is selected so that typing replaces it.
        condition_->selectAll();
        condition_->setMinimumWidth(220);
        layout->addWidget(condition_);
        heading->setBuddy(condition_);
        setFocusProxy(condition_);
    }
    fault_ = new QLabel;
    fault_->setObjectName(QStringLiteral("filterFault"));
    fault_->setWordWrap(true);
    fault_->setStyleSheet(QStringLiteral("color: #b00020"));
    fault_->hide();
    layout->addWidget(fault_);
    // Only a condition box can lead to a fault, so only it hides the fault again on an edit.
    if (condition_) connect(condition_, &QLineEdit::textEdited, fault_, &QWidget::hide);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* clear = new QPushButton(QStringLiteral("&Clear"));
    // Neither button becomes the default; Return and Enter reach keyPressEvent instead.
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, [this] {
        emit cleared();
        close();
    });
    auto* apply = new QPushButton(QStringLiteral("&Filter"));
    apply->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, &ColumnFilterEditor::Apply);
    buttons->addWidget(clear);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
}

void ColumnFilterEditor::Apply() {
    if (entries_) {
        QStringList ticked;
        for (int i = 0; i < entries_->count(); ++i) {
            const QListWidgetItem* item = entries_->item(i);
            if (item->checkState() == Qt::Checked) ticked << item->data(kEntryRole).toString();
        }
        // No box ticked is taken as no filter, and the column's filter is cleared.
        if (ticked.isEmpty()) {
            emit cleared();
        } else {
            emit applied(ColumnFilter::Entries(column_, ticked));
        }
        close();
        return;
    }
    const QString typed = condition_->text();
    // A condition of only spaces clears the filter too; any other text is kept untrimmed.
    if (typed.trimmed().isEmpty()) {
        emit cleared();
        close();
        return;
    }
    // A text filter takes the text as typed, with no parsing, so it cannot fail.
    if (kind_ == FilterKind::Text) {
        emit applied(ColumnFilter::Text(column_, typed));
        close();
        return;
    }
    QString why;
    const std::optional<NumberCondition> condition = ParseNumberCondition(typed, why);
    if (!condition) {
        fault_->setText(why);
        fault_->show();
        // adjustSize grows the popup to fit the fault line just shown.
        adjustSize();
        condition_->setFocus();
        return;
    }
    // The typed text goes with the parsed condition, so the next editor can show it again through
    // Typed().
    emit applied(ColumnFilter::Number(column_, typed, *condition));
    close();
}

void ColumnFilterEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Apply();
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace roster
