/*
 * Converts between the record's stored bytes and Qt strings through the army code page functions.
 * The shown-side filters (StorableOnly, DescriptionAccepts) remove unstorable characters before
 * conversion. If a conversion still fails, value_or gives an empty string. CodePageValidator edits
 * the line edit's text in place with the same filter and then trims it to the limit.
 */
#include "storedtext.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>

#include "codepage.h"

namespace qtfront {

QString ShownText(std::string_view bytes) {
    return QString::fromStdU32String(army::BytesToChars(bytes));
}

QString ShownDescription(std::string_view bytes) {
    return QString::fromStdU32String(army::DescriptionToChars(bytes));
}

std::string StoredText(const QString& text) {
    return army::CharsToBytes(StorableOnly(text).toStdU32String()).value_or(std::string());
}

std::string StoredDescription(const QString& shown) {
    std::u32string chars = shown.toStdU32String();
    std::erase_if(chars, [](char32_t ch) { return !DescriptionAccepts(ch); });
    return army::CharsToDescription(chars).value_or(std::string());
}

QString StorableOnly(const QString& text, int* pos) {
    QString out;
    const int cursor = pos ? *pos : 0;
    // Pairs surrogates, so a character outside the BMP is kept or dropped whole and moves the
    // cursor by two units.
    for (int i = 0; i < text.size();) {
        char32_t ch = text[i].unicode();
        int units = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        if (army::CharToByte(ch)) {
            out.append(text.mid(i, units));
        } else if (pos && i < cursor) {
            *pos -= units;
        }
        i += units;
    }
    return out;
}

bool DescriptionAccepts(char32_t ch) {
    return ch == U'\n' || ch == army::kLoneCrSymbol || ch == army::kLoneLfSymbol ||
           (ch != U'\r' && army::CharToByte(ch));
}

QString DescriptionShown(const QPlainTextEdit& edit) {
    QString raw = edit.document()->toRawText();
    // The raw text separates paragraphs with U+2029.
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

CodePageValidator::CodePageValidator(int limit, QObject* parent)
    : QValidator(parent), limit_(limit) {}

// The edit's text before the change fitted, so what is too much now was inserted just before
// the cursor: the tail of the insertion goes.
QValidator::State CodePageValidator::validate(QString& input, int& pos) const {
    input = StorableOnly(input, &pos);
    const int excess = static_cast<int>(input.size()) - limit_;
    if (excess > 0) {
        // Example: limit 5, "abcde" with "XYZ" pasted at 2 gives "abXYZcde", pos 5, excess 3, so
        // from is 2; the result is "abcde" and pos is 2.
        const int from = std::clamp(pos - excess, 0, limit_);
        input.remove(from, excess);
        pos = from;
    }
    return Acceptable;
}

}  // namespace qtfront
