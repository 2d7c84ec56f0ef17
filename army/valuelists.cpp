#include "valuelists.h"

#include <algorithm>
#include <array>

namespace army {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

}  // namespace

std::string LowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
    return out;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

int HexToInt(std::string_view text) {
    unsigned value = 0;
    for (char c : text)
        value = value * 16 + static_cast<unsigned>(HexDigitValue(c));
    return static_cast<int>(value);
}

int SpecialCodeOf(std::string_view displayText) {
    return HexToInt(displayText.substr(0, 2));
}

int SpecialIndexOfCode(int code) {
    // The first entry of each code, looked up at once: every record shown asks for its own.
    static const std::array<int, 256> firstOfCode = [] {
        std::array<int, 256> table;
        table.fill(kNoEntry);
        for (std::size_t i = SpecialAbilities.size(); i-- > 0;) {
            const int entryCode = SpecialCodeOf(SpecialAbilities[i]);
            if (entryCode >= 0 && entryCode < 256)
                table[static_cast<std::size_t>(entryCode)] = static_cast<int>(i);
        }
        return table;
    }();
    // Two hex digits make every entry's code one of 0..255.
    return code >= 0 && code < 256 ? firstOfCode[static_cast<std::size_t>(code)] : kNoEntry;
}

std::string StoredName(const NamedList& list, int index) {
    const auto i = static_cast<std::size_t>(index);
    return list.stored.empty() ? LowerCase(list.display[i]) : std::string(list.stored[i]);
}

int IndexOfStoredName(const NamedList& list, std::string_view name) {
    for (std::size_t i = 0; i < list.display.size(); ++i) {
        // A list without stored names stores the display text in lower case, and the
        // comparison ignores case: the display text itself compares the same, with no copy.
        const std::string_view stored = list.stored.empty() ? list.display[i] : list.stored[i];
        if (SameTextIgnoringCase(stored, name)) return static_cast<int>(i);
    }
    return kNoEntry;
}

int MoveSoundNumber(int index) {
    return index + 1;
}

int MoveSoundIndex(int number) {
    const int index = number - 1;
    return (index >= 0 && index < static_cast<int>(MoveSounds.size())) ? index : kNoEntry;
}

int FacingIndex(int number) {
    return (number >= 0 && number < static_cast<int>(Facings.size())) ? number : kNoEntry;
}

}  // namespace army
