// What a save derives from the record and its path, beyond the fields the user edits.
#pragma once

#include <string>
#include <string_view>

#include "record.h"

namespace army {

// The base name a record remembers of its file: the characters of the path's last component
// (after the last '/' or '\') up to its first '.'; no '.' gives the empty text. The record's
// field then keeps at most 9 of them.
std::string FileStemOf(std::string_view path);

// 5 when the unit has sounds, else 0.
unsigned SoundMarkerFor(unsigned sounds);

// Both derived fields as a save to `path` sets them.
void DeriveSavedFields(TArmyRecord& rec, std::string_view path);

}  // namespace army
