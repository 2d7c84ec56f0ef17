#include "fieldcatalogue.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "codepage.h"
#include "errors.h"
#include "integers.h"
#include "shown.h"

namespace army {

namespace {

// Every text row's limit is its field's width.
static_assert(std::ranges::all_of(FieldCatalogue, [](const EditField& f) {
    const bool text = f.kind == ValueKind::Name || f.kind == ValueKind::Description;
    return !text || f.limit == static_cast<int>(f.field.width);
}));

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char b) { return static_cast<unsigned char>(b) < 0x80; });
}

std::string Utf8(std::string_view bytes) {
    // The code page's first half is ASCII, which UTF-8 writes as it is.
    if (IsAscii(bytes)) return std::string(bytes);
    return CharsToUtf8(BytesToChars(bytes));
}

// A description's text: its CR LF a line break, a lone CR or LF the symbol the editor shows.
std::string DescriptionUtf8(std::string_view bytes) {
    const bool plain = IsAscii(bytes) && bytes.find_first_of("\r\n") == std::string_view::npos;
    if (plain) return std::string(bytes);
    return CharsToUtf8(DescriptionToChars(bytes));
}

// The list of a field whose entries are stored by name, or nullptr.
const NamedList* NamedListOf(ValueKind kind) {
    switch (kind) {
        case ValueKind::Terrain:
            return &TerrainList;
        case ValueKind::Race:
            return &RaceList;
        case ValueKind::MoveBonus:
            return &MoveBonusList;
        default:
            return nullptr;
    }
}

// The entry of a list whose display text, or stored name, is the value (ignoring ASCII case).
int EntryOf(const EditField& f, std::string_view value) {
    for (std::size_t i = 0; i < f.entries.size(); ++i) {
        if (SameTextIgnoringCase(f.entries[i], value)) return static_cast<int>(i);
    }
    const NamedList* named = NamedListOf(f.kind);
    return named ? IndexOfStoredName(*named, value) : kNoEntry;
}

// The entry whose stored value the field holds, or kNoEntry.
int StoredEntry(const TArmyRecord& rec, const EditField& f) {
    if (const NamedList* named = NamedListOf(f.kind)) {
        const std::string_view text = FieldText(rec, f.field);
        return text.empty() ? kNoEntry : IndexOfStoredName(*named, text);
    }
    const int number = static_cast<int>(GetNumber(rec, f.field));
    switch (f.kind) {
        case ValueKind::Special:
            return SpecialIndexOfCode(number);
        case ValueKind::Facing:
            return FacingIndex(number);
        default:
            return MoveSoundIndex(number);
    }
}

// The stored value itself, as text: the name for a list stored by name, else the number.
std::string StoredText(const TArmyRecord& rec, const EditField& f) {
    if (NamedListOf(f.kind)) return Utf8(FieldText(rec, f.field));
    return std::to_string(GetNumber(rec, f.field));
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
std::string NotAnEntry(const EditField& f) {
    const auto [one, all] = EntriesCalled(f.kind);
    std::string out = "is not " + std::string(one) + "; " + std::string(all) + " are ";
    for (std::size_t i = 0; i < f.entries.size(); ++i)
        out += (i > 0 ? ", " : "") + std::string(f.entries[i]);
    return out;
}

// The edits that turn one name into the other (ignoring ASCII case): inserting, deleting or
// replacing a character, or swapping two neighbours; any count above `bound` is given as
// bound + 1. A cell of the table whose row and column are more than `bound` apart counts more
// edits than that, so only the band around the diagonal is worked out and the rest holds
// bound + 1; three rows are kept (a swap looks two rows back), on the stack for a name as short
// as the fields' names. The count stops once two rows in a row are all above the bound, since
// no later row can then come back under it.
std::size_t EditDistance(std::string_view x, std::string_view y, std::size_t bound) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    const std::size_t over = bound + 1;
    const std::size_t apart = x.size() > y.size() ? x.size() - y.size() : y.size() - x.size();
    if (apart > bound) return over;  // the edits are at least the difference in length
    constexpr std::size_t kStackWidth = 32;
    const std::size_t width = y.size() + 1;
    std::array<std::size_t, 3 * kStackWidth> onStack{};
    std::vector<std::size_t> onHeap;
    if (width > kStackWidth) onHeap.resize(3 * width);
    std::size_t* before = width > kStackWidth ? onHeap.data() : onStack.data();  // row i - 2
    std::size_t* above = before + width;                                         // row i - 1
    std::size_t* current = above + width;                                        // row i
    for (std::size_t j = 0; j < width; ++j)
        above[j] = std::min(j, over);
    bool aboveOver = false;  // whether every count of row i - 1 is above the bound
    for (std::size_t i = 1; i <= x.size(); ++i) {
        const std::size_t first = i > bound ? i - bound : 1;
        const std::size_t last = std::min(width - 1, i + bound);
        current[0] = std::min(i, over);
        if (first > 1) current[first - 1] = over;
        std::size_t least = current[0];
        const char xi = lower(x[i - 1]);
        for (std::size_t j = first; j <= last; ++j) {
            const char yj = lower(y[j - 1]);
            std::size_t count = above[j - 1] + (xi == yj ? 0 : 1);
            if (above[j] + 1 < count) count = above[j] + 1;
            if (current[j - 1] + 1 < count) count = current[j - 1] + 1;
            if (i > 1 && j > 1 && xi == lower(y[j - 2]) && lower(x[i - 2]) == yj &&
                before[j - 2] + 1 < count)
                count = before[j - 2] + 1;
            current[j] = std::min(count, over);
            if (current[j] < least) least = current[j];
        }
        if (last + 1 < width) current[last + 1] = over;
        if (least > bound && aboveOver) return over;
        aboveOver = least > bound;
        std::swap(before, above);
        std::swap(above, current);
    }
    return above[y.size()];
}

// A list's value: the entry's display text, or the stored value when the window shows
// something else.
ShownValue ListShown(const TArmyRecord& rec, const EditField& f) {
    const int index = StoredEntry(rec, f);
    // In a window just opened an empty race keeps the initial "None".
    const int windowIndex = ShownEntry(rec, f, 0);
    const std::string windowText =
        windowIndex == kNoEntry ? std::string()
                                : std::string(f.entries[static_cast<std::size_t>(windowIndex)]);
    if (index != kNoEntry && index == windowIndex) return {windowText, std::nullopt};
    return {StoredText(rec, f), windowText};
}

std::optional<std::string> ApplyText(TArmyRecord& rec, const EditField& f, std::string_view value) {
    std::optional<std::u32string> chars = Utf8ToChars(value);
    if (!chars) return "is not valid UTF-8";
    std::optional<std::string> bytes;
    if (f.kind == ValueKind::Description) {
        std::u32string lines;  // any line break of the CSV is one line break of the description
        for (std::size_t i = 0; i < chars->size(); ++i) {
            const char32_t c = (*chars)[i];
            if (c == U'\r' && i + 1 < chars->size() && (*chars)[i + 1] == U'\n') continue;
            lines.push_back(c == U'\r' ? U'\n' : c);
        }
        bytes = CharsToDescription(lines);
    } else {
        bytes = CharsToBytes(*chars);
    }
    if (!bytes) return "holds a character the army file cannot store";
    if (bytes->size() > static_cast<std::size_t>(f.limit)) {
        return "is longer than the field's " + std::to_string(f.limit) +
               (f.kind == ValueKind::Description ? " bytes (a line break takes two)"
                                                 : " characters");
    }
    StrToField(rec, f.field, *bytes);
    return std::nullopt;
}

std::optional<std::string> ApplyNumber(TArmyRecord& rec, const EditField& f,
                                       std::string_view value) {
    std::int32_t n = 0;
    try {
        n = StrToInt(value);
    } catch (const ConvertError&) {
        return "is not a valid integer value";
    }
    if (n < 0) return "is below 0";
    if (n > f.limit) return "is above the limit " + std::to_string(f.limit);
    PutNumber(rec, f.field, n);
    return std::nullopt;
}

}  // namespace

const std::vector<EditField>& EditFieldsInFileOrder() {
    static const std::vector<EditField> fields = [] {
        std::vector<EditField> all(FieldCatalogue.begin(), FieldCatalogue.end());
        std::ranges::sort(all, {}, [](const EditField& f) { return f.field.offset; });
        return all;
    }();
    return fields;
}

const EditField* FindEditField(std::string_view name) {
    for (const EditField& f : EditFieldsInFileOrder()) {
        if (SameTextIgnoringCase(f.column, name) || SameTextIgnoringCase(f.name, name)) return &f;
    }
    return nullptr;
}

std::string NoSuchField(std::string_view name) {
    const std::vector<EditField>& fields = EditFieldsInFileOrder();
    const EditField* nearest = nullptr;
    std::size_t best = name.size() / 3 < 2 ? 2 : name.size() / 3;  // the most edits suggested
    for (const EditField& f : fields) {
        // Most fields' names are their column names: those are measured once.
        const std::string_view names[] = {f.column, f.name};
        const std::size_t count = SameTextIgnoringCase(f.name, f.column) ? 1 : 2;
        for (const std::string_view known : std::span(names, count)) {
            const std::size_t distance = EditDistance(name, known, best);
            if (distance <= best && (!nearest || distance < best)) {
                nearest = &f;
                best = distance;
            }
        }
    }
    std::string out = "is no field of an army record";
    if (nearest) return out + "; did you mean " + std::string(nearest->column) + "?";
    out += "; the fields are ";
    for (const EditField& f : fields)
        out += std::string(f.column) + (&f == &fields.back() ? "" : ", ");
    return out;
}

ShownValue ShowValue(const TArmyRecord& rec, const EditField& f) {
    switch (f.kind) {
        case ValueKind::Name:
            return {Utf8(FieldText(rec, f.field)), std::nullopt};
        case ValueKind::Description:
            return {DescriptionUtf8(FieldText(rec, f.field)), std::nullopt};
        case ValueKind::Number: {
            const unsigned number = GetNumber(rec, f.field);
            const auto shown = ClampToLimit(f, number);
            if (shown == number) return {std::to_string(number), std::nullopt};
            return {std::to_string(number), std::to_string(shown)};
        }
        default:
            return ListShown(rec, f);
    }
}

std::optional<std::string> ApplyValue(TArmyRecord& rec, const EditField& f,
                                      std::string_view value) {
    if (ShowValue(rec, f).text == value) return std::nullopt;
    switch (f.kind) {
        case ValueKind::Name:
        case ValueKind::Description:
            return ApplyText(rec, f, value);
        case ValueKind::Number:
            return ApplyNumber(rec, f, value);
        default:
            break;
    }
    const int index = EntryOf(f, value);
    if (index == kNoEntry) return NotAnEntry(f);
    PutEntry(rec, f, index);
    return std::nullopt;
}

int ShownEntry(const TArmyRecord& rec, const EditField& f, int previous) {
    switch (f.kind) {
        case ValueKind::Special:
            return ShownSpecialIndex(GetNumber(rec, f.field));
        case ValueKind::Terrain:
            return ShownTerrainIndex(FieldText(rec, f.field));
        case ValueKind::Race:
            return ShownRaceIndex(FieldText(rec, f.field), previous);
        case ValueKind::MoveBonus:
            return ShownMoveBonusIndex(FieldText(rec, f.field));
        case ValueKind::Facing:
            return FacingIndex(static_cast<int>(GetNumber(rec, f.field)));
        default:
            return MoveSoundIndex(static_cast<int>(GetNumber(rec, f.field)));
    }
}

void PutEntry(TArmyRecord& rec, const EditField& f, int index) {
    const bool none = index == kNoEntry;
    if (const NamedList* named = NamedListOf(f.kind)) {
        StrToField(rec, f.field, none ? std::string() : StoredName(*named, index));
        return;
    }
    switch (f.kind) {
        case ValueKind::Special:
            PutNumber(rec, f.field,
                      SpecialCodeOf(none ? std::string_view()
                                         : f.entries[static_cast<std::size_t>(index)]));
            break;
        case ValueKind::Facing:
            PutNumber(rec, f.field, index);
            break;
        default:
            PutNumber(rec, f.field, MoveSoundNumber(index));
    }
}

}  // namespace army
