#include "inputrules.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "codepage.h"
#include "fieldcatalogue.h"
#include "integers.h"
#include "storedtext.h"

namespace qtfront {

namespace {

// Keys that type no character: X11 reports a text for some of them (Delete, Tab), so they are
// recognised by the key.
bool TypesNoCharacter(int key) {
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete:
        case Qt::Key_Insert:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

// Backspace types the backspace character only on its own or with Shift; with Ctrl, Alt or Meta
// it is a command of the edit (delete a word, undo), which types no backspace.
bool IsPlainBackspace(const QKeyEvent& key) {
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return key.key() == Qt::Key_Backspace && !(key.modifiers() & commands);
}

bool IsDigit(const QString& text) {
    return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
}

}  // namespace

QString DescriptionCounterText(std::size_t storedLength) {
    return QStringLiteral("Description (%1/%2)").arg(storedLength).arg(kDescriptionLimit);
}

bool DiscardsNumericKey(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Backspace) return !IsPlainBackspace(key);
    if (TypesNoCharacter(key.key())) return false;
    const Qt::KeyboardModifiers mods = key.modifiers();
    const bool control = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    if (control && key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) return true;
    return !key.text().isEmpty() && !IsDigit(key.text());
}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress)
        return DiscardsNumericKey(*static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

std::optional<QString> NumericChangeText(const QString& text, bool hasFocus,
                                         const army::EditField& field) {
    if (text.isEmpty() && hasFocus) return std::nullopt;
    const std::int64_t value = army::ClampToLimit(field, army::StrToInt(text.toStdString()));
    QString shown = QString::number(value);
    if (shown == text) return std::nullopt;
    return shown;
}

bool CountsAsLeaving(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason ||
           reason == Qt::OtherFocusReason;
}

DescriptionRules::DescriptionRules(QPlainTextEdit* edit) : QObject(edit), edit_(edit) {
    edit->installEventFilter(this);
    connect(edit->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int charsAdded) { NoteInsertion(position, charsAdded); });
    connect(edit, &QPlainTextEdit::textChanged, this, &DescriptionRules::CutToFit);
}

// A key that makes a line break of another kind (Shift+Return makes U+2028, which no army file
// can store) is handed on as the Return it stands for.
bool DescriptionRules::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::InsertLineSeparator)) {
        QKeyEvent plainReturn(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                              QStringLiteral("\r"));
        QCoreApplication::sendEvent(edit_, &plainReturn);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void DescriptionRules::NoteInsertion(int position, int charsAdded) {
    insertPos_ = position;
    insertLen_ = charsAdded;
}

// Of what the last change inserted, characters the code page cannot store are dropped; the
// first storable one that no longer fits the limit ends the insertion, and nothing after it
// stays. The removal joins the change's undo step.
void DescriptionRules::CutToFit() {
    const QString shown = DescriptionShown(*edit_);
    const int size = static_cast<int>(shown.size());
    const int begin = std::clamp(insertPos_, 0, size);
    const int end = std::clamp(begin + insertLen_, begin, size);
    insertLen_ = 0;

    std::size_t stored =
        army::StoredDescriptionLength((shown.left(begin) + shown.mid(end)).toStdU32String());
    std::vector<int> drop;  // positions to remove, ascending
    bool unstorable = false;
    for (int i = begin; i < end; ++i) {
        const char32_t ch = shown[i].unicode();
        if (!DescriptionAccepts(ch)) {
            unstorable = true;
            drop.push_back(i);
        } else if (stored + army::StoredLength(ch) > static_cast<std::size_t>(kDescriptionLimit)) {
            for (int j = i; j < end; ++j)
                drop.push_back(j);
            break;
        } else {
            stored += army::StoredLength(ch);
        }
    }
    if (drop.empty()) {
        emit changed(stored);
        return;
    }
    emit cut(unstorable);
    QTextCursor cursor(edit_->document());
    cursor.joinPreviousEditBlock();
    for (auto it = drop.rbegin(); it != drop.rend(); ++it) {
        cursor.setPosition(*it);
        cursor.setPosition(*it + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();  // the removal is a change of its own, which emits changed()
}

}  // namespace qtfront
