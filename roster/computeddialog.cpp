/*
 * Builds the Add Column dialog and refuses OK until the expression parses. accept() runs
 * Formula::Parse on the expression. On success it keeps the formula for TakeFormula; otherwise it
 * shows the parser's message and moves the cursor to the fault. Column() reads the trimmed name
 * and expression afterwards, and an empty name takes the expression as the column's name.
 */
#include "computeddialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>

#include "fieldcatalogue.h"
#include "utf8text.h"

namespace roster {

ComputedColumnDialog::ComputedColumnDialog(QWidget* parent)
    : QDialog(parent), name_(new QLineEdit), expression_(new QLineEdit), fault_(new QLabel) {
    setWindowTitle(QStringLiteral("Add Column"));
    name_->setObjectName(QStringLiteral("columnName"));
    expression_->setObjectName(QStringLiteral("columnExpression"));
    expression_->setPlaceholderText(QStringLiteral("Strength * Hits / Cost * 1000"));
    fault_->setObjectName(QStringLiteral("columnFault"));
    fault_->setWordWrap(true);
    fault_->setStyleSheet(QStringLiteral("color: #b00020"));
    fault_->hide();

    QStringList fields;
    // The help line lists the column name of every field in NumericFields.
    for (const army::EditField* f : army::NumericFields)
        fields << qtfront::FromUtf8(f->column);
    auto* help = new QLabel(QStringLiteral("Fields: %1. Operators + - * / ^, comparisons, "
                                           "if(condition, then, else), min, max, abs, rint.")
                                .arg(fields.join(QStringLiteral(", "))));
    help->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), name_);
    form->addRow(QStringLiteral("&Expression:"), expression_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Editing the expression hides a fault shown by an earlier OK.
    connect(expression_, &QLineEdit::textEdited, fault_, &QWidget::hide);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(help);
    layout->addWidget(fault_);
    layout->addWidget(buttons);
    resize(460, sizeHint().height());
    expression_->setFocus();
}

ComputedColumn ComputedColumnDialog::Column() const {
    const QString expression = expression_->text().trimmed();
    const QString name = name_->text().trimmed();
    // For example, a blank name and the expression "Hits * 2" give a column named "Hits * 2".
    return {name.isEmpty() ? expression : name, expression};
}

void ComputedColumnDialog::accept() {
    Formula::Fault fault;
    // The untrimmed text is parsed, so the fault's position is counted from the box's first
    // character rather than from the trimmed expression.
    formula_ = Formula::Parse(expression_->text().toStdString(), fault);
    if (!formula_) {
        fault_->setText(QString::fromStdString(fault.message));
        fault_->show();
        expression_->setFocus();
        // A negative position leaves the cursor where it is.
        if (fault.position >= 0) expression_->setCursorPosition(fault.position);
        return;
    }
    QDialog::accept();
}

}  // namespace roster
