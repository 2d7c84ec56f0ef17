#include "rosterfilter.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>

#include "rostermodel.h"

namespace roster {

namespace {

// A small funnel, drawn rather than taken from an icon theme that may lack one.
QPixmap FunnelIcon() {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 90, 200));
    const QPointF funnel[] = {{0.5, 1}, {11.5, 1}, {7, 6.5}, {7, 11.5}, {5, 10}, {5, 6.5}};
    painter.drawPolygon(funnel, 6);
    return pixmap;
}

}  // namespace

RosterFilter::RosterFilter(RosterModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model) {
    setSourceModel(model);
    // Rows hold still while the user edits them: an edited row neither moves nor vanishes
    // until the sort or the filter is applied again.
    setDynamicSortFilter(false);
    connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { ColumnsRemoved(first, last); });
    // A filter that went with its column no longer keeps rows out: the rows are filtered again
    // once the column is gone.
    connect(model, &QAbstractItemModel::columnsRemoved, this, [this] {
        if (!filterDropped_) return;
        filterDropped_ = false;
        invalidate();
        HeadersChanged();
    });
}

void RosterFilter::SetText(const QString& text) {
    const QString folded = text.toCaseFolded();
    if (folded == folded_) return;
    folded_ = folded;
    // A new mapping at once rather than row by row: taking thousands of rows out of the view
    // one range at a time is what made a key in the filter box slow.
    invalidate();
}

void RosterFilter::SetColumnFilter(int column, const ColumnFilter& filter) {
    columnFilters_.insert_or_assign(column, filter);
    invalidate();
    HeadersChanged();
}

void RosterFilter::SetChangedOnly(bool changedOnly) {
    if (changedOnly == changedOnly_) return;
    changedOnly_ = changedOnly;
    invalidate();
}

void RosterFilter::ClearColumnFilter(int column) {
    if (columnFilters_.erase(column) == 0) return;
    invalidate();
    HeadersChanged();
}

void RosterFilter::ClearColumnFilters() {
    if (columnFilters_.empty()) return;
    columnFilters_.clear();
    invalidate();
    HeadersChanged();
}

const ColumnFilter* RosterFilter::ColumnFilterOf(int column) const {
    const auto it = columnFilters_.find(column);
    return it == columnFilters_.end() ? nullptr : &it->second;
}

void RosterFilter::SetSortKeys(const std::vector<SortKey>& keys) {
    keys_ = keys;
    HeadersChanged();
}

void RosterFilter::Resort() {
    // The base sorts by the first key, through lessThan, which goes on to the others.
    QSortFilterProxyModel::sort(keys_.front().column, keys_.front().order);
}

void RosterFilter::sort(int column, Qt::SortOrder order) {
    SetSortKeys({{column, order}});
    Resort();
}

std::optional<std::size_t> RosterFilter::KeyOf(int column) const {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i].column == column) return i;
    }
    return std::nullopt;
}

QVariant RosterFilter::headerData(int section, Qt::Orientation orientation, int role) const {
    const QVariant base = QSortFilterProxyModel::headerData(section, orientation, role);
    if (orientation != Qt::Horizontal) return base;
    const ColumnFilter* filter = ColumnFilterOf(section);
    const std::optional<std::size_t> key = KeyOf(section);
    const auto mark = [&] {
        return QStringLiteral("%1%2").arg(*key + 1).arg(
            QChar(keys_[*key].order == Qt::AscendingOrder ? u'\u25B2' : u'\u25BC'));
    };
    switch (role) {
        case Qt::DisplayRole:
            if (key && keys_.size() > 1) return base.toString() + u' ' + mark();
            return base;
        case Qt::DecorationRole:
            return filter ? QVariant(FunnelIcon()) : base;
        case Qt::ToolTipRole: {
            QStringList lines;
            if (base.isValid()) lines << base.toString();
            if (key) {
                lines << QStringLiteral("Sort key %1, %2")
                             .arg(mark(), keys_[*key].order == Qt::AscendingOrder
                                              ? QStringLiteral("ascending")
                                              : QStringLiteral("descending"));
            }
            if (filter) lines << filter->Description();
            return lines.isEmpty() ? QVariant() : QVariant(lines.join(u'\n'));
        }
        default:
            return base;
    }
}

void RosterFilter::HeadersChanged() {
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void RosterFilter::ColumnsRemoved(int first, int last) {
    const int count = last - first + 1;
    std::map<int, ColumnFilter> kept;
    for (const auto& [column, filter] : columnFilters_) {
        if (column < first) kept.insert_or_assign(column, filter);
        if (column > last) kept.insert_or_assign(column - count, filter);
    }
    filterDropped_ = kept.size() != columnFilters_.size();
    columnFilters_ = std::move(kept);
    std::erase_if(keys_, [&](const SortKey& k) { return k.column >= first && k.column <= last; });
    for (SortKey& k : keys_) {
        if (k.column > last) k.column -= count;
    }
    if (keys_.empty()) keys_ = {{0, Qt::AscendingOrder}};
}

bool RosterFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (sourceParent.isValid()) return true;
    const BaseState state = model_->BaseStateOf(sourceRow);  // Same when not comparing
    if (changedOnly_ && model_->Base() && state == BaseState::Same) return false;
    if (!folded_.isEmpty() && !model_->SearchText(sourceRow).contains(folded_) &&
        !model_->ComputedTextContains(sourceRow, folded_) &&
        !BaseStateText(state).contains(folded_)) {
        return false;
    }
    for (const auto& [column, filter] : columnFilters_) {
        if (!filter.Accepts(*model_, sourceRow)) return false;
    }
    return true;
}

// The base sorts by the first key and, for a descending one, asks whether the right row comes
// before the left: the keys after it compare in their own order relative to the first's.
bool RosterFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const int l = left.row(), r = right.row();
    for (const SortKey& key : keys_) {
        const bool flip = key.order != keys_.front().order;
        if (model_->SortsBefore(l, r, key.column)) return !flip;
        if (model_->SortsBefore(r, l, key.column)) return flip;
    }
    return false;
}

}  // namespace roster
