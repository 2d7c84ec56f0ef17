/*
 * Reads a base folder's army files once into a map keyed by file name, then answers questions
 * about the roster's rows against it. A row is matched to the base file of the same name, whatever
 * folder either lies in. StateOf gives the row's state and Explanation gives the tooltip text, and
 * both check things in the same order: a missing match first, then readability, then the record.
 * The comparison is between the base file's saved record and the row's edited record, so unsaved
 * edits count. RemovedRows walks the map alongside a sorted name list to find the base files that
 * no row has.
 */
#include "basefolder.h"

#include "armyfolder.h"
#include "recorddiff.h"
#include "utf8text.h"

namespace roster {

// Same gives an empty string, so the Base column is blank for unchanged rows; the return after the
// switch covers a value outside the enumerators.
QString BaseStateText(BaseState state) {
    switch (state) {
        case BaseState::Same:
            return {};
        case BaseState::Changed:
            return QStringLiteral("changed");
        case BaseState::Added:
            return QStringLiteral("added");
        case BaseState::Removed:
            return QStringLiteral("removed");
        case BaseState::Unreadable:
            return QStringLiteral("unreadable");
    }
    return {};
}

// Only '/' separates folders here: "a/b/c" gives "c", and a path with no slash is returned whole.
std::string FileNameBytes(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

QString RemovedReason() {
    return QStringLiteral(
        "only in the base folder, which the roster never writes: this folder has no file of "
        "this name");
}

BaseFolder BaseFolder::Read(const QString& folder) {
    BaseFolder base;
    base.folder_ = folder;
    for (const std::string& path : army::ListArmyFiles(LocalPath(folder))) {
        // Files that cannot be read are stored too, so their rows come out Unreadable rather than
        // Added; emplace keeps the first entry if a name repeats.
        base.byName_.emplace(FileNameBytes(path), ReadUnitFile(path));
    }
    return base;
}

const UnitFile* BaseFolder::Match(const UnitFile& unit) const {
    const auto it = byName_.find(FileNameBytes(unit.path));
    return it == byName_.end() ? nullptr : &it->second;
}

BaseState BaseFolder::StateOf(const UnitFile& unit) const {
    const UnitFile* base = Match(unit);
    // A missing match decides first, so a row with no base file is Added even if the row itself
    // cannot be read.
    if (!base) return BaseState::Added;
    if (!base->Readable() || !unit.Readable()) return BaseState::Unreadable;
    return army::SameRecord(base->saved, unit.edited) ? BaseState::Same : BaseState::Changed;
}

QString BaseFolder::Explanation(const UnitFile& unit) const {
    const UnitFile* base = Match(unit);
    if (!base) return QStringLiteral("Added: the base folder has no file of this name");
    if (!base->Readable()) {
        return QStringLiteral("Not compared: the base's file cannot be read: ") + base->error;
    }
    if (!unit.Readable()) return QStringLiteral("Not compared: this file cannot be read");
    // Shown differences are named by field; the bytes the editor does not show that differ are
    // then listed by name, with the shown ones passed in to be left out.
    const std::vector<army::ShownDifference> shown =
        army::ShownDifferences(base->saved, unit.edited);
    QStringList fields;
    for (const army::ShownDifference& d : shown)
        fields << qtfront::FromUtf8(d.field->name);
    QStringList unshown;
    for (const std::string_view name : army::UnshownDifferences(base->saved, unit.edited, shown))
        unshown << qtfront::FromUtf8(name);
    QStringList parts;
    if (!fields.isEmpty())
        parts << QStringLiteral("Differs from the base in ") + fields.join(QStringLiteral(", "));
    if (!unshown.isEmpty()) {
        parts << QStringLiteral("bytes the editor does not show differ in ") +
                     unshown.join(QStringLiteral(", "));
    }
    return parts.isEmpty() ? QStringLiteral("The same as the base's file")
                           : parts.join(QStringLiteral("; "));
}

// Requires `names` sorted in byte order, as byName_ is as a std::map of std::string. For base {a,
// b, c} and names {b}: a is less than b, so it is removed; b matches and is skipped; for c the
// cursor moves past b to the end, so c is removed.
std::vector<UnitFile> BaseFolder::RemovedRows(const std::vector<std::string>& names) const {
    std::vector<UnitFile> removed;
    auto name = names.begin();  // both in byte order
    for (const auto& [baseName, unit] : byName_) {
        while (name != names.end() && *name < baseName)
            ++name;
        if (name != names.end() && *name == baseName) continue;
        UnitFile row = unit;
        // Each removed row is a copy; only a readable copy is given the read-only reason.
        if (row.Readable()) row.readOnly = RemovedReason();
        removed.push_back(std::move(row));
    }
    return removed;
}

}  // namespace roster
