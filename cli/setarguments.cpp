/*
 * Splits the set command's arguments in one pass: files come first, the first argument with '='
 * after its first character starts the pairs, and every later argument must then be a pair.
 */
#include "setarguments.h"

namespace cli {

std::variant<SetArguments, std::string> SplitSetArguments(const std::vector<std::string>& args) {
    SetArguments split;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--" && i + 1 == args.size()) {
            return "'--' is not followed by a file name";
        }
        const bool forcedFile = args[i] == "--" && i + 1 < args.size();
        const std::string& a = forcedFile ? args[++i] : args[i];
        const std::size_t eq = a.find('=');
        if (!forcedFile && eq != std::string::npos && eq > 0) {
            split.values.emplace_back(a.substr(0, eq), a.substr(eq + 1));
        } else if (!forcedFile && a.size() > 1 && a[0] == '-') {
            return "unknown option " + a;
        } else if (!split.values.empty() || (!forcedFile && eq == 0)) {
            return "'" + a + "' is not Field=Value";
        } else {
            split.files.push_back(a);
        }
    }
    // For {"a.arm", "b.arm"} both land in files with no pairs, so the last is blamed as a
    // malformed pair.
    if (split.values.empty() && split.files.size() > 1) {
        return "'" + split.files.back() + "' is not Field=Value";
    }
    if (split.files.empty() || split.values.empty()) {
        return "name a file and at least one Field=Value";
    }
    return split;
}

}  // namespace cli
