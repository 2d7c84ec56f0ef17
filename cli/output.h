// How show prints a record: aligned text with the window's labels, or JSON.
#pragma once

#include <string>

#include "gather.h"

namespace cli {

// Every field under its label, one per line, after a line naming the file.
void PrintText(const LoadedFile& file, bool raw);
// One JSON object: File, every field by column name, StoredOnly, and with `raw` the fields a
// save derives and the uninterpreted bytes in hex.
std::string JsonObject(const LoadedFile& file, bool raw);

}  // namespace cli
