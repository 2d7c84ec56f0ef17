// How show prints a record: aligned text with the window's labels, or JSON.
#pragma once

#include <string>

#include "gather.h"

namespace cli {

// Every field under its label, one per line; when `named`, after a line naming the file.
void PrintText(const LoadedFile& file, bool named, bool raw);
// What the editor shows instead of a stored value it cannot show: the text in double quotes,
// or "no entry".
std::string EditorShows(const std::string& windowShows);
// One JSON object: File, every field by column name, StoredOnly, and with `raw` the fields a
// save derives and the uninterpreted bytes in hex.
std::string JsonObject(const LoadedFile& file, bool raw);

}  // namespace cli
