// The text of paths, as every file operation of the library reads and joins them. Paths are
// UTF-8 text. On Linux only '/' separates names ('\' is a character of a name like any other);
// on Windows '\' and '/' both do, and a path may start with a root of its own: a drive ("C:",
// "C:\"), a share ("\\server\share\"), or a long path's "\\?\" before either.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace army {

// Whether a path holds no control character (none below U+0020, no DEL).
bool HoldsNoControl(const std::string& path);
// Refuses a path holding a NUL or another control character, which the C calls would cut or a
// message would show garbled: "Invalid filename: the name holds a control character".
void CheckPathText(const std::string& path);

// Whether the character separates names in a path on this system.
bool IsSeparator(char c);
// How many characters of the path its root takes: "/" on Linux; on Windows a drive ("C:" or
// "C:\"), the current drive's root ("\"), a share ("\\server\share\") or a long path's prefix
// with what follows it ("\\?\C:\", "\\?\UNC\server\share\"). 0 for a relative path.
std::size_t RootLength(std::string_view path);
// The path's folder: "." for a bare name, the root for a name in the root.
std::string ParentOf(const std::string& path);
// The last name of the path, after its last separator and its root ("" where it ends in one).
std::string BaseNameOf(const std::string& path);
// The name in the folder; a folder that ends in a separator or is a bare drive ("C:") takes the
// name as it is, any other gets the separator it already uses ('/' on Linux).
std::string JoinPath(const std::string& folder, const std::string& name);
// The path with '/' between its names, as a roster writes it so that it reads on every system.
std::string PortablePath(const std::string& path);

// Whether the name (a path's last name) is one of the devices of Windows, in any case and
// with any extension ("NUL", "con.csv", "Aux.arm", "COM1", "LPT9.txt"): Windows opens the device
// for such a name in every folder, never a file.
bool IsWindowsDeviceName(std::string_view name);
// Refuses a path whose last name is a device of Windows: "Invalid filename: NUL is a device on
// Windows (whatever the extension), not a file", and on Windows a path of its devices' own
// namespace ("\\.\COM1", "\\.\pipe\x", but not "\\.\C:\units" or "\\?\UNC\server\share").
// The platform layer of Windows calls it before it opens anything, so that no device is read
// or written in place of a file: opening a pipe connects to its server, CON reaches the
// console, and a serial port may wait for its line.
void CheckNotWindowsDevice(const std::string& path);

}  // namespace army
