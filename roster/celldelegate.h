// The cell editors, each under the editor window's input rules: a numeric cell takes digits only
// and keeps its value within 0..limit; a list cell is a drop-down of the list's entries (no free
// text); the name keeps to its 16 bytes and the code page; the description is a multi-line edit
// within its 128 bytes, a line break counting two, with the window's "(n/128)" counter.
//
// A cell never opens a message box: a pasted text a numeric cell cannot take is refused on the
// spot (the cell keeps its last valid text) and said in one line through refused(). Return and
// Enter end the edit of a one-line cell and ask to move down (Shift: up) through moveRequested().
// A cell whose value differs from the base folder's has a mark in its top left corner, apart
// from the background that marks an unsaved edit, so that a cell can show both.
#pragma once

#include <QStyledItemDelegate>

#include <functional>
#include <span>
#include <string_view>

#include "fieldcatalogue.h"

namespace roster {

class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

  signals:
    void refused(const QString& message) const;
    void moveRequested(int rows) const;

  protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

  private:
    QWidget* NumberEditor(QWidget* parent, const army::EditField& field) const;
    // A function that says a line through refused().
    std::function<void(const QString&)> Say() const;
};

}  // namespace roster
