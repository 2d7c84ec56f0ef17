// The army library's UTF-8 texts (labels, names, list entries, shown values, messages) as Qt
// strings.
#pragma once

#include <QString>

#include <string_view>

namespace qtfront {

inline QString FromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace qtfront
