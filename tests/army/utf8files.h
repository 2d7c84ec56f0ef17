// Files named by paths of UTF-8 text, as the army library takes them, for the suites that run on
// Linux and on Windows alike: std::filesystem's paths of that text and back, and a whole file
// written.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace army::utf8files {

// A path of UTF-8 text, as the library takes it, and back ('/' between the names).
inline std::filesystem::path PathOf(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string TextOf(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace army::utf8files
