#include "celldelegate.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPolygon>
#include <QRegularExpression>

#include "codepage.h"
#include "columns.h"
#include "errors.h"
#include "fieldcatalogue.h"
#include "inputrules.h"
#include "numbertext.h"
#include "record.h"
#include "rostermodel.h"
#include "storedtext.h"
#include "utf8text.h"

#include <functional>

namespace roster {

namespace {

// Lines the description's editor shows at once.
constexpr int kDescriptionLines = 5;
// The mark of a cell that differs from the base folder's: a triangle in its top left corner.
const QColor kBaseMarkColour(0, 90, 200);
constexpr int kBaseMarkSize = 7;

// The numeric key filter of a cell: the window's filter, except that Return, Enter and Escape
// reach the table, which ends the edit with them.
class NumericCellKeys : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // A cell keeps a spreadsheet's editing keys: a paste goes through the change rule.
        for (const auto keys : {QKeySequence::Paste, QKeySequence::Copy, QKeySequence::Cut,
                                QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo}) {
            if (key.matches(keys)) return false;
        }
        switch (key.key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
                return false;
            default:
                return qtfront::DiscardsNumericKey(key);
        }
    }
};

// The name's rule, saying in `said` when it left characters out of what was typed or pasted.
class NameCellValidator : public qtfront::CodePageValidator {
  public:
    NameCellValidator(QObject* parent, std::function<void(const QString&)> said)
        : CodePageValidator(qtfront::kNameLimit, parent), said_(std::move(said)) {}
    State validate(QString& input, int& pos) const override {
        const QString before = input;
        const State state = CodePageValidator::validate(input, pos);
        if (input == before) return state;
        said_(qtfront::StorableOnly(before) != before
                  ? QStringLiteral("Name: characters an army file cannot store were left out")
                  : QStringLiteral("Name: cut to the %1 characters a name holds")
                        .arg(qtfront::kNameLimit));
        return state;
    }

  private:
    std::function<void(const QString&)> said_;
};

// The description's cell editor: the window's rules, and its counter along the bottom edge.
class DescriptionCellEditor : public QPlainTextEdit {
  public:
    DescriptionCellEditor(QWidget* parent, std::function<void(const QString&)> said)
        : QPlainTextEdit(parent) {
        setObjectName(QStringLiteral("descriptionCellEditor"));
        setTabChangesFocus(true);
        counter_ = new QLabel(this);
        counter_->setObjectName(QStringLiteral("descriptionCellCounter"));
        counter_->setAutoFillBackground(true);
        counter_->setContentsMargins(4, 0, 4, 0);
        setViewportMargins(0, 0, 0, counter_->sizeHint().height());
        auto* rules = new qtfront::DescriptionRules(this);
        connect(rules, &qtfront::DescriptionRules::changed, this, &DescriptionCellEditor::Count);
        connect(rules, &qtfront::DescriptionRules::cut, this, [said](bool unstorable) {
            said(unstorable ? QStringLiteral("Description: characters an army file cannot "
                                             "store were left out")
                            : QStringLiteral("Description: cut to the %1 bytes a description "
                                             "holds (a line break takes two)")
                                  .arg(qtfront::kDescriptionLimit));
        });
    }
    void Count(std::size_t storedLength) {
        counter_->setText(qtfront::DescriptionCounterText(storedLength));
        PlaceCounter();
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        PlaceCounter();
    }

  private:
    void PlaceCounter() {
        const QRect inside = contentsRect();
        const int height = counter_->sizeHint().height();
        counter_->setGeometry(inside.left(), inside.bottom() - height + 1, inside.width(), height);
    }

    QLabel* counter_;
};

// An editor's rectangle moved (and, past its size, shrunk) to lie inside the table's viewport.
QRect InsideOf(QRect r, const QWidget* area) {
    if (!area) return r;
    r.setWidth(std::min(r.width(), area->width()));
    r.setHeight(std::min(r.height(), area->height()));
    if (r.right() > area->width() - 1) r.moveRight(area->width() - 1);
    if (r.bottom() > area->height() - 1) r.moveBottom(area->height() - 1);
    r.moveTopLeft({std::max(r.left(), 0), std::max(r.top(), 0)});
    return r;
}

bool IsOneLineEditor(const QObject* editor) {
    return qobject_cast<const QLineEdit*>(editor) || qobject_cast<const QComboBox*>(editor);
}

}  // namespace

std::function<void(const QString&)> CellDelegate::Say() const {
    return [this](const QString& message) { emit refused(message); };
}

QWidget* CellDelegate::NumberEditor(QWidget* parent, const army::EditField& field) const {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("numberCellEditor"));
    edit->setMaxLength(field.limit);
    edit->installEventFilter(new NumericCellKeys(edit));
    // The numeric change rule, with the text it last let stand to go back to: a paste of a text
    // that is no number is taken back at once, and said in the status bar, never in a box
    // (a modal box run from here would outlive the editor it was opened from).
    connect(edit, &QLineEdit::textChanged, edit, [this, edit, &field] {
        const QString text = edit->text();
        const auto refuse = [&](const QString& reason) {
            const QString lastValid = edit->property("lastValid").toString();
            emit refused(QStringLiteral("%1: \"%2\" %3; the cell keeps %4")
                             .arg(qtfront::FromUtf8(field.name), text, reason,
                                  lastValid.isEmpty() ? QStringLiteral("no value") : lastValid));
            edit->setText(lastValid);
        };
        const NumberText read = ReadSpreadsheetNumber(text);
        if (const auto* why = std::get_if<NotWholeNumber>(&read)) return refuse(why->reason);
        const QString& plain = std::get<QString>(read);
        std::optional<QString> shown;
        try {
            shown = qtfront::NumericChangeText(plain, edit->hasFocus(), field);
        } catch (const army::ConvertError&) {
            // Digits beyond any integer are above the limit too.
            static const QRegularExpression digits(QStringLiteral("^-?\\d+$"));
            if (!digits.match(plain).hasMatch()) return refuse(QStringLiteral("is no number"));
            shown = plain.startsWith(u'-') ? QStringLiteral("0") : QString::number(field.limit);
        }
        if (!shown && plain != text) shown = plain;
        if (shown && !plain.isEmpty() && *shown != plain) {  // the rule kept to the limits
            emit refused(qtfront::FromUtf8(field.name) + QStringLiteral(": ") +
                         KeptToLimits(plain, field.limit));
        }
        edit->setProperty("lastValid", shown.value_or(text));
        if (shown) {
            edit->setText(*shown);
            edit->setCursorPosition(static_cast<int>(shown->size()));
        }
    });
    return edit;
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.data(kBaseDiffersRole).toBool()) return;
    const QPoint corner = option.rect.topLeft();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kBaseMarkColour);
    painter->drawPolygon(
        QPolygon({corner, corner + QPoint(kBaseMarkSize, 0), corner + QPoint(0, kBaseMarkSize)}));
    painter->restore();
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const {
    const army::EditField& field = FieldOfColumn(index.column());
    switch (field.kind) {
        case army::ValueKind::Number:
            return NumberEditor(parent, field);
        case army::ValueKind::Name: {
            auto* edit = new QLineEdit(parent);
            edit->setObjectName(QStringLiteral("nameCellEditor"));
            edit->setValidator(new NameCellValidator(edit, Say()));
            return edit;
        }
        case army::ValueKind::Description:
            return new DescriptionCellEditor(parent, Say());
        default:
            break;
    }
    auto* list = new QComboBox(parent);
    list->setObjectName(QStringLiteral("listCellEditor"));
    for (std::string_view entry : field.entries)
        list->addItem(qtfront::FromUtf8(entry));
    return list;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* list = qobject_cast<QComboBox*>(editor)) {
        // A stored value the list has no entry for leaves the list without a selection.
        list->setCurrentIndex(list->findText(text));
    } else if (auto* lines = dynamic_cast<DescriptionCellEditor*>(editor)) {
        lines->setPlainText(text);
        lines->Count(army::StoredDescriptionLength(text.toStdU32String()));
        lines->selectAll();
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setProperty("lastValid", text);
        edit->setText(text);
    }
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
    if (auto* list = qobject_cast<QComboBox*>(editor)) {
        if (list->currentIndex() >= 0) model->setData(index, list->currentText());
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(editor)) {
        model->setData(index, qtfront::DescriptionShown(*lines));
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        const bool number = FieldOfColumn(index.column()).kind == army::ValueKind::Number;
        // Leaving a numeric cell empty stores what leaving an empty numeric field shows.
        model->setData(index,
                       number && edit->text().isEmpty() ? qtfront::kLeftEmptyText : edit->text());
    }
}

void CellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    if (auto* list = qobject_cast<QComboBox*>(editor)) {  // wide enough for its entries
        QRect r = list->geometry();
        r.setWidth(std::max(r.width(), list->sizeHint().width()));
        list->setGeometry(InsideOf(r, list->parentWidget()));
        return;
    }
    if (!qobject_cast<QPlainTextEdit*>(editor)) return;
    // Taller and wider than its cell, but inside the table's viewport, so that its counter and
    // last lines are never cut off at the table's edge.
    QRect r = editor->geometry();
    r.setWidth(std::max(r.width(), 320));
    r.setHeight(editor->fontMetrics().lineSpacing() * kDescriptionLines + 12 +
                editor->findChild<QLabel*>()->sizeHint().height());
    editor->setGeometry(InsideOf(r, editor->parentWidget()));
}

bool CellDelegate::eventFilter(QObject* editor, QEvent* event) {
    if (event->type() == QEvent::KeyPress && qobject_cast<QPlainTextEdit*>(editor)) {
        // Tab and Shift+Tab move on to the next or previous cell, as from any other cell,
        // rather than out of the table.
        const int key = static_cast<const QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            auto* widget = static_cast<QWidget*>(editor);
            emit commitData(widget);
            emit closeEditor(widget, key == Qt::Key_Tab ? QAbstractItemDelegate::EditNextItem
                                                        : QAbstractItemDelegate::EditPreviousItem);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && IsOneLineEditor(editor)) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
        const auto mods = key.modifiers() & ~Qt::KeypadModifier;
        if (enter && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
            auto* widget = static_cast<QWidget*>(editor);
            emit commitData(widget);
            emit closeEditor(widget, QAbstractItemDelegate::NoHint);
            emit moveRequested(mods == Qt::ShiftModifier ? -1 : 1);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

}  // namespace roster
