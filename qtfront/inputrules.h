// The input rules of the record's fields as Qt widgets apply them, for any Qt Widgets program
// that edits a record (the editor's window, the roster's cell editors). Nothing here knows the
// window: each rule works on a plain QLineEdit or QPlainTextEdit.
//
// Offers:
//   kNameLimit, kDescriptionLimit   the two text fields' limits in stored bytes
//   DescriptionCounterText          "Description (n/128)"
//   DiscardsNumericKey              the numeric key filter: which keys a numeric field discards
//   NumericKeyFilter                that filter as an event filter to install on a QLineEdit
//   NumericChangeText               the numeric change rule: the text a field's text becomes
//   CountsAsLeaving, kLeftEmptyText the numeric leave rule
//   DescriptionRules                the description's code page, limit, cut paste, line breaks
// The code page helpers and the name's validator (CodePageValidator) are in storedtext.h.
#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <optional>

#include "fieldcatalogue.h"
#include "record.h"

class QKeyEvent;
class QPlainTextEdit;

namespace qtfront {

// Text field limits, in stored bytes (one a character; a description's line break takes two).
inline constexpr int kNameLimit = static_cast<int>(sizeof(army::TArmyRecord::Name));
inline constexpr int kDescriptionLimit = static_cast<int>(sizeof(army::TArmyRecord::Description));

// The description's counter: "Description (" stored length "/128)".
QString DescriptionCounterText(std::size_t storedLength);

// Numeric key filter: whether a numeric field discards the key. The digits and Backspace pass;
// every other character is discarded, control characters included (Ctrl+V does not paste,
// Ctrl+Backspace deletes nothing). Keys that type no character (Delete, arrows, Home, End, Tab)
// pass.
bool DiscardsNumericKey(const QKeyEvent& key);

// The numeric key filter as an event filter: install it on a numeric QLineEdit.
class NumericKeyFilter : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Numeric change rule, for a field whose text changed to `text`: the text the field is to show
// instead (the value clamped to 0..limit in plain decimal), or nothing when the text stays (it
// is that already, or it is empty while the field has the focus). A text that is no integer
// throws army::ConvertError ("'%s' is not a valid integer value"); the field keeps it.
std::optional<QString> NumericChangeText(const QString& text, bool hasFocus,
                                         const army::EditField& field);

// Numeric leave rule: a field left empty shows kLeftEmptyText once the focus moved to another
// field for one of these reasons; a menu, a popup or another window taking it does not count.
bool CountsAsLeaving(Qt::FocusReason reason);
inline const QString kLeftEmptyText = QStringLiteral("0");

// The description's rules on a QPlainTextEdit: only characters the code page can store (and
// line breaks and the lone CR / LF symbols) stay; a change that would make the stored text
// longer than kDescriptionLimit is cut at the first inserted character that does not fit, and
// nothing after it stays; the cut is part of the change, so one undo takes back both. Every key
// that makes a line break (Shift+Return too) makes the one Return makes, stored as CR LF.
// Owned by the edit; emits changed() after each change that stands, with the stored length, and
// cut() when a change lost characters (`unstorable`: some the code page cannot store).
class DescriptionRules : public QObject {
    Q_OBJECT

  public:
    explicit DescriptionRules(QPlainTextEdit* edit);
    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    void changed(std::size_t storedLength);
    void cut(bool unstorable);

  private:
    void NoteInsertion(int position, int charsAdded);
    void CutToFit();

    QPlainTextEdit* edit_;
    int insertPos_ = 0;
    int insertLen_ = 0;
};

}  // namespace qtfront
