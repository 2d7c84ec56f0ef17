// File and Name kept in sight while the table is scrolled right: a second view of the same rows
// and selection over the table's left edge, showing only those two columns where the table has
// them, shown once the table is scrolled right at all and scrolled up and down with it; the
// columns after them slide under it as the table scrolls (by pixels). It only shows: a click on
// one of its cells scrolls the table back and makes that cell current there, so every edit and
// key stays the table's; and a cell made current in the table is never left under it.
#pragma once

#include <QTableView>

namespace roster {

class FrozenColumns : public QTableView {
    Q_OBJECT

  public:
    // Laid over `table`, whose model and selection it shares.
    explicit FrozenColumns(QTableView* table);

    // Places, sizes and shows or hides the overlay as the table now is.
    void Follow();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    // Scrolls the table so that its current cell is not under the overlay.
    void KeepInSight(const QModelIndex& current);
    int FrozenWidth() const;

    QTableView* table_;
};

}  // namespace roster
