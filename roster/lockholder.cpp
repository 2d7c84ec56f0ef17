/*
 * Finds the process holding a lock on a file: the file's device and inode are matched against
 * /proc/locks, and the holder's program name is read from /proc/<pid>/comm.
 */
#include "lockholder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QFile>
#include <QRegularExpression>

namespace roster {

QString LockHolderOf(const std::string& path) {
    struct stat st {};
    // A path that cannot be looked up names no holder.
    if (::stat(path.c_str(), &st) != 0) return {};
    // Lines such as "1: FLOCK  ADVISORY  WRITE 1234 08:01:1234567 0 EOF", the device in hex.
    const QString file = QStringLiteral("%1:%2:%3")
                             .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(st.st_ino);
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QStringList parts = QString::fromLatin1(line).split(space, Qt::SkipEmptyParts);
        // Lines with "->" are requests waiting behind a lock, their fields a place further on.
        if (parts.size() < 6 || parts.contains(QStringLiteral("->"))) continue;
        // Hex may come in either case.
        if (parts[5].compare(file, Qt::CaseInsensitive) != 0) continue;
        const QString pid = parts[4];
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        // Where comm cannot be read, as when the process has ended.
        const QString name = comm.open(QIODevice::ReadOnly)
                                 ? QString::fromUtf8(comm.readAll()).trimmed()
                                 : QStringLiteral("a program");
        return QStringLiteral("%1 (process %2)").arg(name, pid);
    }
    return {};
}

}  // namespace roster
