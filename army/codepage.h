// The code page of the record's text fields: Windows-1252, with the five bytes it leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) taken as the control characters of the same number,
// so every byte 1..255 is exactly one character and back. Byte 0 ends a text and is no character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace army {

// REQUIRES: byte != 0.
char32_t ByteToChar(std::uint8_t byte);
// The byte that stores the character, or nothing when the code page cannot hold it.
std::optional<std::uint8_t> CharToByte(char32_t ch);

// Whole texts: stored bytes to Unicode, and back (nothing when any character cannot be stored).
std::u32string BytesToChars(std::string_view bytes);
std::optional<std::string> CharsToBytes(std::u32string_view chars);

// Descriptions store a line break as CR LF. A lone CR or LF (other tools write them) has no
// character of its own in the edit, so it is shown as the visible symbol U+240D or U+240A, which
// the code page cannot otherwise hold, and stored back as the byte it was.
inline constexpr char32_t kLoneCrSymbol = U'\u240D';
inline constexpr char32_t kLoneLfSymbol = U'\u240A';
// Stored bytes to the shown text: CR LF becomes '\n', a lone CR or LF its symbol.
std::u32string DescriptionToChars(std::string_view bytes);
// The shown text back to bytes: '\n' becomes CR LF, the symbols their single bytes.
std::optional<std::string> CharsToDescription(std::u32string_view chars);
// The number of bytes a character of the shown text takes when stored: a line break is CR LF.
constexpr std::size_t StoredLength(char32_t shownChar) {
    return shownChar == U'\n' ? 2 : 1;
}
// The number of bytes the shown text takes when stored.
std::size_t StoredDescriptionLength(std::u32string_view chars);

// UTF-8, for front ends that read and write it. Malformed input gives nothing.
std::string CharsToUtf8(std::u32string_view chars);
std::optional<std::u32string> Utf8ToChars(std::string_view utf8);

}  // namespace army
