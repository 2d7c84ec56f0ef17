// Which program holds a lock on a file, as /proc/locks tells: for a save that waits for it.
#pragma once

#include <QString>

#include <string>

namespace roster {

// "flock (process 1234)" for the first process /proc/locks lists with a lock on the file the
// path names, or an empty text where nothing says.
QString LockHolderOf(const std::string& path);

}  // namespace roster
