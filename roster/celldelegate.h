// The cell editors, each under the editor window's input rules: a numeric cell takes digits only
// and keeps its value within 0..limit; a list cell is a drop-down of the list's entries (no free
// text); the name keeps to its 16 bytes and the code page; the description is a multi-line edit
// within its 128 bytes, a line break counting two.
#pragma once

#include <QStyledItemDelegate>

#include <span>
#include <string_view>

#include "fields.h"

namespace roster {

class CellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

  private:
    QWidget* NumberEditor(QWidget* parent, const army::NumericField& field) const;
};

}  // namespace roster
