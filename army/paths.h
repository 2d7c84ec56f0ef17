// The text of paths, as every file operation of the library reads and joins them.
#pragma once

#include <string>

namespace army {

// Whether a path holds no control character (none below U+0020, no DEL).
bool HoldsNoControl(const std::string& path);
// Refuses a path holding a NUL or another control character, which the C calls would cut or a
// message would show garbled: "Invalid filename: the name holds a control character".
void CheckPathText(const std::string& path);
std::string ParentOf(const std::string& path);
std::string BaseNameOf(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace army
