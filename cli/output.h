// How records are printed: show's aligned text with the window's labels or JSON, and the lines
// that say which shown values differ between two records.
#pragma once

#include <string>
#include <vector>

#include "commandfields.h"
#include "gather.h"
#include "record.h"
#include "recorddiff.h"

namespace cli {

// Every field under its label, one per line; when `named`, after a line naming the file.
void PrintText(const LoadedFile& file, bool named, bool raw);
// What the editor shows instead of a stored value it cannot show: the text in double quotes,
// or "no entry".
std::string EditorShows(const std::string& windowShows);
// One JSON object: File, every field by column name, StoredOnly, and with `raw` the fields a
// save derives and the uninterpreted bytes in hex.
std::string JsonObject(const LoadedFile& file, bool raw);

// A field whose shown value differs between two records, and the line that says so:
// "Strength: '4' -> '7'", each value as show prints it, in single quotes, control characters
// escaped.
struct FieldChange {
    const EditField* field;
    std::string line;
};
std::string ChangeLine(const army::ShownDifference& difference);
// Each field the editor shows whose value differs from `before` to `after`, in file order
// (army::ShownDifferences): what import --dry-run and diff print.
std::vector<FieldChange> ChangedFields(const army::TArmyRecord& before,
                                       const army::TArmyRecord& after);

}  // namespace cli
