// A filter on one column of the roster: a number column keeps the rows whose value meets a
// condition (">= 7", "< 100", "= 5" or "5", a range "3..6"), a list column the rows holding one
// of the ticked entries, a text column (File, Name, Description) the rows whose text contains a
// given one, ignoring case. The table keeps the rows every filter keeps (see RosterFilter).
#pragma once

#include <QString>
#include <QStringList>

#include <limits>
#include <optional>
#include <set>

namespace roster {

class RosterModel;

// What a column is filtered by: a number condition, ticked entries, or a text.
enum class FilterKind { Number, List, Text };
FilterKind FilterKindOf(const RosterModel& model, int column);

// The forms a number condition takes, as a refused one is told.
QString NumberConditionForms();

// A number condition as the interval it keeps; either end may be open or left out.
struct NumberCondition {
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    bool lowIncluded = true;
    bool highIncluded = true;
    bool Holds(double value) const;
};

// A condition as typed, or nothing with why it was refused in `why`.
std::optional<NumberCondition> ParseNumberCondition(const QString& text, QString& why);

// The entries a list column's filter offers to tick: the field's list, then every other value
// the rows hold as stored (a value the Unit Editor cannot show).
QStringList ListChoices(const RosterModel& model, int column);

class ColumnFilter {
  public:
    // REQUIRES: the column's kind (FilterKindOf) is the filter's.
    static ColumnFilter Number(int column, const QString& typed, NumberCondition condition);
    static ColumnFilter Entries(int column, const QStringList& ticked);
    static ColumnFilter Text(int column, const QString& text);

    FilterKind Kind() const { return kind_; }
    // The condition as typed (a number or a text filter), or the ticked entries (a list's).
    const QString& Typed() const { return typed_; }
    const std::set<QString>& Ticked() const { return ticked_; }
    // What the filter keeps, as the column's header tooltip says it.
    QString Description() const;
    // Whether the filter keeps the model's row.
    bool Accepts(const RosterModel& model, int row) const;

  private:
    ColumnFilter(int column, FilterKind kind) : column_(column), kind_(kind) {}

    int column_;
    FilterKind kind_;
    QString typed_;
    NumberCondition condition_;
    std::set<QString> ticked_;
};

}  // namespace roster
