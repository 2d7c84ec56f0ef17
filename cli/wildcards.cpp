#include "wildcards.h"

#include <algorithm>

#include "errors.h"
#include "paths.h"
#include "platform.h"

namespace cli {

namespace {

char FoldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The length of the UTF-8 sequence starting at text[at] (1 for a byte that starts none).
std::size_t CharacterAt(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return end - at;
}

bool HoldsWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
    // The usual matcher with one point to return to: the last '*' and where its run ended.
    std::size_t n = 0, p = 0;
    std::size_t starAt = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharacterAt(name, n);
        } else if (p < pattern.size() && FoldCase(pattern[p]) == FoldCase(name[n])) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            starName += CharacterAt(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& operands) {
    std::vector<std::string> expanded;
    for (const std::string& operand : operands) {
        const std::string pattern = army::BaseNameOf(operand);
        if (!HoldsWildcard(pattern)) {
            expanded.push_back(operand);
            continue;
        }
        // The folder as it was typed: "" for the working folder, "units\" or "C:" as they are.
        const std::string folder = operand.substr(0, operand.size() - pattern.size());
        std::vector<std::string> names;
        try {
            for (const army::platform::FolderEntry& entry :
                 army::platform::ListFolder(folder.empty() ? "." : folder)) {
                if (MatchesWildcard(entry.name, pattern)) names.push_back(entry.name);
            }
        } catch (const army::InOutError&) {
            names.clear();  // reading the pattern as a name says what is wrong with its folder
        }
        if (names.empty()) {
            expanded.push_back(operand);
            continue;
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            expanded.push_back(folder + name);
    }
    return expanded;
}

}  // namespace cli
