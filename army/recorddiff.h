// How two records of a unit differ, field by field: the fields whose shown values differ (what
// the editor shows, as quorvel-arm prints them and the roster marks them), and the record's other
// bytes that differ without showing, so that no difference goes unreported. quorvel-arm diff and
// the roster's comparison with a base folder both go by these, and so agree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fieldcatalogue.h"
#include "record.h"

namespace army {

// Whether the records hold the same bytes, every one of them.
bool SameRecord(const TArmyRecord& a, const TArmyRecord& b);

// Whether the field shows another value in `after` than in `before`.
bool ShownValueDiffers(const TArmyRecord& before, const TArmyRecord& after, const EditField& field);

// A field whose shown value differs, and its shown values before and after.
struct ShownDifference {
    const EditField* field;
    std::string before;  // UTF-8, as ShowValue gives it
    std::string after;
};
// Each field the editor shows whose shown value differs from `before` to `after`, in file order.
std::vector<ShownDifference> ShownDifferences(const TArmyRecord& before, const TArmyRecord& after);

// The record fields (all of them, the derived and uninterpreted ones too) whose bytes differ and
// that no entry of `shown` names, in file order: a difference the shown values do not tell.
std::vector<std::string_view> UnshownDifferences(const TArmyRecord& before,
                                                 const TArmyRecord& after,
                                                 const std::vector<ShownDifference>& shown);

}  // namespace army
