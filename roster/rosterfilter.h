// Sorting and the filter box: keeps the rows any of whose cells contain the filter's text
// (ignoring case), and sorts numeric columns as numbers.
#pragma once

#include <QSortFilterProxyModel>

namespace roster {

class RosterModel;

class RosterFilter : public QSortFilterProxyModel {
  public:
    explicit RosterFilter(RosterModel* model, QObject* parent = nullptr);
    void SetText(const QString& text);

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    RosterModel* model_;
    QString folded_;
};

}  // namespace roster
