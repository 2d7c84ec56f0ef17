#include "paths.h"

#include <algorithm>
#include <array>

#include "errors.h"

namespace army {

namespace {

#ifdef _WIN32
constexpr bool kWindowsPaths = true;
#else
constexpr bool kWindowsPaths = false;
#endif

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The end of the name that starts at `from`, and past the separator after it, if any.
std::size_t PastName(std::string_view path, std::size_t from) {
    while (from < path.size() && !IsSeparator(path[from]))
        ++from;
    return from < path.size() ? from + 1 : from;
}

// A drive "C:" at `at`, and its separator where one follows.
std::size_t PastDrive(std::string_view path, std::size_t at) {
    if (path.size() < at + 2 || !IsDriveLetter(path[at]) || path[at + 1] != ':') return at;
    return path.size() > at + 2 && IsSeparator(path[at + 2]) ? at + 3 : at + 2;
}

std::size_t WindowsRootLength(std::string_view path) {
    const auto sep = [&](std::size_t i) { return i < path.size() && IsSeparator(path[i]); };
    if (sep(0) && sep(1)) {
        // "\\?\" and "\\.\": a long path or a device path, then a drive, a share after "UNC\",
        // or a volume's name.
        if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && sep(3)) {
            const std::size_t drive = PastDrive(path, 4);
            if (drive != 4) return drive;
            const std::string_view rest = path.substr(4);
            if (rest.size() >= 4 && UpperAscii(rest[0]) == 'U' && UpperAscii(rest[1]) == 'N' &&
                UpperAscii(rest[2]) == 'C' && IsSeparator(rest[3]))
                return PastName(path, PastName(path, 8));
            return PastName(path, 4);
        }
        return PastName(path, PastName(path, 2));  // \\server\share\ .
    }
    if (sep(0)) return 1;
    return PastDrive(path, 0);
}

}  // namespace

bool HoldsNoControl(const std::string& path) {
    return std::none_of(path.begin(), path.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

void CheckPathText(const std::string& path) {
    if (!HoldsNoControl(path)) {
        throw InOutError(kInvalidFilename, "Invalid filename: the name holds a control character");
    }
}

bool IsSeparator(char c) {
    return c == '/' || (kWindowsPaths && c == '\\');
}

std::size_t RootLength(std::string_view path) {
    if (kWindowsPaths) return WindowsRootLength(path);
    return !path.empty() && path[0] == '/' ? 1 : 0;
}

namespace {

// The last separator after the root, or npos.
std::size_t LastSeparator(std::string_view path, std::size_t root) {
    for (std::size_t i = path.size(); i > root; --i) {
        if (IsSeparator(path[i - 1])) return i - 1;
    }
    return std::string_view::npos;
}

}  // namespace

std::string ParentOf(const std::string& path) {
    const std::size_t root = RootLength(path);
    const std::size_t slash = LastSeparator(path, root);
    if (slash == std::string::npos) return root == 0 ? "." : path.substr(0, root);
    return path.substr(0, std::max(slash, root));
}

std::string BaseNameOf(const std::string& path) {
    const std::size_t root = RootLength(path);
    const std::size_t slash = LastSeparator(path, root);
    return slash == std::string::npos ? path.substr(root) : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (IsSeparator(folder.back())) return folder + name;
    if (!kWindowsPaths) return folder + '/' + name;
    // A bare drive "C:" stands for that drive's working folder, which takes the name as it is.
    if (folder.back() == ':' && RootLength(folder) == folder.size()) return folder + name;
    // The separator the folder already uses; '\' as Windows writes paths where it uses none.
    const bool slashes =
        folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
    return folder + (slashes ? '/' : '\\') + name;
}

std::string PortablePath(const std::string& path) {
    std::string portable = path;
    std::replace_if(portable.begin(), portable.end(), IsSeparator, '/');
    return portable;
}

namespace {

// The stem of a name that Windows compares with its devices' names, in upper case: up to its first
// dot, less the spaces before that dot (and "NUL." is "NUL" with its dots dropped).
std::string DeviceStemOf(std::string_view name) {
    std::string_view stem = name.substr(0, std::min(name.find('.'), name.size()));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    std::string upper;
    for (const char c : stem)
        upper.push_back(UpperAscii(c));
    return upper;
}

}  // namespace

bool IsWindowsDeviceName(std::string_view name) {
    const std::string upper = DeviceStemOf(name);
    static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                                 "NUL", "CONIN$", "CONOUT$"};
    if (std::find(kDevices.begin(), kDevices.end(), upper) != kDevices.end()) return true;
    if (upper.size() < 4 || (upper.substr(0, 3) != "COM" && upper.substr(0, 3) != "LPT"))
        return false;
    // COM1..COM9 and LPT1..LPT9, and the superscript digits Windows takes for 1, 2 and 3.
    const std::string_view digit = std::string_view(upper).substr(3);
    return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\u00b9" ||
           digit == "\u00b2" || digit == "\u00b3";
}

void CheckNotWindowsDevice(const std::string& path) {
    // "\\.\" and "\\?\" name a device ("\\.\NUL", "\\.\COM1", "\\.\pipe\x",
    // "\\?\PhysicalDrive0") unless a file's path follows them: a drive's, a share's after
    // "UNC\", or a volume's ("Volume{...}\").
    if (path.size() > 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
        (path[2] == '.' || path[2] == '?') && IsSeparator(path[3]) && PastDrive(path, 4) == 4) {
        std::string rest = path.substr(4, 7);
        std::transform(rest.begin(), rest.end(), rest.begin(), UpperAscii);
        const bool share = rest.size() >= 4 && rest.starts_with("UNC") && IsSeparator(rest[3]);
        if (!share && !rest.starts_with("VOLUME{")) {
            throw InOutError(kInvalidFilename, "Invalid filename: " + path.substr(0, 4) +
                                                   " names a device on Windows, not a file");
        }
    }
    const std::string name = BaseNameOf(path);
    if (!IsWindowsDeviceName(name)) return;
    throw InOutError(kInvalidFilename, "Invalid filename: " + DeviceStemOf(name) +
                                           " is a device on Windows (whatever the extension), "
                                           "not a file");
}

}  // namespace army
