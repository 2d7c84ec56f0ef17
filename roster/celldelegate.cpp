#include "celldelegate.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "armytypes.h"
#include "columns.h"
#include "inputrules.h"
#include "prompts.h"
#include "storedtext.h"

namespace roster {

namespace {

QString FromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Lines the description's editor shows at once.
constexpr int kDescriptionLines = 5;

// The numeric key filter of a cell: the window's filter, except that Return, Enter and Escape
// reach the table, which ends the edit with them.
class NumericCellKeys : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto& key = static_cast<const QKeyEvent&>(*event);
        switch (key.key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
                return false;
            default:
                return editor::DiscardsNumericKey(key);
        }
    }
};

}  // namespace

QWidget* CellDelegate::NumberEditor(QWidget* parent, const army::NumericField& field) const {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("numberCellEditor"));
    edit->setMaxLength(field.limit);
    edit->installEventFilter(new NumericCellKeys(edit));
    connect(edit, &QLineEdit::textChanged, edit, [edit, &field] {
        try {
            if (const auto shown =
                    editor::NumericChangeText(edit->text(), edit->hasFocus(), field)) {
                edit->setText(*shown);
                edit->setCursorPosition(0);
            }
        } catch (const army::ConvertError& e) {
            ShowWarning(edit->window(), QString::fromUtf8(e.what()) + u'.');
        }
    });
    return edit;
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const {
    const cli::EditField& field = FieldOfColumn(index.column());
    switch (field.kind) {
        case cli::ValueKind::Number:
            return NumberEditor(parent, *field.numeric);
        case cli::ValueKind::Name: {
            auto* edit = new QLineEdit(parent);
            edit->setObjectName(QStringLiteral("nameCellEditor"));
            edit->setValidator(new editor::CodePageValidator(editor::kNameLimit, edit));
            return edit;
        }
        case cli::ValueKind::Description: {
            auto* edit = new QPlainTextEdit(parent);
            edit->setObjectName(QStringLiteral("descriptionCellEditor"));
            edit->setTabChangesFocus(true);
            new editor::DescriptionRules(edit);
            return edit;
        }
        default:
            break;
    }
    auto* list = new QComboBox(parent);
    list->setObjectName(QStringLiteral("listCellEditor"));
    for (std::string_view entry : cli::ListEntries(field))
        list->addItem(FromView(entry));
    return list;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* list = qobject_cast<QComboBox*>(editor)) {
        // A stored value the list has no entry for leaves the list without a selection.
        list->setCurrentIndex(list->findText(text));
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(editor)) {
        lines->setPlainText(text);
        lines->selectAll();
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
    }
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
    if (auto* list = qobject_cast<QComboBox*>(editor)) {
        if (list->currentIndex() >= 0) model->setData(index, list->currentText());
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(editor)) {
        model->setData(index, editor::DescriptionShown(*lines));
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        const bool number = FieldOfColumn(index.column()).kind == cli::ValueKind::Number;
        // Leaving a numeric cell empty stores what leaving an empty numeric field shows.
        model->setData(index,
                       number && edit->text().isEmpty() ? editor::kLeftEmptyText : edit->text());
    }
}

void CellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    if (qobject_cast<QPlainTextEdit*>(editor)) {
        QRect r = editor->geometry();
        r.setWidth(std::max(r.width(), 320));
        r.setHeight(editor->fontMetrics().lineSpacing() * kDescriptionLines + 12);
        editor->setGeometry(r);
    }
}

}  // namespace roster
