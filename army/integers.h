// Integers as the user types them into a numeric field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace army {

// Parses a signed 32-bit integer: leading blanks, one optional '+' or '-', then decimal digits
// within -2147483648..2147483647, or a hexadecimal number after '$', 'x', 'X' or "0x" that may use
// all 32 bits ("$FFFFFFFF" is -1). Anything else, the empty text and trailing blanks included,
// throws ConvertError with the whole text.
std::int32_t StrToInt(std::string_view text);

}  // namespace army
