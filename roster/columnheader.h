// What the table's column header does beyond sorting by a click: Shift+click adds the column as
// a further sort key (a second click on a key turns its order round); its context menu filters
// the column (see filtereditor.h), clears its filter, hides it and shows hidden columns again;
// columns are moved by dragging their headers. File and Name stay the first two columns, always
// shown. The layout the user makes (order, hidden columns, widths) is kept with the folder.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

#include "columnlayout.h"
#include "rosterfilter.h"

class QHeaderView;

class QTableView;

namespace roster {

class ColumnFilterEditor;
class RosterModel;

// Whether a column is one of the first two, which stay in place and shown.
bool IsFixedColumn(int column);

class ColumnHeader : public QObject {
    Q_OBJECT

  public:
    ColumnHeader(QTableView* view, RosterModel* model, RosterFilter* filter);

    // Shows the layout the folder keeps, and keeps the user's changes to it there.
    void ShowFolderLayout(const QString& folder);
    // Gives the columns the widths the folder keeps, after they were fitted to their texts.
    void ShowFolderWidths();
    // Opens the filter editor of a column under its header.
    ColumnFilterEditor* EditFilter(int column);
    QMenu* Menu() const { return menu_; }

  signals:
    // The user asked to sort by these keys.
    void sortRequested(const std::vector<roster::SortKey>& keys);
    // A column's filter was set or cleared.
    void filtersChanged();
    void said(const QString& message);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowMenu(const QPoint& pos);
    void ShowSection(int column);
    void SortIndicatorMoved(int column, Qt::SortOrder order);
    // Keeps File and Name first, where a drag may have moved them or a column before them.
    void KeepFixedColumnsFirst();
    void KeepLayout();

    QTableView* view_;
    QObject* viewport_ = nullptr;  // the header's, whose mouse presses and releases are seen
    QHeaderView* header_;
    RosterModel* model_;
    RosterFilter* filter_;
    QPointer<QMenu> menu_;
    QString folder_;
    ColumnLayout shown_;  // the folder's layout as last read or kept
    bool shiftClick_ = false;
    bool pressed_ = false;    // the mouse button is down on the header
    bool resizing_ = false;   // a header's border is being dragged
    bool arranging_ = false;  // the layout is being put in place, not changed by the user
};

}  // namespace roster
