/*
 * Turns the text a user types into a numeric field into a 32-bit integer: blanks, a sign and a
 * base prefix are stepped over, then the digits are gathered in 64 bits and checked against the
 * base's largest value after each one, so the sum can never overflow.
 */
#include "integers.h"

#include "errors.h"

namespace army {

namespace {

int DigitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    // A digit is refused where it is not below the base: 'a' is 10, so it is refused in decimal
    // text.
    return v < base ? v : -1;
}

}  // namespace

std::int32_t StrToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16, i += 1;
    } else if (text.substr(i, 2) == "0x") {
        base = 16, i += 2;
    }

    // Decimal may reach 2^31 (for -2147483648); hexadecimal uses all 32 bits.
    const std::uint64_t max = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    // A sign or prefix with no digit after it, as "-" or "$", throws.
    if (i == text.size()) throw ConvertError(text);
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i], base);
        if (d < 0) throw ConvertError(text);
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (value > max) throw ConvertError(text);
    }
    // The negation wraps, and the low 32 bits give the two's complement: "-2147483648" gives
    // 0x80000000, which is the smallest int32, and "$FFFFFFFF" gives -1.
    const auto bits = static_cast<std::uint32_t>(negative ? 0 - value : value);
    return static_cast<std::int32_t>(bits);
}

}  // namespace army
