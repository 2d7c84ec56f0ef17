/*
 * Compares two records by their raw bytes and by the text ShowValue gives each editable field. It
 * then lists the remaining raw fields whose bytes differ.
 */
#include "recorddiff.h"

#include <algorithm>
#include <cstring>

namespace army {

bool SameRecord(const TArmyRecord& a, const TArmyRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool ShownValueDiffers(const TArmyRecord& before, const TArmyRecord& after,
                       const EditField& field) {
    // Fields whose bytes differ but show the same text count as equal here.
    return ShowValue(before, field).text != ShowValue(after, field).text;
}

std::vector<ShownDifference> ShownDifferences(const TArmyRecord& before, const TArmyRecord& after) {
    std::vector<ShownDifference> differences;
    for (const EditField& f : EditFieldsInFileOrder()) {
        std::string old = ShowValue(before, f).text;
        std::string now = ShowValue(after, f).text;
        if (old != now) differences.push_back({&f, std::move(old), std::move(now)});
    }
    return differences;
}

std::vector<std::string_view> UnshownDifferences(const TArmyRecord& before,
                                                 const TArmyRecord& after,
                                                 const std::vector<ShownDifference>& shown) {
    std::vector<std::string_view> fields;
    for (const ArmyField& field : ArmyFields::All) {
        const bool told = std::ranges::any_of(
            shown, [&](const ShownDifference& d) { return d.field->field.offset == field.offset; });
        if (!told && !std::ranges::equal(FieldBytes(before, field), FieldBytes(after, field))) {
            fields.push_back(field.name);
        }
    }
    return fields;
}

}  // namespace army
