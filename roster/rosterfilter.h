// Sorting and the filter box: keeps the rows any of whose cells contain the filter's text
// (ignoring case), and sorts numeric columns as numbers. While the folder is compared with a
// base folder, "Changed only" keeps just the rows that differ from the base as well.
#pragma once

#include <QSortFilterProxyModel>

namespace roster {

class RosterModel;

class RosterFilter : public QSortFilterProxyModel {
  public:
    explicit RosterFilter(RosterModel* model, QObject* parent = nullptr);
    void SetText(const QString& text);
    void SetChangedOnly(bool changedOnly);
    bool ChangedOnly() const { return changedOnly_; }

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    RosterModel* model_;
    QString folded_;
    bool changedOnly_ = false;
};

}  // namespace roster
