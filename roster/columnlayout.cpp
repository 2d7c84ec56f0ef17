/*
 * Turns a header's column layout into keys that name columns by field or by computed name rather
 * than by index, and back again. LayoutOf walks the header in visual order to record the order,
 * the hidden keys and the widths of the shown columns. ApplyOrderAndHidden and ApplyWidths look
 * each key up again with ColumnOfKey and skip keys the model no longer has. ShownColumns gives the
 * logical columns, in visual order, that are neither hidden nor of zero width.
 */
#include "columnlayout.h"

#include <QHeaderView>

#include <algorithm>

#include "columns.h"
#include "rostermodel.h"
#include "utf8text.h"

namespace roster {

namespace {

// The prefix keeps a computed column's key apart from a field's column name, even when the
// computed column's title equals that name.
const QString kComputedPrefix = QStringLiteral("computed:");

}  // namespace

QString ColumnKey(const RosterModel& model, int column) {
    if (column == kFileColumn) return QStringLiteral("File");
    if (model.IsComputedColumn(column)) {
        return kComputedPrefix + model.headerData(column, Qt::Horizontal).toString();
    }
    return qtfront::FromUtf8(FieldOfColumn(column).column);
}

int ColumnOfKey(const RosterModel& model, const QString& key) {
    for (int c = 0; c < model.columnCount(); ++c) {
        // A linear search that builds the key of every column in turn. When two computed columns
        // share a title, the first one wins.
        if (ColumnKey(model, c) == key) return c;
    }
    return -1;
}

ColumnLayout LayoutOf(const QHeaderView& header, const RosterModel& model) {
    ColumnLayout layout;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int column = header.logicalIndex(visual);
        const QString key = ColumnKey(model, column);
        layout.order.push_back(key);
        // A hidden column records no width, so ApplyWidths leaves its size as the header has it.
        if (header.isSectionHidden(column)) {
            layout.hidden.push_back(key);
        } else {
            layout.widths[key] = header.sectionSize(column);
        }
    }
    return layout;
}

void ApplyOrderAndHidden(QHeaderView& header, const RosterModel& model,
                         const ColumnLayout& layout) {
    // Resets the header to the model's order first, so the moves below start from a known order.
    // Without it, columns the layout does not name would stay where an earlier drag put them,
    // instead of following the named ones in model order.
    for (int column = 0; column < header.count(); ++column)
        header.moveSection(header.visualIndex(column), column);
    int visual = 0;
    for (const QString& key : layout.order) {
        const int column = ColumnOfKey(model, key);
        // A key with no column, such as a computed column since removed, takes no visual place.
        // For example, order [A, gone, B] puts A at 0 and B at 1.
        if (column >= 0) header.moveSection(header.visualIndex(column), visual++);
    }
    for (int column = 0; column < header.count(); ++column) {
        const QString key = ColumnKey(model, column);
        // Every column is set, so a column missing from the hidden list is shown even if it was
        // hidden before.
        header.setSectionHidden(column, std::find(layout.hidden.begin(), layout.hidden.end(),
                                                  key) != layout.hidden.end());
    }
}

void ApplyWidths(QHeaderView& header, const RosterModel& model, const ColumnLayout& layout) {
    for (const auto& [key, width] : layout.widths) {
        const int column = ColumnOfKey(model, key);
        // A width of zero or less is ignored, and the header keeps its own size.
        if (column >= 0 && width > 0) header.resizeSection(column, width);
    }
}

bool IsColumnShown(const QHeaderView& header, int column) {
    // A section resized to zero counts as not shown, just as a hidden one does.
    return !header.isSectionHidden(column) && header.sectionSize(column) > 0;
}

std::vector<int> ShownColumns(const QHeaderView& header) {
    std::vector<int> columns;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int column = header.logicalIndex(visual);
        if (IsColumnShown(header, column)) columns.push_back(column);
    }
    return columns;
}

}  // namespace roster
