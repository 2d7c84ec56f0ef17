// diff: what a mod changed, the army files of two folders compared by file name, field by field.
#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "armyfile.h"
#include "armyfolder.h"
#include "commands.h"
#include "edits.h"
#include "errors.h"
#include "messages.h"
#include "output.h"
#include "paths.h"
#include "record.h"
#include "recorddiff.h"

namespace cli {

namespace {

// The exit statuses, as diff(1) has them.
constexpr int kSame = 0;
constexpr int kDifferent = 1;
constexpr int kTrouble = 2;

// A folder's army files (as export lists them) by their file name; nothing where the folder
// cannot be listed, which is reported.
using Listing = std::map<std::string, army::ListedArmyFile>;
std::optional<Listing> ListByName(const std::string& folder) {
    try {
        Listing byName;
        for (army::ListedArmyFile& file : army::ListArmyFolder(folder)) {
            std::string name = army::BaseNameOf(file.path);
            byName.emplace(std::move(name), std::move(file));
        }
        return byName;
    } catch (const army::InOutError& e) {
        Report(folder, e.what());
        return std::nullopt;
    }
}

// Reads a listed file's record; reports why where it cannot be read.
bool Read(const army::ListedArmyFile& file, army::TArmyRecord& rec) {
    try {
        army::ReadArmyFile(file.path, rec, file.listed);
        return true;
    } catch (const army::InOutError& e) {
        Report(file.path, e.what());
        return false;
    }
}

// Prints how the mod's record of a file differs from the base's. Returns whether it does.
bool PrintDifferences(const std::string& name, const army::TArmyRecord& base,
                      const army::TArmyRecord& mod) {
    if (SameBytes(base, mod)) return false;
    const std::vector<army::ShownDifference> shown = army::ShownDifferences(base, mod);
    for (const army::ShownDifference& difference : shown)
        std::cout << Printable(name) << ": " << ChangeLine(difference) << '\n';
    const std::vector<std::string_view> unshown = army::UnshownDifferences(base, mod, shown);
    if (!unshown.empty()) {
        std::cout << Printable(name) << ": bytes the editor does not show differ in ";
        for (std::size_t i = 0; i < unshown.size(); ++i)
            std::cout << (i > 0 ? ", " : "") << unshown[i];
        std::cout << '\n';
    }
    return true;
}

}  // namespace

int Diff(const std::string& baseFolder, const std::string& modFolder) {
    const std::optional<Listing> base = ListByName(baseFolder);
    const std::optional<Listing> mod = ListByName(modFolder);
    if (!base || !mod) return kTrouble;
    // Every name of either folder, in byte order (as a folder's listing sorts its names).
    std::map<std::string, std::pair<const army::ListedArmyFile*, const army::ListedArmyFile*>>
        names;
    for (const auto& [name, file] : *base)
        names[name].first = &file;
    for (const auto& [name, file] : *mod)
        names[name].second = &file;
    bool different = false;
    bool trouble = false;
    for (const auto& [name, files] : names) {
        const auto [inBase, inMod] = files;
        if (!inBase || !inMod) {
            std::cout << Printable(name) << (inMod ? ": added" : ": removed") << '\n';
            different = true;
            continue;
        }
        army::TArmyRecord baseRec{};
        army::TArmyRecord modRec{};
        const bool baseRead = Read(*inBase, baseRec);
        const bool modRead = Read(*inMod, modRec);
        if (!baseRead || !modRead) {
            trouble = true;
            continue;
        }
        different = PrintDifferences(name, baseRec, modRec) || different;
    }
    std::cout.flush();
    // Output that could not be written is trouble too; the caller says why.
    if (trouble || !std::cout.good()) return kTrouble;
    return different ? kDifferent : kSame;
}

}  // namespace cli
