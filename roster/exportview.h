// File > Export View...: what the table shows as a CSV roster, the rows the sort and the filters
// keep in their order, the columns the header shows in its order (computed columns too), with
// the quoting and the spreadsheet-formula rule of `quorvel-arm export`.
#pragma once

#include <QString>

#include <string>

class QTableView;

namespace roster {

class RosterModel;

// The CSV text (UTF-8, CR LF line ends, a header row of the column titles).
std::string ViewCsv(const QTableView& view, const RosterModel& model);
// Writes it to `path`, replacing a file there atomically; refuses an army file as the target
// (also one a symbolic link names), so that an export never replaces a unit. Returns why it
// could not, or an empty text.
QString WriteViewCsv(const QTableView& view, const RosterModel& model, const QString& path);

}  // namespace roster
