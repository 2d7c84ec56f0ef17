// What a save derives from the record and its path, beyond the fields the user edits.
#pragma once

#include <string>
#include <string_view>

#include "record.h"

namespace army {

// The base name a record remembers of its file: the characters of the path's last component
// (after the last '/' or '\') up to its first '.'; no '.' gives the empty text. The record's
// field then keeps at most 9 of them.
//
// The result is in the record's code page, as every text of the record is: a path is UTF-8
// (Windows' names, and Linux's under a UTF-8 locale), so "K\u00f6nigin.arm" gives the one byte
// 0xF6 for its "\u00f6", and the field keeps 9 characters, never part of one. A character the
// code page cannot hold becomes '?', as Windows spells such a name in its own 8-bit code page. A
// name that is no UTF-8 (a Linux file named in an 8-bit locale) is taken as its bytes.
std::string FileStemOf(std::string_view path);

// 5 when the unit has sounds, else 0.
unsigned SoundMarkerFor(unsigned sounds);

// Both derived fields as a save to `path` sets them.
void DeriveSavedFields(TArmyRecord& rec, std::string_view path);

}  // namespace army
