/*
 * Catalogues the editable fields of an army record (text, list and numeric), sorted by their
 * offset in the record, and finds them by column or label ignoring ASCII case, suggesting the
 * nearest name when none matches. Show renders a field's stored bytes as text, together with what
 * the editor's window would show when that differs. Apply parses text back into the record. Both
 * use the same tables: DisplayListOf gives the display texts of every list kind. NamedListOf gives
 * the stored-name lists of Terrain, Race and MoveBonus, which are stored as names, while Special,
 * Facing and MoveSound are stored as numbers.
 */
#include "fields.h"

#include <algorithm>
#include <span>
#include <utility>

namespace cli {

namespace {

namespace af = army::ArmyFields;

std::string Utf8(std::string_view bytes) {
    return army::CharsToUtf8(army::BytesToChars(bytes));
}

// The entry of a list whose display text, or stored name, is the value (ignoring ASCII case).
int EntryOf(std::span<const std::string_view> display, const army::NamedList* named,
            std::string_view value) {
    // Display texts are tried first; stored names are tried only for kinds with a named list, else
    // the value is no entry.
    for (std::size_t i = 0; i < display.size(); ++i) {
        if (army::SameTextIgnoringCase(display[i], value)) return static_cast<int>(i);
    }
    return named ? army::IndexOfStoredName(*named, value) : army::kNoEntry;
}

// Only the three kinds stored as names have a named list; every other kind gets null.
const army::NamedList* NamedListOf(ValueKind kind) {
    switch (kind) {
        case ValueKind::Terrain:
            return &army::TerrainList;
        case ValueKind::Race:
            return &army::RaceList;
        case ValueKind::MoveBonus:
            return &army::MoveBonusList;
        default:
            return nullptr;
    }
}

std::span<const std::string_view> DisplayListOf(ValueKind kind) {
    switch (kind) {
        case ValueKind::Special:
            return army::SpecialAbilities;
        case ValueKind::Facing:
            return army::Facings;
        case ValueKind::MoveSound:
            return army::MoveSounds;
        default:
            // Terrain, Race and MoveBonus take their display texts from their named list.
            return NamedListOf(kind)->display;
    }
}

// What a list's entries are called, one and all: "a race", "the races".
std::pair<std::string_view, std::string_view> EntriesCalled(ValueKind kind) {
    switch (kind) {
        case ValueKind::Special:
            return {"a special ability", "the special abilities"};
        case ValueKind::Terrain:
            return {"a combat terrain", "the terrains"};
        case ValueKind::Race:
            return {"a race", "the races"};
        case ValueKind::MoveBonus:
            return {"a move bonus", "the move bonuses"};
        case ValueKind::Facing:
            return {"a facing", "the facings"};
        default:
            return {"a move sound", "the move sounds"};
    }
}

// "is not a race; the races are None, Human, ...": what a refused list value is told.
std::string NotAnEntry(ValueKind kind) {
    // The message lists every display text of the kind, comma-separated, in list order.
    const auto [one, all] = EntriesCalled(kind);
    std::string out = "is not " + std::string(one) + "; " + std::string(all) + " are ";
    const std::span<const std::string_view> entries = DisplayListOf(kind);
    for (std::size_t i = 0; i < entries.size(); ++i)
        out += (i > 0 ? ", " : "") + std::string(entries[i]);
    return out;
}

// The edits that turn one name into the other (ignoring ASCII case): inserting, deleting or
// replacing a character, or swapping two neighbours.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    const std::string x = army::LowerCase(a);
    const std::string y = army::LowerCase(b);
    // d[i][j] holds the edits between the first i characters of x and the first j of y; the first
    // row and column count pure insertions or deletions.
    std::vector<std::vector<std::size_t>> d(x.size() + 1, std::vector<std::size_t>(y.size() + 1));
    for (std::size_t i = 0; i <= x.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= y.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        for (std::size_t j = 1; j <= y.size(); ++j) {
            const std::size_t replace = d[i - 1][j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
            // A swap of neighbours costs one: for "raec" against "race", at i = j = 4 the swapped
            // pair "ec"/"ce" gives d[2][2] + 1 = 1, where replacing both would cost 2.
            if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[x.size()][y.size()];
}

// A list entry shown from its index, or the stored value when the window shows something else.
Shown ListShown(std::span<const std::string_view> display, int index, int windowIndex,
                std::string stored) {
    // A window index of kNoEntry gives an empty window text.
    const std::string windowText =
        windowIndex == army::kNoEntry ? std::string() : std::string(display[windowIndex]);
    // Only when the stored entry is the one the window shows is a single text returned; otherwise
    // the stored value comes first and the window's text second.
    if (index != army::kNoEntry && index == windowIndex) return {windowText, std::nullopt};
    return {std::move(stored), windowText};
}

std::optional<std::string> ApplyText(army::TArmyRecord& rec, const EditField& f,
                                     std::string_view value) {
    std::optional<std::u32string> chars = army::Utf8ToChars(value);
    if (!chars) return "is not valid UTF-8";
    std::optional<std::string> bytes;
    if (f.kind == ValueKind::Description) {
        std::u32string lines;  // any line break of the CSV is one line break of the description
        for (std::size_t i = 0; i < chars->size(); ++i) {
            const char32_t c = (*chars)[i];
            // A CR LF pair keeps only its LF, and a lone CR becomes LF: "a\r\nb\rc" becomes
            // "a\nb\nc".
            if (c == U'\r' && i + 1 < chars->size() && (*chars)[i + 1] == U'\n') continue;
            lines.push_back(c == U'\r' ? U'\n' : c);
        }
        bytes = army::CharsToDescription(lines);
    } else {
        bytes = army::CharsToBytes(*chars);
    }
    if (!bytes) return "holds a character the army file cannot store";
    // The width counts stored bytes, after the conversion above.
    if (bytes->size() > f.field.width) {
        return "is longer than the field's " + std::to_string(f.field.width) +
               (f.kind == ValueKind::Description ? " bytes (a line break takes two)"
                                                 : " characters");
    }
    army::StrToField(rec, f.field, *bytes);
    return std::nullopt;
}

std::optional<std::string> ApplyNumber(army::TArmyRecord& rec, const EditField& f,
                                       std::string_view value) {
    std::int32_t n = 0;
    try {
        // StrToInt throws ConvertError for text that is no integer.
        n = army::StrToInt(value);
    } catch (const army::ConvertError&) {
        return "is not a valid integer value";
    }
    // Accepted values run from 0 to the field's limit inclusive.
    if (n < 0) return "is below 0";
    if (n > f.numeric->limit) return "is above the limit " + std::to_string(f.numeric->limit);
    army::PutNumber(rec, f.field, n);
    return std::nullopt;
}

}  // namespace

const std::vector<EditField>& EditFields() {
    // The catalogue is built on the first call and kept for later calls; pointers into it stay
    // valid because it never changes.
    static const std::vector<EditField> fields = [] {
        auto of = [](const army::ArmyField& field, std::string_view label, ValueKind kind) {
            return EditField{field.name, army::NameOfField(field, label), kind, field};
        };
        std::vector<EditField> all{
            of(af::Name, "Name", ValueKind::Name),
            of(af::Description, "Description", ValueKind::Description),
            of(af::Race, "Race", ValueKind::Race),
            of(af::SecondRace, "Second Race", ValueKind::Race),
            of(af::MoveBonus1, "Move bonuses", ValueKind::MoveBonus),
            of(af::MoveBonus2, "Move bonuses", ValueKind::MoveBonus),
            of(af::MoveBonus3, "Move bonuses", ValueKind::MoveBonus),
            of(af::MoveBonus4, "Move bonuses", ValueKind::MoveBonus),
            of(af::CombatTerrain, "Combat Bonus", ValueKind::Terrain),
            of(af::SpecialCode, "Special Ability", ValueKind::Special),
            of(af::MoveSound, "Move Sound", ValueKind::MoveSound),
            of(af::Facing, "Facing", ValueKind::Facing),
        };
        for (const army::NumericField& n : army::NumericFields) {
            all.push_back({n.field.name, army::NameOfField(n.field, n.label), ValueKind::Number,
                           n.field, &n});
        }
        // Sorting by offset makes field lists and the suggestion search follow the record's
        // layout.
        std::ranges::sort(all, {}, [](const EditField& f) { return f.field.offset; });
        return all;
    }();
    return fields;
}

// Column and label are both accepted; the first field in offset order that matches either wins.
const EditField* FindEditField(std::string_view name) {
    for (const EditField& f : EditFields()) {
        if (army::SameTextIgnoringCase(f.column, name) || army::SameTextIgnoringCase(f.label, name))
            return &f;
    }
    return nullptr;
}

// Free text and numbers have no entries to offer, so their span is empty.
std::span<const std::string_view> ListEntries(const EditField& f) {
    switch (f.kind) {
        case ValueKind::Name:
        case ValueKind::Description:
        case ValueKind::Number:
            return {};
        default:
            return DisplayListOf(f.kind);
    }
}

std::string NoSuchField(std::string_view name) {
    const EditField* nearest = nullptr;
    // The most edits allowed is a third of the name's length, at least 2: a 4-character name
    // allows 2, a 12-character name allows 4.
    std::size_t best = name.size() / 3 < 2 ? 2 : name.size() / 3;  // the most edits suggested
    for (const EditField& f : EditFields()) {
        for (const std::string_view known : {f.column, f.label}) {
            const std::size_t distance = EditDistance(name, known);
            // After a first match, only a strictly smaller distance replaces it, so on a tie the
            // field earlier in offset order is kept.
            if (distance <= best && (!nearest || distance < best)) {
                nearest = &f;
                best = distance;
            }
        }
    }
    std::string out = "is no field of an army record";
    // The suggestion always names the column, even when the label was the closer text.
    if (nearest) return out + "; did you mean " + std::string(nearest->column) + "?";
    out += "; the fields are ";
    for (const EditField& f : EditFields())
        out += std::string(f.column) + (&f == &EditFields().back() ? "" : ", ");
    return out;
}

Shown Show(const army::TArmyRecord& rec, const EditField& f) {
    const std::string text = army::FieldToStr(rec, f.field);
    // Only number-kind fields are read as numbers; text fields leave it 0.
    const unsigned number =
        f.field.kind == army::FieldKind::Number ? army::GetNumber(rec, f.field) : 0;
    switch (f.kind) {
        case ValueKind::Name:
            return {Utf8(text), std::nullopt};
        case ValueKind::Description:
            return {army::CharsToUtf8(army::DescriptionToChars(text)), std::nullopt};
        case ValueKind::Number: {
            const auto shown = army::ClampToLimit(*f.numeric, number);
            // When the clamped value differs from the stored one, the stored number is the text
            // and the clamped one is what the window shows.
            if (shown == number) return {std::to_string(number), std::nullopt};
            return {std::to_string(number), std::to_string(shown)};
        }
        case ValueKind::Special:
            return ListShown(army::SpecialAbilities,
                             army::SpecialIndexOfCode(static_cast<int>(number)),
                             army::ShownSpecialIndex(number), std::to_string(number));
        case ValueKind::Facing:
            return ListShown(army::Facings, army::FacingIndex(static_cast<int>(number)),
                             army::FacingIndex(static_cast<int>(number)), std::to_string(number));
        case ValueKind::MoveSound:
            return ListShown(army::MoveSounds, army::MoveSoundIndex(static_cast<int>(number)),
                             army::MoveSoundIndex(static_cast<int>(number)),
                             std::to_string(number));
        case ValueKind::Terrain:
        case ValueKind::Race:
        case ValueKind::MoveBonus: {
            const army::NamedList& list = *NamedListOf(f.kind);
            // An empty stored name has no entry, so ListShown returns the empty stored text beside
            // the window's choice.
            const int index = text.empty() ? army::kNoEntry : army::IndexOfStoredName(list, text);
            // In a window just opened an empty race keeps the initial "None".
            const int windowIndex = f.kind == ValueKind::Terrain ? army::ShownTerrainIndex(text)
                                    : f.kind == ValueKind::Race  ? army::ShownRaceIndex(text, 0)
                                                                 : army::ShownMoveBonusIndex(text);
            return ListShown(list.display, index, windowIndex, Utf8(text));
        }
    }
    return {};
}

std::optional<std::string> Apply(army::TArmyRecord& rec, const EditField& f,
                                 std::string_view value) {
    // A value equal to the shown text leaves the bytes untouched: a number stored above its limit
    // is shown as its stored value, so writing that text back is not refused as above the limit.
    if (Show(rec, f).text == value) return std::nullopt;
    switch (f.kind) {
        case ValueKind::Name:
        case ValueKind::Description:
            return ApplyText(rec, f, value);
        case ValueKind::Number:
            return ApplyNumber(rec, f, value);
        default:
            break;
    }
    // The remaining kinds are lists: the value must name an entry by display text or stored name.
    const int index = EntryOf(DisplayListOf(f.kind), NamedListOf(f.kind), value);
    if (index == army::kNoEntry) return NotAnEntry(f.kind);
    switch (f.kind) {
        case ValueKind::Special:
            // A special ability stores the code belonging to the chosen entry, not its index.
            army::PutNumber(rec, f.field, army::SpecialCodeOf(army::SpecialAbilities[index]));
            break;
        case ValueKind::Facing:
            // A facing stores its list index as the number.
            army::PutNumber(rec, f.field, index);
            break;
        case ValueKind::MoveSound:
            // A move sound stores the number MoveSoundNumber gives for the entry's index.
            army::PutNumber(rec, f.field, army::MoveSoundNumber(index));
            break;
        default:
            // Named lists store the entry's stored name as text.
            army::StrToField(rec, f.field, army::StoredName(*NamedListOf(f.kind), index));
    }
    return std::nullopt;
}

}  // namespace cli
