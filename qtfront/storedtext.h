// The record's texts in Qt's strings, through the army file's code page, for any Qt Widgets
// program that shows or edits a name or a description (the editor's window, the roster's cells).
//
// Offers:
//   ShownText, ShownDescription   stored bytes -> the text a widget shows
//   StoredText, StoredDescription a widget's text -> the bytes the record stores
//   StorableOnly                  a text without the characters the code page cannot hold
//   DescriptionAccepts            whether a character may stand in a shown description
//   DescriptionShown              a QPlainTextEdit's description, read past Qt's conversions
//   CodePageValidator             a QValidator for a single-line edit: code page and limit
// The input rules built on these (limits, cutting a paste, numeric fields) are in inputrules.h.
#pragma once

#include <QString>
#include <QValidator>

#include <string>
#include <string_view>

class QPlainTextEdit;

namespace qtfront {

// Stored bytes as the characters of the code page.
QString ShownText(std::string_view bytes);
// A stored description as an edit shows it: CR LF a line break ('\n'), a lone CR or LF its
// visible symbol.
QString ShownDescription(std::string_view bytes);

// The bytes that store a text (the name); characters the code page cannot hold are left out.
std::string StoredText(const QString& text);
// The bytes that store a shown description; characters it cannot hold are left out.
std::string StoredDescription(const QString& shown);

// The text without the characters the code page cannot store. `pos`, when given, is a cursor
// position in `text` and is moved back past the removed characters before it.
QString StorableOnly(const QString& text, int* pos = nullptr);

// A storable character, a line break ('\n'), or the symbol of a lone CR or LF.
bool DescriptionAccepts(char32_t ch);

// The description's characters as the edit holds them, each line break as '\n'. Read through
// the raw text: toPlainText() would turn a no-break space (0xA0) into a blank.
QString DescriptionShown(const QPlainTextEdit& edit);

// Keeps a single-line edit to what a text field of `limit` characters can store: characters the
// code page cannot hold are dropped as they are typed or pasted, and what still does not fit is
// cut from the inserted text at the first character that does not fit. The edit's own maximum
// length is to stay unset: it would cut a paste before the unstorable characters are gone.
class CodePageValidator : public QValidator {
  public:
    CodePageValidator(int limit, QObject* parent);
    State validate(QString& input, int& pos) const override;

  private:
    int limit_;
};

}  // namespace qtfront
