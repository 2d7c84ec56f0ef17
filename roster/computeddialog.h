// View > Add Column...: a name and an expression over the number fields. OK is refused while
// the expression is no formula; the parser's message, with the position of the fault, shows in
// the dialog, and the cursor goes there.
#pragma once

#include <QDialog>

#include <memory>

#include "formula.h"
#include "rostermodel.h"

class QLabel;
class QLineEdit;

namespace roster {

class ComputedColumnDialog : public QDialog {
    Q_OBJECT

  public:
    explicit ComputedColumnDialog(QWidget* parent = nullptr);

    QLineEdit* NameBox() const { return name_; }
    QLineEdit* ExpressionBox() const { return expression_; }
    QLabel* FaultLine() const { return fault_; }
    // Once accepted: the column, and its formula (taken by the caller).
    ComputedColumn Column() const;
    std::unique_ptr<Formula> TakeFormula() { return std::move(formula_); }

    void accept() override;

  private:
    QLineEdit* name_;
    QLineEdit* expression_;
    QLabel* fault_;
    std::unique_ptr<Formula> formula_;
};

}  // namespace roster
