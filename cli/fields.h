// The record's fields as the editor lets a user edit them, for the command line: each one's
// column name, label, how its stored value is shown, and how a new value is checked and stored.
// Every rule comes from the army library, which the window uses too.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "armytypes.h"

namespace cli {

enum class ValueKind {
    Name,
    Description,
    Number,
    Special,
    Terrain,
    Race,
    MoveBonus,
    Facing,
    MoveSound
};

struct EditField {
    std::string_view column;  // the record field's name
    std::string_view label;   // as the window labels it
    ValueKind kind;
    army::ArmyField field;
    const army::NumericField* numeric = nullptr;  // for numbers: limit
};

// Every field the editor maps, in file order.
const std::vector<EditField>& EditFields();
// The field a name stands for: its column name or the label show prints ("Second Race"),
// ignoring ASCII case; or nullptr.
const EditField* FindEditField(std::string_view name);
// The display texts of the field's list, in display order; none for a number or a text.
std::span<const std::string_view> ListEntries(const EditField& field);
// Why a name is refused that FindEditField does not know, pointing at the nearest field name
// ("is no field of an army record; did you mean Strength?") or, with none near, naming them all.
std::string NoSuchField(std::string_view name);

// How a stored value is shown. `text` is the window's display text, or the stored value itself
// when the window cannot show it; then `windowShows` says what the window shows instead.
struct Shown {
    std::string text;  // UTF-8
    std::optional<std::string> windowShows;
};
Shown Show(const army::TArmyRecord& rec, const EditField& field);

// Stores a value given as text (UTF-8). A value equal to what Show gives is always accepted and
// leaves the field untouched. Otherwise it must satisfy the window's rules: a number within
// 0..limit, an entry of the field's list (display text or stored name, any case), a text that
// fits its field and the code page. Returns why it was refused, or nothing; a value that is no
// entry is told the list's entries ("is not a race; the races are None, Human, ...").
std::optional<std::string> Apply(army::TArmyRecord& rec, const EditField& field,
                                 std::string_view value);

}  // namespace cli
