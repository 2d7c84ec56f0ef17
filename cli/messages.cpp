#include "messages.h"

#include <iostream>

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

}  // namespace

std::string Printable(std::string_view text) {
    static constexpr std::string_view kEscaped("\n\r\t\0\x1B", 5);
    static constexpr std::string_view kLetters = "nrt0e";
    static constexpr std::string_view kDigits = "0123456789abcdef";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            out.push_back(c);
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
