// army::StrToInt against a reference written here from the rules of a numeric field's text:
// leading blanks (' ' only), one optional '+' or '-', then decimal digits with the value within
// -2147483648..2147483647, or a hexadecimal number introduced by '$', 'x', 'X' or "0x" that may
// use all 32 bits (the sign negates the 32-bit value); at least one digit; anything else, the
// empty text and trailing blanks included, fails with "'<text>' is not a valid integer value".
// Result or failure and the message must agree; a result written in plain decimal must read back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "errors.h"
#include "integers.h"

namespace {

std::optional<int> HexDigit(char c) {
    const std::string_view digits = "0123456789abcdef";
    const std::string_view upper = "0123456789ABCDEF";
    if (const auto at = digits.find(c); at != std::string_view::npos) return static_cast<int>(at);
    if (const auto at = upper.find(c); at != std::string_view::npos) return static_cast<int>(at);
    return std::nullopt;
}

// The rules above, one after the other; nothing when the text is no integer.
std::optional<std::int32_t> Reference(std::string_view text) {
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);

    bool minus = false;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        minus = rest.front() == '-';
        rest.remove_prefix(1);
    }

    bool hex = false;
    if (rest.starts_with("0x")) {
        hex = true;
        rest.remove_prefix(2);
    } else if (!rest.empty() &&
               (rest.front() == '$' || rest.front() == 'x' || rest.front() == 'X')) {
        hex = true;
        rest.remove_prefix(1);
    }
    if (rest.empty()) return std::nullopt;

    // Magnitude, kept from growing past 2^33 so that it never wraps.
    const std::uint64_t cap = std::uint64_t{1} << 33;
    std::uint64_t magnitude = 0;
    for (const char c : rest) {
        std::optional<int> digit;
        if (hex) {
            digit = HexDigit(c);
        } else if (c >= '0' && c <= '9') {
            digit = c - '0';
        }
        if (!digit) return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(*digit);
        if (magnitude > cap) magnitude = cap;
    }

    if (hex) {
        if (magnitude > 0xFFFFFFFFu) return std::nullopt;
        std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
        if (minus) bits = ~bits + 1u;
        return static_cast<std::int32_t>(bits);
    }
    const std::int64_t value =
        minus ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

[[noreturn]] void Mismatch(std::string_view text, const std::string& what) {
    std::fprintf(stderr, "StrToInt(\"%.*s\"): %s\n", static_cast<int>(text.size()), text.data(),
                 what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> want = Reference(text);

    std::optional<std::int32_t> got;
    try {
        got = army::StrToInt(text);
    } catch (const army::ConvertError& e) {
        // what() is a C string: a text with a NUL byte shows up to it.
        const std::string message = "'" + std::string(text) + "' is not a valid integer value";
        if (std::string(e.what()) != message.substr(0, message.find('\0'))) {
            Mismatch(text, std::string("message \"") + e.what() + "\"");
        }
    }

    if (want != got) {
        Mismatch(text, (got ? "gave " + std::to_string(*got) : std::string("failed")) +
                           ", the reference " +
                           (want ? "gives " + std::to_string(*want) : std::string("fails")));
    }
    if (got) {
        const std::string decimal = std::to_string(*got);
        if (army::StrToInt(decimal) != *got) Mismatch(text, "does not read back " + decimal);
    }
    return 0;
}
