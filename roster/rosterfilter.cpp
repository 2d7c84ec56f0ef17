#include "rosterfilter.h"

#include "rostermodel.h"

namespace roster {

RosterFilter::RosterFilter(RosterModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model) {
    setSourceModel(model);
    setSortRole(kSortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setDynamicSortFilter(true);
}

void RosterFilter::SetText(const QString& text) {
    const QString folded = text.toCaseFolded();
    if (folded == folded_) return;
    folded_ = folded;
    invalidateRowsFilter();
}

bool RosterFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (folded_.isEmpty() || sourceParent.isValid()) return true;
    return model_->SearchText(sourceRow).contains(folded_);
}

}  // namespace roster
