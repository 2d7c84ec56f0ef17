/*
 * Builds the three dialogs that Set Value, Scale by and Find/Replace ask with. Each lays out a
 * form above an OK/Cancel box whose OK button is renamed after the command; the caller runs exec()
 * and reads the dialog's getters only once it returns Accepted. Set Value offers an editable list
 * of entries, Find/Replace a pair of texts and a case box. ScaleDialog overrides accept() to parse
 * the amount first, so a malformed amount shows a red fault line and keeps the dialog open.
 */
#include "bulkdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace roster {

namespace {

// The label starts hidden; ScaleDialog shows it when an amount cannot be read.
QLabel* FaultLine(const QString& name) {
    auto* fault = new QLabel;
    fault->setObjectName(name);
    fault->setWordWrap(true);
    fault->setStyleSheet(QStringLiteral("color: #b00020"));
    fault->hide();
    return fault;
}

// OK and Cancel (OK under its own text), wired to the dialog.
QDialogButtonBox* Buttons(QDialog* dialog, const QString& ok) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(ok);
    // accept is virtual, so ScaleDialog's override runs when its OK is pressed.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

SetValueDialog::SetValueDialog(const QStringList& entries, QWidget* parent)
    : QDialog(parent), value_(new QComboBox) {
    setObjectName(QStringLiteral("setValueDialog"));
    setWindowTitle(QStringLiteral("Set Value"));
    value_->setObjectName(QStringLiteral("setValueBox"));
    // Editable, so any text can be typed; NoInsert keeps typed text out of the list.
    value_->setEditable(true);
    value_->setInsertPolicy(QComboBox::NoInsert);
    value_->addItems(entries);
    // The box starts empty rather than showing the first entry.
    value_->setCurrentIndex(-1);
    value_->setMinimumWidth(260);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Value for every selected cell:"), value_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Buttons(this, QStringLiteral("&Set")));
    value_->setFocus();
}

QString SetValueDialog::Value() const {
    // Gives the text in the box, whether typed or picked from the list.
    return value_->currentText();
}

ScaleDialog::ScaleDialog(QWidget* parent)
    : QDialog(parent), amountText_(new QLineEdit), fault_(FaultLine(QStringLiteral("scaleFault"))) {
    setObjectName(QStringLiteral("scaleDialog"));
    setWindowTitle(QStringLiteral("Scale by"));
    amountText_->setObjectName(QStringLiteral("scaleAmount"));
    amountText_->setPlaceholderText(QStringLiteral("+10 %"));
    auto* help =
        new QLabel(ScaleForms() + QStringLiteral(". The selected number cells are rounded to whole "
                                                 "numbers, half away from zero, and kept to their "
                                                 "fields' limits; other cells are left alone."));
    help->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Amount:"), amountText_);
    // textEdited fires only on the user's typing, so the fault line disappears as soon as they
    // correct the amount.
    connect(amountText_, &QLineEdit::textEdited, fault_, &QWidget::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(help);
    layout->addWidget(fault_);
    layout->addWidget(Buttons(this, QStringLiteral("&Scale")));
    // The width is fixed at 420 and the height taken from the layout's size hint.
    resize(420, sizeHint().height());
    amountText_->setFocus();
}

void ScaleDialog::accept() {
    // On a parse failure, the reason is shown and the text selected for retyping; the dialog stays
    // open and amount_ keeps its old value.
    const auto read = ReadScaleAmount(amountText_->text());
    if (const auto* why = std::get_if<QString>(&read)) {
        fault_->setText(*why);
        fault_->show();
        amountText_->setFocus();
        amountText_->selectAll();
        return;
    }
    // amount_ is set before closing, so Amount() holds the parsed amount once exec() returns
    // Accepted.
    amount_ = std::get<ScaleAmount>(read);
    QDialog::accept();
}

ReplaceDialog::ReplaceDialog(const QString& where, QWidget* parent)
    : QDialog(parent),
      found_(new QLineEdit),
      replacement_(new QLineEdit),
      matchCase_(new QCheckBox(QStringLiteral("Match &case"))) {
    setObjectName(QStringLiteral("replaceDialog"));
    setWindowTitle(QStringLiteral("Find/Replace"));
    found_->setObjectName(QStringLiteral("findText"));
    replacement_->setObjectName(QStringLiteral("replaceText"));
    matchCase_->setObjectName(QStringLiteral("matchCase"));
    auto* whereLine = new QLabel(where);
    whereLine->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Find:"), found_);
    form->addRow(QStringLiteral("&Replace with:"), replacement_);
    form->addRow(QString(), matchCase_);
    QDialogButtonBox* buttons = Buttons(this, QStringLiteral("Replace &All"));
    QPushButton* replaceAll = buttons->button(QDialogButtonBox::Ok);
    replaceAll->setObjectName(QStringLiteral("replaceAll"));
    // Replace All starts disabled, since Find starts empty; it is enabled whenever Find holds any
    // text.
    replaceAll->setEnabled(false);
    connect(found_, &QLineEdit::textChanged, replaceAll,
            [replaceAll](const QString& text) { replaceAll->setEnabled(!text.isEmpty()); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(whereLine);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(420, sizeHint().height());
    found_->setFocus();
}

QString ReplaceDialog::Found() const {
    return found_->text();
}

QString ReplaceDialog::Replacement() const {
    return replacement_->text();
}

Qt::CaseSensitivity ReplaceDialog::MatchCase() const {
    // Unchecked means the search ignores case.
    return matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

}  // namespace roster
