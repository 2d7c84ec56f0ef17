// The questions of the edits over a selection (see bulkedits.h): Edit > Set Value... asks for
// one value, Scale by... for an amount (a malformed one keeps the dialog open, saying which forms
// an amount takes), Find/Replace... for a text, its replacement and whether case must match.
#pragma once

#include <QDialog>
#include <QStringList>

#include "bulkedits.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace roster {

// One value for every selected cell; the drop-down offers the entries of the selection's lists.
class SetValueDialog : public QDialog {
    Q_OBJECT

  public:
    SetValueDialog(const QStringList& entries, QWidget* parent = nullptr);
    QString Value() const;

  private:
    QComboBox* value_;
};

class ScaleDialog : public QDialog {
    Q_OBJECT

  public:
    explicit ScaleDialog(QWidget* parent = nullptr);
    // Once accepted: the amount.
    const ScaleAmount& Amount() const { return amount_; }
    void accept() override;

  private:
    QLineEdit* amountText_;
    QLabel* fault_;
    ScaleAmount amount_{};
};

// `where` says which cells the text is replaced in.
class ReplaceDialog : public QDialog {
    Q_OBJECT

  public:
    ReplaceDialog(const QString& where, QWidget* parent = nullptr);
    QString Found() const;
    QString Replacement() const;
    Qt::CaseSensitivity MatchCase() const;

  private:
    QLineEdit* found_;
    QLineEdit* replacement_;
    QCheckBox* matchCase_;
};

}  // namespace roster
