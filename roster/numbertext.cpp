/*
 * Turns number text as spreadsheets write it into a plain decimal, or a reason it is no whole
 * number.
 */
#include "numbertext.h"

#include <QRegularExpression>

namespace roster {

NumberText ReadSpreadsheetNumber(const QString& text) {
    QString plain = text.trimmed();
    // "1 000" becomes "1000".
    plain.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F}\\x{2009}]")));
    static const QRegularExpression grouped(
        QStringLiteral("^([-+]?)(\\d{1,3}(?:,\\d{3})+)(\\.\\d*)?$"));
    static const QRegularExpression simple(QStringLiteral("^([-+]?)(\\d+)(\\.\\d*)?$"));
    QRegularExpressionMatch m = grouped.match(plain);
    if (!m.hasMatch()) m = simple.match(plain);
    if (!m.hasMatch()) return text;  // no number a spreadsheet writes: the field's rule says why
    // "12.0" and "12." pass; "12.5" is refused.
    const QString fraction = m.captured(3).mid(1);
    for (const QChar digit : fraction) {
        if (digit != u'0') return NotWholeNumber{QStringLiteral("is not a whole number")};
    }
    QString digits = m.captured(2);
    digits.remove(u',');
    // A "+" is dropped; leading zeros are kept.
    return (m.captured(1) == QStringLiteral("-") ? QStringLiteral("-") : QString()) + digits;
}

QString KeptToLimits(const QString& given, int limit) {
    if (given.startsWith(u'-')) return QStringLiteral("%1 is below 0; set to 0").arg(given);
    return QStringLiteral("%1 is above %2; set to %2").arg(given).arg(limit);
}

}  // namespace roster
