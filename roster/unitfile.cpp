#include "unitfile.h"
#include "armyfile.h"
#include "errors.h"
#include "record.h"

#include <sys/stat.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace roster {

namespace {

std::string_view BaseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// What a path that is no regular file names instead.
QString NotARegularFile(const struct stat& st) {
    const char* what = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a FIFO (named pipe)"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "a device";
    return QStringLiteral("not a regular file but %1").arg(QLatin1String(what));
}

// Why a file whose status is `st` cannot be read as a unit, or nothing when it can (going by its
// status only: the read itself may still fail).
QString WhyUnreadable(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return NotARegularFile(st);
    const auto size = static_cast<long long>(st.st_size);
    constexpr auto kRecord = static_cast<long long>(army::kArmyRecordSize);
    if (size == 0) return QStringLiteral("empty: 0 of %1 bytes").arg(kRecord);
    if (size < kRecord) {
        return QStringLiteral("too short: %1 of %2 bytes").arg(size).arg(kRecord);
    }
    return {};
}

FileStamp StampOfStatus(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec};
}

}  // namespace

QString ShownPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString FileNameOf(const std::string& path) {
    const std::string_view base = BaseName(path);
    return QFile::decodeName(QByteArray(base.data(), static_cast<qsizetype>(base.size())));
}

FileStamp StampOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? StampOfStatus(st) : FileStamp{};
}

bool UnitFile::HasEdits() const {
    return std::memcmp(&saved, &edited, sizeof saved) != 0;
}

UnitFile ReadUnitFile(const std::string& path) {
    UnitFile unit;
    unit.path = path;
    unit.fileName = FileNameOf(path);
    struct stat st {};
    unit.symlink = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    // One status, taken before the read, for the stamp and the checks alike.
    if (::stat(path.c_str(), &st) != 0) {
        unit.error = errno == ELOOP ? QStringLiteral("a loop of symbolic links; it names no file")
                                    : QString::fromUtf8(army::IOErrorOfErrno(errno).what());
        return unit;
    }
    unit.stamp = StampOfStatus(st);
    unit.error = WhyUnreadable(st);
    if (!unit.Readable()) return unit;
    try {
        army::ReadArmyFile(path, unit.saved);
        unit.edited = unit.saved;
    } catch (const army::InOutError& e) {
        unit.error = QString::fromUtf8(e.what());
        return unit;
    }
    if (static_cast<std::size_t>(st.st_size) > army::kArmyRecordSize) {
        unit.readOnly = QStringLiteral(
                            "%1 bytes, not %2: saving here would cut its last %3 "
                            "bytes; open it in the Unit Editor to change it")
                            .arg(st.st_size)
                            .arg(army::kArmyRecordSize)
                            .arg(static_cast<std::size_t>(st.st_size) - army::kArmyRecordSize);
    }
    return unit;
}

}  // namespace roster
