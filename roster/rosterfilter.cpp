#include "rosterfilter.h"

#include "rostermodel.h"

namespace roster {

RosterFilter::RosterFilter(RosterModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model) {
    setSourceModel(model);
    // Rows hold still while the user edits them: an edited row neither moves nor vanishes
    // until the sort or the filter is applied again.
    setDynamicSortFilter(false);
}

void RosterFilter::SetText(const QString& text) {
    const QString folded = text.toCaseFolded();
    if (folded == folded_) return;
    folded_ = folded;
    // A new mapping at once rather than row by row: taking thousands of rows out of the view
    // one range at a time is what made a key in the filter box slow.
    invalidate();
}

void RosterFilter::SetChangedOnly(bool changedOnly) {
    if (changedOnly == changedOnly_) return;
    changedOnly_ = changedOnly;
    invalidate();
}

bool RosterFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (sourceParent.isValid()) return true;
    const BaseState state = model_->BaseStateOf(sourceRow);  // Same when not comparing
    if (changedOnly_ && model_->Base() && state == BaseState::Same) return false;
    if (folded_.isEmpty()) return true;
    return model_->SearchText(sourceRow).contains(folded_) ||
           model_->ComputedTextContains(sourceRow, folded_) ||
           BaseStateText(state).contains(folded_);
}

bool RosterFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    return model_->SortsBefore(left.row(), right.row(), left.column());
}

}  // namespace roster
