// The field catalogue: every field of the record a user edits, one row each, for every front end
// (the editor's window, quorvel-arm, the roster's table). A row says which record field it is,
// the window's label over it, the name a screen reader announces and quorvel-arm prints and
// accepts, the kind of value it holds with its list of entries or its limit, and the window's
// control for it. The rows stand in the window's tab order: a row's place is its tab position.
// Adding a field is adding its row.
//
// Below the table, the rules every front end follows with it: finding a field by name, how a
// stored value is shown, and how a value given as text is checked and stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record.h"
#include "valuelists.h"

namespace army {

// What a field holds, which says how it is shown and stored.
enum class ValueKind {
    Name,         // the name: a text of the code page
    Description,  // the description: a text whose line breaks are stored as CR LF
    Number,       // a number within 0..limit
    Special,      // a special ability, stored as its code
    Terrain,      // a combat terrain, stored by its stored name
    Race,         // a race, stored by name in lower case
    MoveBonus,    // a move bonus, stored by name in lower case
    Facing,       // a facing, stored as its index
    MoveSound,    // a movement sound, stored as its index + 1
};

struct EditField {
    ArmyField field;  // the record field
    // The window's label over the field; fields that share one label ("Move bonuses") all give it.
    std::string_view label;
    // The field's own name: what a screen reader announces and the roster's column title, and the
    // name quorvel-arm prints and accepts beside the column name. The label, where the label
    // alone says which field it is.
    std::string_view name;
    ValueKind kind;
    std::span<const std::string_view> entries;  // a list's display texts, in display order
    // A number's largest value, which is also the most digits its field takes; the bytes a text
    // field stores. 0 for a list.
    int limit;
    std::string_view initialText;          // what a number's field shows in a window just opened
    std::string_view control;              // the window's control
    std::string_view column = field.name;  // the record field's name: quorvel-arm's column
};

// The table's rows, spelled with the kinds' and the record fields' short names.
namespace catalogue_rows {
namespace af = ArmyFields;
using enum ValueKind;
inline constexpr std::span<const std::string_view> kNoList;
inline constexpr auto kRows = std::to_array<EditField>({
    // clang-format off
    // field              label              name                     kind         entries              limit  initial  control
    {af::Name,            "Name",            "Name",                  Name,        kNoList,             16,    "",      "txtName"},
    {af::Strength,        "Strength",        "Strength",              Number,      kNoList,             9,     "1",     "edStrength"},
    {af::Hits,            "Hits",            "Hits",                  Number,      kNoList,             4,     "1",     "edHits"},
    {af::Move,            "Move",            "Move",                  Number,      kNoList,             99,    "16",    "edMove"},
    {af::View,            "View",            "View",                  Number,      kNoList,             7,     "1",     "edView"},
    {af::Medal,           "Medal",           "Medal",                 Number,      kNoList,             100,   "10",    "edMedal"},
    {af::Cost,            "Cost",            "Cost",                  Number,      kNoList,             10000, "10",    "edCost"},
    {af::Turns,           "Turns",           "Turns",                 Number,      kNoList,             5,     "1",     "edTurns"},
    {af::Setup,           "Setup",           "Setup",                 Number,      kNoList,             3000,  "10",    "edSetup"},
    {af::Upkeep,          "Upkeep",          "Upkeep",                Number,      kNoList,             15,    "1",     "edUpkeep"},
    {af::SpecialCode,     "Special Ability", "Special Ability",       Special,     SpecialAbilities,    0,     "",      "cbSpecial"},
    {af::SpecialValue,    "Value",           "Special Ability Value", Number,      kNoList,             9,     "1",     "edSpecial"},
    {af::CombatTerrain,   "Combat Bonus",    "Combat Bonus",          Terrain,     CombatBonusTerrains, 0,     "",      "cbCombatBonus"},
    {af::CombatValue,     "Value",           "Combat Bonus Value",    Number,      kNoList,             9,     "1",     "edCombat"},
    {af::Race,            "Race",            "Race",                  Race,        Races,               0,     "",      "cbRace1"},
    {af::SecondRace,      "Second Race",     "Second Race",           Race,        Races,               0,     "",      "cbRace2"},
    {af::MoveBonus1,      "Move bonuses",    "Move bonus 1",          MoveBonus,   MoveBonuses,         0,     "",      "cbMoveBonus1"},
    {af::MoveBonus2,      "Move bonuses",    "Move bonus 2",          MoveBonus,   MoveBonuses,         0,     "",      "cbMoveBonus2"},
    {af::MoveBonus3,      "Move bonuses",    "Move bonus 3",          MoveBonus,   MoveBonuses,         0,     "",      "cbMoveBonus3"},
    {af::MoveBonus4,      "Move bonuses",    "Move bonus 4",          MoveBonus,   MoveBonuses,         0,     "",      "cbMoveBonus4"},
    {af::MoveSound,       "Move Sound",      "Move Sound",            MoveSound,   MoveSounds,          0,     "",      "cbMoveSound"},
    {af::Sounds,          "Sounds",          "Sounds",                Number,      kNoList,             16,    "1",     "edSounds"},
    {af::Facing,          "Facing",          "Facing",                Facing,      Facings,             0,     "",      "cbFacing"},
    {af::Description,     "Description",     "Description",           Description, kNoList,             128,   "",      "txtDescription"},
    {af::Sign,            "Sign",            "Sign",                  Number,      kNoList,             65535, "1",     "edSign"},
    // clang-format on
});
}  // namespace catalogue_rows

// Every field a user edits, in the window's tab order.
inline constexpr auto FieldCatalogue = catalogue_rows::kRows;

// Looking rows up.
// A row's tab position. REQUIRES: `row` is an element of FieldCatalogue.
constexpr std::size_t TabPosition(const EditField& row) {
    return static_cast<std::size_t>(&row - FieldCatalogue.data());
}
// The row of a record field, or nullptr when the field is none a user edits.
constexpr const EditField* CatalogueRowOf(const ArmyField& field) {
    for (const EditField& row : FieldCatalogue) {
        if (row.field.offset == field.offset) return &row;
    }
    return nullptr;
}

// The rows of one kind, in tab order.
template <ValueKind kind>
constexpr auto FieldsOfKind() {
    constexpr std::size_t count = [] {
        std::size_t n = 0;
        for (const EditField& row : FieldCatalogue)
            n += row.kind == kind ? 1 : 0;
        return n;
    }();
    std::array<const EditField*, count> rows{};
    std::size_t i = 0;
    for (const EditField& row : FieldCatalogue) {
        if (row.kind == kind) rows[i++] = &row;
    }
    return rows;
}
// The numeric fields, in tab order.
inline constexpr auto NumericFields = FieldsOfKind<ValueKind::Number>();

// A number kept within 0..limit: above the limit becomes the limit, below 0 becomes 0.
constexpr std::int64_t ClampToLimit(const EditField& f, std::int64_t value) {
    return value < 0 ? 0 : (value > f.limit ? f.limit : value);
}

// Fields by name, as the command line and a CSV name them.
// Every field a user edits, in file order.
const std::vector<EditField>& EditFieldsInFileOrder();
// The field a name stands for: its column name or its name ("Second Race"), ignoring ASCII
// case; or nullptr.
const EditField* FindEditField(std::string_view name);
// Why a name is refused that FindEditField does not know, pointing at the nearest field name
// ("is no field of an army record; did you mean Strength?") or, with none near, naming them all.
std::string NoSuchField(std::string_view name);

// Stored values as texts.
// How a stored value is shown. `text` is the window's display text, or the stored value itself
// when the window cannot show it; then `windowShows` says what the window shows instead.
struct ShownValue {
    std::string text;  // UTF-8
    std::optional<std::string> windowShows;
};
ShownValue ShowValue(const TArmyRecord& rec, const EditField& field);

// Stores a value given as text (UTF-8). A value equal to what ShowValue gives is always accepted
// and leaves the field untouched. Otherwise it must satisfy the window's rules: a number within
// 0..limit, an entry of the field's list (display text or stored name, any case), a text that
// fits its field and the code page. Returns why it was refused, or nothing; a value that is no
// entry is told the list's entries ("is not a race; the races are None, Human, ...").
std::optional<std::string> ApplyValue(TArmyRecord& rec, const EditField& field,
                                      std::string_view value);

// A list's stored value and the entry the window's list selects for it.
// The entry the window's list shows for the field's stored value. `previous` is the list's
// selection before: an empty race keeps it. REQUIRES: the field is a list.
int ShownEntry(const TArmyRecord& rec, const EditField& field, int previous);
// Stores the list's entry `index`, as a save stores the list's selection; kNoEntry (a list
// without a selection) stores what the window stores for it. REQUIRES: the field is a list.
void PutEntry(TArmyRecord& rec, const EditField& field, int index);

}  // namespace army
