// The layout of the roster's columns as the user left it: their order, the hidden ones and
// their widths, each column named by a key that outlives added and removed computed columns
// (the record field's name, "File", or "computed:" and the computed column's name).
#pragma once

#include <QString>

#include <map>
#include <vector>

class QHeaderView;

namespace roster {

class RosterModel;

struct ColumnLayout {
    std::vector<QString> order;  // the columns' keys from left to right
    std::vector<QString> hidden;
    std::map<QString, int> widths;
    bool Empty() const { return order.empty() && hidden.empty() && widths.empty(); }
    bool operator==(const ColumnLayout&) const = default;
};

QString ColumnKey(const RosterModel& model, int column);
// The column of a key, or -1.
int ColumnOfKey(const RosterModel& model, const QString& key);

// The header's layout now.
ColumnLayout LayoutOf(const QHeaderView& header, const RosterModel& model);
// Puts the columns in the layout's order (the ones it does not name after those it names, in
// the model's order) and hides its hidden ones, showing the others.
void ApplyOrderAndHidden(QHeaderView& header, const RosterModel& model, const ColumnLayout& layout);
// The columns the header shows, in its order (a drag may have moved them): hidden ones and
// ones of no width left out. What the user sees is what copy, paste, the edits over a
// selection and Export View work on.
std::vector<int> ShownColumns(const QHeaderView& header);
bool IsColumnShown(const QHeaderView& header, int column);
// Gives the columns the layout names a width.
void ApplyWidths(QHeaderView& header, const RosterModel& model, const ColumnLayout& layout);

}  // namespace roster
