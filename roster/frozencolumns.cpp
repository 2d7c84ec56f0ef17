/*
 * Keeps the first two columns of the table's header in sight: a second view laid over the table's
 * left edge, sharing its model and selection. The constructor ties the table's scroll bars,
 * header, model and current cell to Follow and KeepInSight, so each scroll, resize, move or change
 * of columns re-places the overlay, and vertical scrolling runs both ways between the two views.
 * Follow hides it while the table is at its left end; a click on it goes back to the table.
 */
#include "frozencolumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include "columns.h"

namespace roster {

namespace {

constexpr int kFrozen = 2;  // File and Name, which the header keeps first

}  // namespace

// A child of the table, so its geometry is in the table's coordinates and it lies over the table's
// viewport.
FrozenColumns::FrozenColumns(QTableView* table) : QTableView(table), table_(table) {
    setObjectName(QStringLiteral("frozenColumns"));
    setModel(table->model());
    setSelectionModel(table->selectionModel());
    // No focus and no editing, so keys and edits stay the table's.
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(table->selectionBehavior());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(table->verticalScrollMode());
    setWordWrap(false);
    verticalHeader()->hide();
    // The same row height keeps its rows level with the table's.
    verticalHeader()->setDefaultSectionSize(table->verticalHeader()->defaultSectionSize());
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSortIndicatorShown(false);
    setFrameShape(QFrame::NoFrame);
    // A thin line on its right edge parts it from the scrolled columns.
    setStyleSheet(
        QStringLiteral("QTableView#frozenColumns { border-right: 2px solid palette(mid); }"));
    // Hidden until Follow finds the table scrolled right.
    hide();

    // Setting a scroll bar to the value it already has emits nothing, so these two ties make no
    // loop.
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, table->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, this, &FrozenColumns::Follow);
    connect(table->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &FrozenColumns::Follow);
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, &FrozenColumns::Follow);
    connect(table->horizontalHeader(), &QHeaderView::sectionMoved, this, &FrozenColumns::Follow);
    connect(table->model(), &QAbstractItemModel::columnsInserted, this, &FrozenColumns::Follow);
    connect(table->model(), &QAbstractItemModel::columnsRemoved, this, &FrozenColumns::Follow);
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FrozenColumns::KeepInSight);
    // By pixels, so the columns after the frozen ones slide under the overlay rather than jump.
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The viewport's resizes change the overlay's height.
    table->viewport()->installEventFilter(this);
}

// The widths of the sections at the first two visual places, as the table sizes them: 120 and 200
// give 320; fewer columns give less.
int FrozenColumns::FrozenWidth() const {
    const QHeaderView* header = table_->horizontalHeader();
    int width = 0;
    for (int v = 0; v < kFrozen && v < header->count(); ++v)
        width += header->sectionSize(header->logicalIndex(v));
    return width;
}

void FrozenColumns::KeepInSight(const QModelIndex& current) {
    if (!current.isValid()) return;
    QScrollBar* across = table_->horizontalScrollBar();
    if (table_->horizontalHeader()->visualIndex(current.column()) < kFrozen) {
        across->setValue(0);  // the table's own File and Name, in sight at the left
        return;
    }
    if (across->value() == 0) return;  // no overlay
    const int left = table_->horizontalHeader()->sectionViewportPosition(current.column());
    // A cell starting under the overlay is scrolled back by the overlap: width 320, left 250 and
    // value 900 give 830, putting the cell's left edge at 320.
    if (left < FrozenWidth()) across->setValue(across->value() - (FrozenWidth() - left));
}

void FrozenColumns::Follow() {
    const QHeaderView* header = table_->horizontalHeader();
    // Shown once the table is scrolled right at all: from then on the first columns pass out
    // of its sight.
    if (header->count() <= kFrozen || table_->horizontalScrollBar()->value() == 0) {
        hide();
        return;
    }
    // Only the columns the table shows first stay visible here, at the table's widths; the others
    // are hidden, not removed, since the model is shared.
    for (int c = 0; c < model()->columnCount(); ++c) {
        const bool frozen = header->visualIndex(c) < kFrozen;
        setColumnHidden(c, !frozen);
        if (frozen) setColumnWidth(c, header->sectionSize(c));
    }
    const int width = FrozenWidth();
    horizontalHeader()->setFixedHeight(header->height());
    // Their order here follows the table's, whose sections may have been moved.
    for (int v = 0; v < kFrozen; ++v)
        horizontalHeader()->moveSection(horizontalHeader()->visualIndex(header->logicalIndex(v)),
                                        v);
    // Inside the table's frame; 2 more for the border line; as high as header and viewport
    // together.
    setGeometry(table_->frameWidth(), table_->frameWidth(), width + 2,
                table_->viewport()->height() + header->height());
    // Hidden, it may have missed scrolls, so its rows are set level again.
    verticalScrollBar()->setValue(table_->verticalScrollBar()->value());
    show();
    raise();
}

bool FrozenColumns::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::Resize) {
        // Deferred to the event loop, so Follow runs once the resize has been handled.
        QTimer::singleShot(0, this, &FrozenColumns::Follow);
    }
    return QTableView::eventFilter(watched, event);
}

void FrozenColumns::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    // The table takes the click: scrolled back, the cell is made current there, in sight.
    table_->horizontalScrollBar()->setValue(0);
    table_->setFocus(Qt::MouseFocusReason);
    table_->setCurrentIndex(index);
}

}  // namespace roster
