/*
 * Decides how each roster column is filtered, and builds, describes and applies those filters.
 * FilterKindOf picks the kind from the model and the column's field. ParseNumberCondition turns
 * typed text into the interval that NumberCondition::Holds tests. ListChoices gathers the entries
 * a list filter offers. The three factories each build a ColumnFilter of one kind, and Accepts
 * then tests a row against the part that kind fills: the condition, the ticked entries or the
 * typed text.
 */
#include "columnfilter.h"

#include <QRegularExpression>

#include <cmath>

#include "columns.h"
#include "fieldcatalogue.h"
#include "rostermodel.h"
#include "utf8text.h"

namespace roster {

// The numeric check comes first, so a numeric column is a Number filter whatever its field. A
// non-numeric File column is Text. Otherwise Name and Description fields give Text, and every
// other field kind gives List.
FilterKind FilterKindOf(const RosterModel& model, int column) {
    if (model.IsNumeric(column)) return FilterKind::Number;
    if (column == kFileColumn) return FilterKind::Text;
    const army::ValueKind kind = FieldOfColumn(column).kind;
    return kind == army::ValueKind::Name || kind == army::ValueKind::Description ? FilterKind::Text
                                                                                 : FilterKind::List;
}

QString NumberConditionForms() {
    return QStringLiteral(
        "A condition takes >= 7, > 7, <= 100, < 100, = 5 (or 5), or a range 3..6");
}

bool NumberCondition::Holds(double value) const {
    // Each end compares strictly unless it is included. The defaults are infinite, so a missing
    // end keeps every finite value. For example, "> 7" has low 7 not included: 7 fails and 7.5
    // holds.
    const bool aboveLow = lowIncluded ? value >= low : value > low;
    const bool belowHigh = highIncluded ? value <= high : value < high;
    return aboveLow && belowHigh;
}

std::optional<NumberCondition> ParseNumberCondition(const QString& text, QString& why) {
    // A number may have a sign and a decimal part after a dot or a comma. The value lambda turns
    // the comma into a dot before converting, so "2,5" reads as 2.5.
    static const QString number = QStringLiteral(R"(([-+]?\d+(?:[.,]\d+)?))");
    static const QRegularExpression compared(
        QStringLiteral(R"(^\s*(>=|<=|>|<|=)?\s*%1\s*$)").arg(number));
    static const QRegularExpression range(QStringLiteral(R"(^\s*%1\s*\.\.\s*%1\s*$)").arg(number));
    const auto value = [](const QString& digits) {
        QString plain = digits;
        return plain.replace(u',', u'.').toDouble();
    };
    why.clear();
    NumberCondition c;
    // The range form is tried before the compared form. "3..6" keeps 3 to 6 with both ends
    // included. "5..5" is accepted. "6..3" is refused, and why names both numbers as typed.
    if (const QRegularExpressionMatch m = range.match(text); m.hasMatch()) {
        c.low = value(m.captured(1));
        c.high = value(m.captured(2));
        if (c.low > c.high) {
            why = QStringLiteral(
                      "%1 is above %2: a range goes from the lower number to the "
                      "higher. %3")
                      .arg(m.captured(1), m.captured(2), NumberConditionForms());
            return std::nullopt;
        }
        return c;
    }
    const QRegularExpressionMatch m = compared.match(text);
    if (!m.hasMatch()) {
        // Blank text gets a shorter message than other text that does not match. Both messages end
        // with the list of accepted forms.
        why = (text.trimmed().isEmpty() ? QStringLiteral("No condition. ")
                                        : QStringLiteral("\"%1\" is no condition. ").arg(text)) +
              NumberConditionForms();
        return std::nullopt;
    }
    const QString op = m.captured(1);
    const double n = value(m.captured(2));
    // With no operator the capture is empty, so neither branch is taken and the number becomes
    // both ends, which is an equality. ">=" includes low and ">" excludes it.
    if (op.startsWith(u'>')) {
        c.low = n;
        c.lowIncluded = op == QStringLiteral(">=");
    } else if (op.startsWith(u'<')) {
        c.high = n;
        c.highIncluded = op == QStringLiteral("<=");
    } else {
        c.low = c.high = n;
    }
    return c;
}

QStringList ListChoices(const RosterModel& model, int column) {
    QStringList choices;
    for (const std::string_view entry : FieldOfColumn(column).entries)
        choices << qtfront::FromUtf8(entry);
    // The field's own entries keep their order. Values found only in readable rows follow, each
    // once, in std::set's QString order. Unreadable rows add nothing.
    std::set<QString> stored;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (!model.Unit(row).Readable()) continue;
        QString text = CellText(model.Unit(row), column);
        if (!choices.contains(text)) stored.insert(std::move(text));
    }
    for (const QString& text : stored)
        choices << text;
    return choices;
}

ColumnFilter ColumnFilter::Number(int column, const QString& typed, NumberCondition condition) {
    ColumnFilter f(column, FilterKind::Number);
    // The number text is trimmed for Description, while a text filter keeps its spaces because
    // they take part in the contains test.
    f.typed_ = typed.trimmed();
    f.condition_ = condition;
    return f;
}

ColumnFilter ColumnFilter::Entries(int column, const QStringList& ticked) {
    ColumnFilter f(column, FilterKind::List);
    // Stored as a set, so duplicate ticks collapse, and Description lists the entries sorted.
    f.ticked_ = {ticked.begin(), ticked.end()};
    return f;
}

ColumnFilter ColumnFilter::Text(int column, const QString& text) {
    ColumnFilter f(column, FilterKind::Text);
    f.typed_ = text;
    return f;
}

QString ColumnFilter::Description() const {
    switch (kind_) {
        case FilterKind::Number:
            return QStringLiteral("Filter: %1").arg(typed_);
        case FilterKind::Text:
            return QStringLiteral("Filter: contains \"%1\"").arg(typed_);
        case FilterKind::List: {
            QStringList shown;
            for (const QString& entry : ticked_)
                shown << (entry.isEmpty() ? QStringLiteral("(empty)") : entry);
            return QStringLiteral("Filter: one of %1").arg(shown.join(QStringLiteral(", ")));
        }
    }
    return {};
}

bool ColumnFilter::Accepts(const RosterModel& model, int row) const {
    const UnitFile& unit = model.Unit(row);
    switch (kind_) {
        case FilterKind::Number: {
            // A computed column is tested through the model, and a row without a value there is
            // refused. A stored field is read from the unit's edited values only when the unit is
            // readable.
            if (model.IsComputedColumn(column_)) {
                const std::optional<double> value = model.ComputedValue(row, column_);
                return value && condition_.Holds(*value);
            }
            if (!unit.Readable()) return false;
            return condition_.Holds(
                static_cast<double>(army::GetNumber(unit.edited, FieldOfColumn(column_).field)));
        }
        case FilterKind::Text:
            // A case-insensitive substring test on the cell's text. For example, "ork" keeps a
            // cell reading "Orkish Raiders".
            return CellText(unit, column_).contains(typed_, Qt::CaseInsensitive);
        case FilterKind::List:
            return unit.Readable() && ticked_.contains(CellText(unit, column_));
    }
    return true;
}

}  // namespace roster
