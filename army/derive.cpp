/*
 * Sets the two record fields a save derives rather than the user edits: a sound marker taken from
 * the Sounds count, and the file stem of the save path, re-encoded into the record's code page.
 */
#include "derive.h"

#include <optional>

#include "codepage.h"

namespace army {

std::string FileStemOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // find, not rfind, so "a.b.arm" gives the stem "a".
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::string();
    const std::string_view stem = name.substr(0, dot);
    const std::optional<std::u32string> chars = Utf8ToChars(stem);
    if (!chars) return std::string(stem);
    std::string stored;
    for (const char32_t ch : *chars) {
        // A NUL character is never looked up and becomes '?', like any character the code page
        // lacks.
        const std::optional<std::uint8_t> byte = ch != 0 ? CharToByte(ch) : std::nullopt;
        stored.push_back(byte ? static_cast<char>(*byte) : '?');
    }
    return stored;
}

unsigned SoundMarkerFor(unsigned sounds) {
    return sounds != 0 ? 5 : 0;
}

void DeriveSavedFields(TArmyRecord& rec, std::string_view path) {
    PutNumber(rec, ArmyFields::SoundMarker, SoundMarkerFor(GetNumber(rec, ArmyFields::Sounds)));
    StrToField(rec, ArmyFields::FileStem, FileStemOf(path));
}

}  // namespace army
