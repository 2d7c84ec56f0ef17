#include "valuelists.h"

#include <algorithm>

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
    for (std::size_t i = 0; i < SpecialAbilities.size(); ++i) {
        if (SpecialCodeOf(SpecialAbilities[i]) == code) return static_cast<int>(i);
    }
    return kNoEntry;
}

std::string StoredName(const NamedList& list, int index) {
    const auto i = static_cast<std::size_t>(index);
    return list.stored.empty() ? LowerCase(list.display[i]) : std::string(list.stored[i]);
}

int IndexOfStoredName(const NamedList& list, std::string_view name) {
    for (std::size_t i = 0; i < list.display.size(); ++i) {
        if (SameTextIgnoringCase(StoredName(list, static_cast<int>(i)), name)) {
            return static_cast<int>(i);
        }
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
