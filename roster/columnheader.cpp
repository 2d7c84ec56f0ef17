/*
 * Adds multi-key sorting, a per-column context menu, filter editors and a kept column layout to a
 * table view's horizontal header. The constructor reroutes the header's sort indicator to
 * SortIndicatorMoved, which emits the keys for the filter model. An event filter on the header's
 * viewport records the Shift state and whether the button is down, which the sort and resize
 * handling read later. Moves, hides, shows and user resizes are saved to the folder through
 * KeepLayout. arranging_ marks changes the code makes itself, so they are neither saved nor
 * rearranged. ShowFolderLayout must give a folder first, since KeepLayout saves nothing while the
 * folder is empty.
 */
#include "columnheader.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>

#include "columns.h"
#include "filtereditor.h"
#include "foldersettings.h"
#include "rostermodel.h"

namespace roster {

bool IsFixedColumn(int column) {
    // Looked up once, on the first call.
    static const int name = ColumnOfField("Name");
    return column == kFileColumn || column == name;
}

ColumnHeader::ColumnHeader(QTableView* view, RosterModel* model, RosterFilter* filter)
    : QObject(view),
      view_(view),
      header_(view->horizontalHeader()),
      model_(model),
      filter_(filter) {
    // The header's click sorts through the keys kept here, not through the view's own sorting
    // by one column.
    disconnect(header_, &QHeaderView::sortIndicatorChanged, view_, nullptr);
    connect(header_, &QHeaderView::sortIndicatorChanged, this, &ColumnHeader::SortIndicatorMoved);
    header_->setSectionsMovable(true);
    header_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header_, &QWidget::customContextMenuRequested, this, &ColumnHeader::ShowMenu);
    connect(header_, &QHeaderView::sectionMoved, this, [this] {
        // After a user drag, File and Name are put back first and the layout is saved. The moves
        // KeepFixedColumnsFirst makes itself return early here through arranging_.
        if (arranging_) return;
        KeepFixedColumnsFirst();
        KeepLayout();
    });
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        // A resize counts as the user's only while the button is down. The layout is saved once on
        // release, not on each step of the drag.
        if (!arranging_ && pressed_) resizing_ = true;
    });
    viewport_ = header_->viewport();
    viewport_->installEventFilter(this);
    // A title that grew a sort key's mark or a filter's funnel is not cut off.
    connect(filter_, &QAbstractItemModel::headerDataChanged, this, [this] {
        // The previous arranging_ is restored rather than cleared, and these widenings are not
        // saved as the user's widths. A column counts as marked when it has a filter, or when it
        // is one of several sort keys. Sections only grow, never shrink.
        const bool wasArranging = arranging_;
        arranging_ = true;
        for (int column = 0; column < header_->count(); ++column) {
            const bool marked = filter_->ColumnFilterOf(column) ||
                                (filter_->SortKeys().size() > 1 &&
                                 std::any_of(filter_->SortKeys().begin(), filter_->SortKeys().end(),
                                             [&](const SortKey& k) { return k.column == column; }));
            const int wanted = header_->sectionSizeHint(column);
            if (marked && header_->sectionSize(column) < wanted)
                header_->resizeSection(column, wanted);
        }
        arranging_ = wasArranging;
    });
}

bool ColumnHeader::eventFilter(QObject* watched, QEvent* event) {
    // Compared with the viewport kept, not asked of the header: events still come while the
    // header is being destroyed.
    if (watched == viewport_ && event->type() == QEvent::MouseButtonPress) {
        const auto mods = static_cast<QMouseEvent*>(event)->modifiers();
        // Ctrl+Shift is not treated as a Shift click.
        shiftClick_ = (mods & Qt::ShiftModifier) && !(mods & Qt::ControlModifier);
        resizing_ = false;
        pressed_ = true;
    }
    if (watched == viewport_ && event->type() == QEvent::MouseButtonRelease) {
        // After the header has handled the release: its click has sorted, its drag resized.
        QTimer::singleShot(0, this, [this] {
            shiftClick_ = false;
            pressed_ = false;
            if (resizing_) KeepLayout();
            resizing_ = false;
        });
    }
    return QObject::eventFilter(watched, event);
}

// A plain click sorts by the column alone, in the order the header gives it (the other order
// when it was the first key already); Shift+click adds the column as the last key, or turns a
// key's order round.
void ColumnHeader::SortIndicatorMoved(int column, Qt::SortOrder order) {
    // A plain click replaces every key with this one. With Shift, starting from [A ascending], a
    // click on B gives [A ascending, B ascending], whatever order the header proposed. A further
    // Shift click on B turns it descending.
    std::vector<SortKey> keys{{column, order}};
    if (shiftClick_) {
        // Cleared at once, so a later indicator change without Shift sorts plainly.
        shiftClick_ = false;
        keys = filter_->SortKeys();
        const auto key = std::find_if(keys.begin(), keys.end(),
                                      [&](const SortKey& k) { return k.column == column; });
        if (key == keys.end()) {
            keys.push_back({column, Qt::AscendingOrder});
        } else {
            key->order =
                key->order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        }
        // The header's indicator stays on the first key.
        const QSignalBlocker still(header_);
        // The blocker stops this call from re-entering SortIndicatorMoved through
        // sortIndicatorChanged.
        header_->setSortIndicator(keys.front().column, keys.front().order);
    }
    emit sortRequested(keys);
}

// A column hidden since the folder was opened was never given a width: shown again, it gets
// the width its title and cells ask for, never none.
void ColumnHeader::ShowSection(int column) {
    header_->showSection(column);
    // Only a section narrower than the header's minimum is refitted. It takes the larger of its
    // contents' width and its size hint.
    if (header_->sectionSize(column) < header_->minimumSectionSize()) {
        view_->resizeColumnToContents(column);
        header_->resizeSection(
            column, std::max(header_->sectionSize(column), header_->sectionSizeHint(column)));
    }
}

void ColumnHeader::ShowMenu(const QPoint& pos) {
    const int column = header_->logicalIndexAt(pos);
    // Only one menu is open at a time. The menu deletes itself on close, and the QPointer then
    // reads null.
    if (menu_) menu_->close();
    auto* menu = new QMenu(view_);
    menu->setObjectName(QStringLiteral("headerMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto title = [this](int c) {
        // Ampersands in titles are doubled so that they show as text, not as mnemonics.
        return model_->headerData(c, Qt::Horizontal).toString().replace(u'&', QStringLiteral("&&"));
    };
    // A position outside every section gives -1, and then only the show items are offered.
    if (column >= 0) {
        menu->addAction(QStringLiteral("&Filter %1...").arg(title(column)), this,
                        [this, column] { EditFilter(column); });
        menu->addAction(QStringLiteral("&Clear Filter"), this,
                        [this, column] {
                            filter_->ClearColumnFilter(column);
                            emit filtersChanged();
                        })
            ->setEnabled(filter_->ColumnFilterOf(column) != nullptr);
        menu->addSeparator();
        menu->addAction(QStringLiteral("&Hide Column"), this,
                        [this, column] {
                            header_->hideSection(column);
                            KeepLayout();
                        })
            ->setEnabled(!IsFixedColumn(column));
    }
    QMenu* show = menu->addMenu(QStringLiteral("&Show Column"));
    // Walks visual positions, so hidden columns are listed in the order the header shows them.
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int c = header_->logicalIndex(visual);
        if (!header_->isSectionHidden(c)) continue;
        show->addAction(title(c), this, [this, c] {
            ShowSection(c);
            KeepLayout();
        });
    }
    show->setEnabled(!show->isEmpty());
    menu->addAction(QStringLiteral("Show &All Columns"), this,
                    [this] {
                        for (int c = 0; c < header_->count(); ++c)
                            ShowSection(c);
                        KeepLayout();
                    })
        ->setEnabled(!show->isEmpty());
    menu_ = menu;
    menu->popup(header_->mapToGlobal(pos));
}

ColumnFilterEditor* ColumnHeader::EditFilter(int column) {
    auto* editor =
        new ColumnFilterEditor(*model_, column, filter_->ColumnFilterOf(column), view_->window());
    connect(editor, &ColumnFilterEditor::applied, this, [this, column](const ColumnFilter& f) {
        filter_->SetColumnFilter(column, f);
        emit filtersChanged();
    });
    connect(editor, &ColumnFilterEditor::cleared, this, [this, column] {
        filter_->ClearColumnFilter(column);
        emit filtersChanged();
    });
    editor->adjustSize();
    // Keeps the editor within the viewport. For example, with a viewport 600 wide, an editor 250
    // wide and a section at 500, x becomes 350.
    const int x = std::clamp(header_->sectionViewportPosition(column), 0,
                             std::max(0, header_->viewport()->width() - editor->width()));
    editor->move(header_->viewport()->mapToGlobal(QPoint(x, header_->height())));
    editor->show();
    editor->setFocus(Qt::PopupFocusReason);
    return editor;
}

void ColumnHeader::KeepFixedColumnsFirst() {
    const bool wasArranging = arranging_;
    arranging_ = true;
    int visual = 0;
    // Logical columns are walked in order, and each fixed one is shown and moved to the next
    // visual place, 0 and then 1. arranging_ stops the sectionMoved handler from re-entering.
    for (int column = 0; column < header_->count(); ++column) {
        if (!IsFixedColumn(column)) continue;
        header_->showSection(column);
        if (header_->visualIndex(column) != visual)
            header_->moveSection(header_->visualIndex(column), visual);
        ++visual;
    }
    arranging_ = wasArranging;
}

void ColumnHeader::KeepLayout() {
    // Nothing is saved while arranging or without a folder. shown_ is updated even when the write
    // fails, and the failure is reported through said.
    if (arranging_ || folder_.isEmpty()) return;
    shown_ = LayoutOf(*header_, *model_);
    const QString problem = WriteFolderLayout(folder_, shown_);
    if (!problem.isEmpty()) {
        emit said(QStringLiteral("The columns' layout cannot be kept in this folder: ") + problem);
    }
}

void ColumnHeader::ShowFolderLayout(const QString& folder) {
    folder_ = folder;
    shown_ = ReadFolderLayout(folder);
    // Order and hidden columns come first, then File and Name are put back in front, then the
    // widths. arranging_ keeps all of it from being saved.
    arranging_ = true;
    ApplyOrderAndHidden(*header_, *model_, shown_);
    KeepFixedColumnsFirst();
    ApplyWidths(*header_, *model_, shown_);
    arranging_ = false;
}

void ColumnHeader::ShowFolderWidths() {
    // Set so that the sectionResized handler does not count these widths as the user's.
    arranging_ = true;
    ApplyWidths(*header_, *model_, shown_);
    arranging_ = false;
}

}  // namespace roster
