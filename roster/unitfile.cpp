/*
 * Reads one army file into a UnitFile and records what the file system says about it. ReadUnitFile
 * first notes whether the path itself is a symbolic link. It then takes one status that follows
 * links and turns it into both the stamp and any reason the file cannot be read. Only when there
 * is no such reason does it read the record and copy it into the edited record. StampOf builds the
 * same kind of stamp for a path later, so the two stamps can be compared.
 */
#include "unitfile.h"
#include "armyfile.h"
#include "errors.h"
#include "platform.h"
#include "record.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace roster {

namespace {

// Everything after the last slash. A path without a slash is returned whole, and a path ending in
// a slash gives an empty name.
std::string_view BaseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

using army::platform::FileKind;
using army::platform::FileStatus;

// What a path that is no regular file names instead.
QString NotARegularFile(FileKind kind) {
    // Any kind other than folder, FIFO or socket is described as a device.
    const char* what = kind == FileKind::Directory ? "a folder"
                       : kind == FileKind::Fifo    ? "a FIFO (named pipe)"
                       : kind == FileKind::Socket  ? "a socket"
                                                   : "a device";
    return QStringLiteral("not a regular file but %1").arg(QLatin1String(what));
}

// Why a file whose status is `status` cannot be read as a unit, or nothing when it can (going
// by its status only: the read itself may still fail).
QString WhyUnreadable(const FileStatus& status) {
    if (status.kind != FileKind::Regular) return NotARegularFile(status.kind);
    const auto size = static_cast<long long>(status.size);
    constexpr auto kRecord = static_cast<long long>(army::kArmyRecordSize);
    // Checked in this order, a 0-byte file gets the "empty" wording rather than "too short", and a
    // file of at least one record gets no reason at all.
    if (size == 0) return QStringLiteral("empty: 0 of %1 bytes").arg(kRecord);
    if (size < kRecord) {
        return QStringLiteral("too short: %1 of %2 bytes").arg(size).arg(kRecord);
    }
    return {};
}

FileStamp StampOfStatus(const FileStatus& status) {
    return {status.id.device, status.id.index, status.size, status.modifiedNs, status.changedNs};
}

}  // namespace

QString FileNameOf(const std::string& path) {
    return qtfront::QtPath(BaseName(path));
}

FileStamp StampOf(const std::string& path) {
    const std::optional<FileStatus> status = army::platform::StatusOf(path);
    return status ? StampOfStatus(*status) : FileStamp{};
}

bool UnitFile::HasEdits() const {
    // True when the saved and edited records differ in any byte.
    return std::memcmp(&saved, &edited, sizeof saved) != 0;
}

UnitFile ReadUnitFile(const std::string& path) {
    UnitFile unit;
    unit.path = path;
    unit.fileName = FileNameOf(path);
    // Only a status that does not follow the link can report the Link kind, so this tells whether
    // the path itself is a link; the status below follows it.
    const std::optional<FileStatus> own = army::platform::LinkStatusOf(path);
    unit.symlink = own && own->kind == FileKind::Link;
    // One status, taken before the read, for the stamp and the checks alike.
    FileStatus status;
    try {
        status = army::platform::StatusOrRaise(path);
    } catch (const army::InOutError& e) {
        unit.error = army::platform::IsLinkLoop(e)
                         ? QStringLiteral("a loop of symbolic links; it names no file")
                         : QString::fromUtf8(e.what());
        return unit;
    }
    // The stamp is kept even when the checks that follow make the file unreadable.
    unit.stamp = StampOfStatus(status);
    unit.error = WhyUnreadable(status);
    if (!unit.Readable()) return unit;
    try {
        army::ReadArmyFile(path, unit.saved);
        unit.edited = unit.saved;
    } catch (const army::InOutError& e) {
        unit.error = QString::fromUtf8(e.what());
        return unit;
    }
    // For example, with a 252-byte record a 300-byte file reads without error but gets "300 bytes,
    // not 252: saving here would cut its last 48 bytes".
    if (static_cast<std::size_t>(status.size) > army::kArmyRecordSize) {
        unit.readOnly = QStringLiteral(
                            "%1 bytes, not %2: saving here would cut its last %3 "
                            "bytes; open it in the Unit Editor to change it")
                            .arg(status.size)
                            .arg(army::kArmyRecordSize)
                            .arg(static_cast<std::size_t>(status.size) - army::kArmyRecordSize);
    }
    return unit;
}

}  // namespace roster
