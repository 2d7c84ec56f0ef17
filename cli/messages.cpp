#include "messages.h"

#include <iostream>
#include <utility>

namespace cli {

namespace {

constexpr std::size_t kQuotedCharacters = 40;
std::size_t reported = 0;  // the lines Report wrote in this run

// The length of the text's first `count` characters, a UTF-8 sequence counting as one.
std::size_t PrefixOfCharacters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        const bool continues = (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
        if (!continues && seen++ == count) break;
    }
    return at;
}

// The code point of the UTF-8 sequence at text[at] and its length in bytes, or a length of 0
// where no well-formed sequence starts there (a lone byte of another encoding, say).
std::pair<char32_t, std::size_t> Utf8At(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return {0, 0};
    auto c = static_cast<char32_t>(lead & (0x7F >> length));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | static_cast<char32_t>(byte(at + i) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};  // shorter is overlong
    if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
    return {c, length};
}

// Whether a character is one a terminal or a reader takes for control rather than text: the C1
// controls (U+0080..U+009F, U+009B being CSI) and the line and paragraph separators.
bool IsControlAbove127(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::string Printable(std::string_view text) {
    static constexpr std::string_view kEscaped("\n\r\t\0\x1B", 5);
    static constexpr std::string_view kLetters = "nrt0e";
    static constexpr std::string_view kDigits = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {  // a run of printable ASCII goes out as it is, at once
            std::size_t end = at + 1;
            while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x20 &&
                   static_cast<unsigned char>(text[end]) < 0x7F)
                ++end;
            out.append(text.substr(at, end - at));
            at = end - 1;
        } else if (u >= 0x80) {
            const auto [code, length] = Utf8At(text, at);
            if (length > 0 && IsControlAbove127(code)) {
                out += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4)
                    out.push_back(kDigits[(code >> shift) & 15]);
                at += length - 1;
            } else if (length > 0) {
                out.append(text.substr(at, length));
                at += length - 1;
            } else if (u <= 0x9F) {
                // A lone byte of the C1 range is a control in an 8-bit terminal.
                out += {'\\', 'x', kDigits[u >> 4], kDigits[u & 15]};
            } else {
                out.push_back(c);
            }
        } else if (const std::size_t named = kEscaped.find(c); named != std::string_view::npos) {
            out += {'\\', kLetters[named]};
        } else {
            out += {'\\', 'x', kDigits[u >> 4], kDigits[u & 15]};
        }
    }
    return out;
}

void Report(const std::string& where, const std::string& what) {
    std::cerr << "quorvel-arm: " << Printable(where) << ": " << Printable(what) << '\n';
    ++reported;
}

void ReportNothingWritten(const std::string& where) {
    const std::size_t problems = reported;
    Report(where, std::to_string(problems) + (problems == 1 ? " problem" : " problems") +
                      "; nothing was written");
}

std::string Quoted(std::string_view value) {
    const std::size_t keep = PrefixOfCharacters(value, kQuotedCharacters);
    const std::string shown =
        keep < value.size() ? std::string(value.substr(0, keep)) + "..." : std::string(value);
    return "'" + Printable(shown) + "'";
}

}  // namespace cli
