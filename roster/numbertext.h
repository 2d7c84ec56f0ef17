// Numbers as spreadsheets copy them: "1,000", "1 000" and "12.0" stand for whole numbers, and
// are read as such where they are exact; "12.5" is no whole number and is refused, named.
#pragma once

#include <QString>

#include <variant>

namespace roster {

// A whole number in plain decimal ("-1000"), or why the text is none.
struct NotWholeNumber {
    QString reason;
};
using NumberText = std::variant<QString, NotWholeNumber>;

// The plain decimal a spreadsheet's number text stands for: spaces (also no-break and thin
// ones) and commas between groups of three digits are dropped, and so is a fraction of zeros.
// A text with no digit at all is returned as it is, for the field's own rule to judge.
NumberText ReadSpreadsheetNumber(const QString& text);

// What keeping a number to a field's limits did, as the user is told: "12 is above 9; set to 9",
// "-3 is below 0; set to 0".
QString KeptToLimits(const QString& given, int limit);

}  // namespace roster
