// The small editor of one column's filter that the header's context menu opens under the
// column's header: a condition for a number column, tick boxes of the entries for a list
// column, a text for a text column. Return (or Filter) applies it and closes the editor; a
// malformed number condition is refused in the editor itself with the forms it takes, the
// editor staying open; an empty condition, or no entry ticked, clears the column's filter.
#pragma once

#include <QFrame>

#include "columnfilter.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace roster {

class RosterModel;

class ColumnFilterEditor : public QFrame {
    Q_OBJECT

  public:
    // `current` is the column's filter, or nullptr.
    ColumnFilterEditor(const RosterModel& model, int column, const ColumnFilter* current,
                       QWidget* parent = nullptr);

    // The condition's box of a number or text column, else nullptr.
    QLineEdit* ConditionBox() const { return condition_; }
    // The entries' tick boxes of a list column, else nullptr.
    QListWidget* EntryList() const { return entries_; }
    QLabel* FaultLine() const { return fault_; }
    // Applies the filter as the editor holds it and closes, or says why not and stays open.
    void Apply();

  signals:
    void applied(const roster::ColumnFilter& filter);
    void cleared();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    const RosterModel& model_;
    int column_;
    FilterKind kind_;
    QLineEdit* condition_ = nullptr;
    QListWidget* entries_ = nullptr;
    QLabel* fault_ = nullptr;
};

}  // namespace roster
