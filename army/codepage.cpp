/*
 * Converts between the record's stored bytes and Unicode text. Single bytes map through the table
 * for 0x80..0x9F and to the same code point elsewhere. The whole-text and description conversions
 * are built on that pair, and any character with no byte makes the whole conversion give nothing.
 * Descriptions also fold CR LF into one line break and keep a lone CR or LF as its symbol. The
 * UTF-8 encoder and decoder stand apart from the code page.
 */
#include "codepage.h"

#include <array>

namespace army {

namespace {

// Bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    U'\u20AC', U'\u0081', U'\u201A', U'\u0192', U'\u201E', U'\u2026', U'\u2020', U'\u2021',
    U'\u02C6', U'\u2030', U'\u0160', U'\u2039', U'\u0152', U'\u008D', U'\u017D', U'\u008F',
    U'\u0090', U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2013', U'\u2014',
    U'\u02DC', U'\u2122', U'\u0161', U'\u203A', U'\u0153', U'\u009D', U'\u017E', U'\u0178',
};

constexpr char kCr = '\r';
constexpr char kLf = '\n';

}  // namespace

char32_t ByteToChar(std::uint8_t byte) {
    // The byte indexes the table from 0x80, so 0x85 takes the sixth entry.
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

std::optional<std::uint8_t> CharToByte(char32_t ch) {
    if (ch == 0) return std::nullopt;
    // Characters 0x80..0x9F are not taken as they stand: only those listed in the table have a
    // byte.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<std::uint8_t>(ch);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == ch) return static_cast<std::uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

std::u32string BytesToChars(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out.push_back(ByteToChar(static_cast<std::uint8_t>(b)));
    return out;
}

std::optional<std::string> CharsToBytes(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t ch : chars) {
        const std::optional<std::uint8_t> b = CharToByte(ch);
        // One character with no byte fails the whole text; no partial result is returned.
        if (!b) return std::nullopt;
        out.push_back(static_cast<char>(*b));
    }
    return out;
}

std::u32string DescriptionToChars(std::string_view bytes) {
    std::u32string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        // CR LF is taken as one pair: bytes 'a', CR, LF, 'b', CR give 'a', '\n', 'b' and the
        // lone-CR symbol.
        if (b == kCr && i + 1 < bytes.size() && bytes[i + 1] == kLf) {
            out.push_back(U'\n');
            ++i;
        } else if (b == kCr) {
            out.push_back(kLoneCrSymbol);
        } else if (b == kLf) {
            out.push_back(kLoneLfSymbol);
        } else {
            out.push_back(ByteToChar(static_cast<std::uint8_t>(b)));
        }
    }
    return out;
}

std::optional<std::string> CharsToDescription(std::u32string_view chars) {
    std::string out;
    for (char32_t ch : chars) {
        if (ch == U'\n') {
            out += "\r\n";
        } else if (ch == kLoneCrSymbol) {
            out.push_back(kCr);
        } else if (ch == kLoneLfSymbol) {
            out.push_back(kLf);
        } else if (ch == U'\r') {
            return std::nullopt;  // only ever shown as a line break or its symbol
        } else {
            // The two symbols are tested before this, since the code page itself has no byte for
            // them.
            const std::optional<std::uint8_t> b = CharToByte(ch);
            if (!b) return std::nullopt;
            out.push_back(static_cast<char>(*b));
        }
    }
    return out;
}

std::size_t StoredDescriptionLength(std::u32string_view chars) {
    std::size_t n = 0;
    // For example, a, line break, b counts 1 + 2 + 1 = 4 bytes.
    for (char32_t ch : chars)
        n += StoredLength(ch);
    return n;
}

std::string CharsToUtf8(std::u32string_view chars) {
    std::string out;
    auto put = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
    for (char32_t c : chars) {
        // Each range takes one more byte: U+20AC, below 0x10000, becomes E2 82 AC.
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6)), put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18)), put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::optional<std::u32string> Utf8ToChars(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t extra = 0;
        char32_t c = lead;
        char32_t least = 0;
        // Leads C0, C1 and F5..FF fall through to the refusal along with continuation bytes, since
        // they could only start overlong or out-of-range sequences.
        if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0x80) {
            return std::nullopt;
        }
        // There must be `extra` bytes after the lead: E2 82 at the end of the text gives nothing.
        if (utf8.size() - i <= extra) return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // Refuses overlong forms, code points past U+10FFFF and surrogates: E0 80 80 decodes to 0,
        // below 0x800, and gives nothing.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

}  // namespace army
