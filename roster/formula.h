// A computed column's expression: arithmetic over a record's number fields, named as the record
// names them (`Strength * Hits / Cost * 1000`, `Move + View`), parsed and evaluated by muparser.
// Besides muparser's operators and functions (min, max, sum, avg, abs, rint, `c ? a : b` ...),
// `if(c, a, b)` chooses as spreadsheets do.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "record.h"

namespace roster {

class Formula {
  public:
    // A formula that cannot be used, and why: the parser's message, always with the position
    // where it found the fault (counted from 0, as muparser counts), -1 where it names none.
    struct Fault {
        std::string message;
        int position = -1;
    };

    // Parses `expression`; a fault when it is no formula over the record's number fields.
    static std::unique_ptr<Formula> Parse(const std::string& expression, Fault& fault);
    ~Formula();

    // The value for a record; none where it is not a finite number (a division by zero, the
    // square root of a negative number).
    std::optional<double> Evaluate(const army::TArmyRecord& rec) const;

  private:
    struct Parser;
    explicit Formula(std::unique_ptr<Parser> parser);
    std::unique_ptr<Parser> parser_;
};

}  // namespace roster
