// Sorting and filtering the roster's rows. The filter box keeps the rows any of whose cells
// contain its text (ignoring case); each column may have a filter of its own (columnfilter.h);
// while the folder is compared with a base folder, "Changed only" keeps just the rows that
// differ from the base; a row is shown when it passes them all. The rows are sorted by one or more
// keys, each a column and an order: ties of a key are ordered by the next one; numeric columns sort
// as numbers.
#pragma once

#include <QSortFilterProxyModel>

#include <map>
#include <optional>
#include <vector>

#include "columnfilter.h"

namespace roster {

class RosterModel;

struct SortKey {
    int column;
    Qt::SortOrder order;
    bool operator==(const SortKey&) const = default;
};

class RosterFilter : public QSortFilterProxyModel {
  public:
    explicit RosterFilter(RosterModel* model, QObject* parent = nullptr);
    void SetText(const QString& text);
    void SetChangedOnly(bool changedOnly);
    bool ChangedOnly() const { return changedOnly_; }

    // Column filters, by the model's column.
    void SetColumnFilter(int column, const ColumnFilter& filter);
    void ClearColumnFilter(int column);
    void ClearColumnFilters();
    const ColumnFilter* ColumnFilterOf(int column) const;
    bool HasColumnFilters() const { return !columnFilters_.empty(); }

    // The keys the rows are sorted by in turn, from the next sort on. REQUIRES: keys is not
    // empty.
    void SetSortKeys(const std::vector<SortKey>& keys);
    const std::vector<SortKey>& SortKeys() const { return keys_; }
    // Sorts the rows again by the keys.
    void Resort();
    // Sorting by one column, as a view asks for it, makes it the only key.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // A filtered column's header shows a funnel and says the filter in its tooltip; with more
    // than one sort key, each key's header shows its place and order ("2▼").
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    // The computed columns removed from the model take their filters and sort keys along.
    void ColumnsRemoved(int first, int last);
    std::optional<std::size_t> KeyOf(int column) const;
    void HeadersChanged();

    RosterModel* model_;
    QString folded_;
    std::map<int, ColumnFilter> columnFilters_;
    bool filterDropped_ = false;  // a column being removed took its filter along
    std::vector<SortKey> keys_{{0, Qt::AscendingOrder}};
    bool changedOnly_ = false;
};

}  // namespace roster
