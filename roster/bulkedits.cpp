/*
 * Turns selected cells into lists of CellValue for the window to set. Fill Down and Fill Right
 * copy the first cell of each group into the rest, Set Value repeats one text, Scale computes
 * whole numbers from an amount, and Replace rewrites Name and Description texts. Nothing here
 * changes the model. An amount is parsed into an exact fraction, numerator over denominator, and
 * applied with 64-bit integer arithmetic, rounding half away from zero.
 */
#include "bulkedits.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>

#include "columns.h"
#include "fieldcatalogue.h"
#include "record.h"
#include "utf8text.h"

namespace roster {

namespace {

// An amount's digits: at most this many before the point and after it, so that a number of any
// field times the amount is exact in 64 bits.
constexpr int kWholeDigits = 6;
// The largest amount allowed is 999999.999: numerator 999999999 over denominator 1000.
constexpr int kDecimals = 3;

// The cells a value may be put into, grouped by `key` (a column for Fill Down, a shown row for
// Fill Right) and ordered within each group by `order`; the first of each group is copied into
// the others. A source in a row that cannot be read has no value to copy: its group is left out.
template <typename Key, typename Order>
std::vector<CellValue> Fill(const RosterModel& model, const std::vector<SelectedCell>& cells,
                            Key key, Order order) {
    // Only value columns are grouped, so the file column is never a source or a target.
    std::map<int, std::vector<SelectedCell>> groups;
    for (const SelectedCell& c : cells) {
        if (IsValueColumn(c.column)) groups[key(c)].push_back(c);
    }
    std::vector<CellValue> values;
    for (auto& [k, group] : groups) {
        // Sorting by on-screen position puts the top (or leftmost) cell first: cells in one column
        // on shown rows 7, 2 and 5 take row 2's text into rows 5 and 7.
        std::ranges::sort(group, {}, order);
        const SelectedCell& source = group.front();
        const UnitFile& unit = model.Unit(source.row);
        // A source that cannot be read has no text, so its whole group is left out.
        if (!unit.Readable()) continue;
        const QString text = CellText(unit, source.column);
        for (std::size_t i = 1; i < group.size(); ++i)
            values.push_back({group[i].row, group[i].column, text});
    }
    return values;
}

// Rounds numerator / denominator (denominator > 0) to a whole number, half away from zero.
std::int64_t RoundedQuotient(std::int64_t numerator, std::int64_t denominator) {
    // C++ division truncates toward zero, and the remainder takes the numerator's sign. Some
    // examples: 7/2 gives 3, rest 1, and 2 >= 2 rounds it to 4; -7/2 gives -3, rest -1, which
    // rounds to -4; 5/3 gives 1, rest 2, and 4 >= 3 rounds it to 2.
    std::int64_t quotient = numerator / denominator;
    const std::int64_t rest = numerator % denominator;
    if (2 * (rest < 0 ? -rest : rest) >= denominator) quotient += numerator < 0 ? -1 : 1;
    return quotient;
}

}  // namespace

bool IsValueColumn(int column) {
    // Only columns after kFileColumn and below ColumnCount() qualify.
    return column > kFileColumn && column < ColumnCount();
}

std::vector<CellValue> FillDownValues(const RosterModel& model,
                                      const std::vector<SelectedCell>& cells) {
    return Fill(
        model, cells, [](const SelectedCell& c) { return c.column; },
        [](const SelectedCell& c) { return c.shownRow; });
}

std::vector<CellValue> FillRightValues(const RosterModel& model,
                                       const std::vector<SelectedCell>& cells) {
    return Fill(
        model, cells, [](const SelectedCell& c) { return c.shownRow; },
        [](const SelectedCell& c) { return c.shownColumn; });
}

std::vector<CellValue> SetValueValues(const std::vector<SelectedCell>& cells,
                                      const QString& value) {
    std::vector<CellValue> values;
    for (const SelectedCell& c : cells) {
        // The same text is given to each value-column cell; cells in other columns are dropped.
        if (IsValueColumn(c.column)) values.push_back({c.row, c.column, value});
    }
    return values;
}

QStringList EntriesOf(const std::vector<SelectedCell>& cells) {
    // A std::set visits the columns in ascending order; each entry is added once, at its first
    // appearance.
    std::set<int> columns;
    for (const SelectedCell& c : cells) {
        if (IsValueColumn(c.column)) columns.insert(c.column);
    }
    QStringList entries;
    for (const int column : columns) {
        for (const std::string_view entry : FieldOfColumn(column).entries) {
            const QString text = qtfront::FromUtf8(entry);
            if (!entries.contains(text)) entries << text;
        }
    }
    return entries;
}

QString ScaleForms() {
    return QStringLiteral(
        "Give a percentage (+10 %, -5 %), an amount to add (+3, -5) or a factor (x 1.5, "
        "* 1.5)");
}

std::variant<ScaleAmount, QString> ReadScaleAmount(const QString& text) {
    QString plain = text.trimmed();
    // The typeset minus and multiplication signs are turned into their ASCII forms before
    // matching.
    plain.replace(QChar(0x2212), u'-');  // the minus sign of typeset text
    plain.replace(QChar(0x00D7), u'x');  // the multiplication sign
    // Either x, X or * followed by an optional sign (a factor), or a sign that must be given. Then
    // come digits, an optional point with decimals, and an optional %. So "+10 %" is a percentage,
    // "-5" an offset and "x 1.5" a factor, while "10 %" with no sign fails.
    static const QRegularExpression form(
        QStringLiteral("^(?:([xX*])\\s*([+-]?)|([+-]))\\s*(\\d+)(?:\\.(\\d*))?\\s*(%?)$"));
    const QRegularExpressionMatch m = form.match(plain);
    if (!m.hasMatch()) return QStringLiteral("\"%1\" is no amount. %2.").arg(text, ScaleForms());
    const bool factor = !m.captured(1).isEmpty();
    const bool percent = !m.captured(6).isEmpty();
    if (factor && percent) {
        return QStringLiteral("\"%1\" is no amount: a factor takes no %. %2.")
            .arg(text, ScaleForms());
    }
    QString whole = m.captured(4);
    // Leading zeros are stripped but the last digit is kept ("007" gives "7", "0" stays "0").
    // Trailing decimal zeros are stripped too ("1.500" leaves "5"), so they count toward neither
    // limit.
    whole.remove(QRegularExpression(QStringLiteral("^0+(?=\\d)")));
    QString decimals = m.captured(5);
    decimals.remove(QRegularExpression(QStringLiteral("0+$")));
    if (whole.size() > kWholeDigits || decimals.size() > kDecimals) {
        return QStringLiteral(
                   "\"%1\" is no amount: it takes at most %2 digits before the point "
                   "and %3 after it")
            .arg(text)
            .arg(kWholeDigits)
            .arg(kDecimals);
    }
    // The denominator is 10 to the number of decimals. In "x 1.5" the parts "1" and "5" join into
    // numerator 15 over denominator 10.
    std::int64_t denominator = 1;
    for (qsizetype i = 0; i < decimals.size(); ++i)
        denominator *= 10;
    std::int64_t numerator = (whole + decimals).toLongLong();
    const QString sign = factor ? m.captured(2) : m.captured(3);
    if (sign == QStringLiteral("-")) numerator = -numerator;
    const auto kind = factor    ? ScaleAmount::Kind::Factor
                      : percent ? ScaleAmount::Kind::Percent
                                : ScaleAmount::Kind::Offset;
    return ScaleAmount{kind, numerator, denominator};
}

std::int64_t Scaled(std::int64_t value, const ScaleAmount& amount) {
    const std::int64_t d = amount.denominator;
    switch (amount.kind) {
        case ScaleAmount::Kind::Percent:
            // Percent multiplies by (100d + n)/(100d): 200 at +10 % gives 200*110/100 = 220.
            return RoundedQuotient(value * (100 * d + amount.numerator), 100 * d);
        case ScaleAmount::Kind::Offset:
            // Offset adds n/d: 7 at +2.5 gives (70 + 25)/10 = 9.5, which rounds to 10.
            return RoundedQuotient(value * d + amount.numerator, d);
        case ScaleAmount::Kind::Factor:
            // Factor multiplies by n/d: 7 at x 1.5 gives 105/10 = 10.5, which rounds to 11.
            return RoundedQuotient(value * amount.numerator, d);
    }
    return value;
}

ScaleResult Scale(const RosterModel& model, const std::vector<SelectedCell>& cells,
                  const ScaleAmount& amount) {
    ScaleResult result;
    for (const SelectedCell& c : cells) {
        const UnitFile& unit = model.Unit(c.row);
        // A cell outside a number column or in an unreadable row is only counted, and gets no
        // value.
        if (!IsNumberColumn(c.column) || !unit.Readable()) {
            ++result.notNumbers;
            continue;
        }
        const std::int64_t value = army::GetNumber(unit.edited, FieldOfColumn(c.column).field);
        result.values.push_back({c.row, c.column, QString::number(Scaled(value, amount))});
        // Each scaled column is listed once and sorted, for the step's name.
        if (!std::ranges::count(result.columns, c.column)) result.columns.push_back(c.column);
    }
    std::ranges::sort(result.columns);
    return result;
}

bool IsTextColumn(int column) {
    if (column == kFileColumn || column >= ColumnCount()) return false;
    const army::ValueKind kind = FieldOfColumn(column).kind;
    // Only fields of kind Name or Description take Find/Replace.
    return kind == army::ValueKind::Name || kind == army::ValueKind::Description;
}

std::vector<CellValue> ReplaceInTexts(const RosterModel& model,
                                      const std::vector<SelectedCell>& cells, const QString& found,
                                      const QString& replacement, Qt::CaseSensitivity matchCase) {
    std::vector<CellValue> values;
    // An empty search text yields no values.
    if (found.isEmpty()) return values;
    for (const SelectedCell& c : cells) {
        const UnitFile& unit = model.Unit(c.row);
        if (!IsTextColumn(c.column) || !unit.Readable()) continue;
        const QString text = CellText(unit, c.column);
        QString replaced = text;
        replaced.replace(found, replacement, matchCase);
        // Only texts the replacement altered give a value, so an empty result means nothing
        // matched.
        if (replaced != text) values.push_back({c.row, c.column, replaced});
    }
    return values;
}

std::vector<SelectedCell> TextCellsOfRows(const std::vector<int>& rows) {
    std::vector<SelectedCell> cells;
    for (std::size_t shown = 0; shown < rows.size(); ++shown) {
        for (int column = 1; column < ColumnCount(); ++column) {
            if (IsTextColumn(column)) {
                // The shown row is the row's position in `rows`; the shown column is the model
                // column itself.
                cells.push_back({rows[shown], column, static_cast<int>(shown), column});
            }
        }
    }
    return cells;
}

}  // namespace roster
