/*
 * Stores a folder's unsaved cell edits as one compact JSON document, under a file name derived
 * from the folder's path, and reads them back. Field bytes are written as hex text because JSON
 * strings cannot carry arbitrary bytes. The folder's own path is stored too and compared on
 * reading. Entries with no file name or no cells are dropped, so a read yields at least one file
 * with edits or nothing.
 */
#include "recovery.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "localpath.h"
#include "qtplatform.h"

namespace roster {

namespace {

QString Hex(const std::string& bytes) {
    return QString::fromLatin1(QByteArray::fromStdString(bytes).toHex());
}

std::string FromHex(const QJsonValue& v) {
    return QByteArray::fromHex(v.toString().toLatin1()).toStdString();
}

}  // namespace

// The sum of all files' cells; an empty recovery counts 0.
int Recovery::CellCount() const {
    int count = 0;
    for (const RecoveredFile& f : files)
        count += static_cast<int>(f.cells.size());
    return count;
}

QString RecoveryPath(const QString& folder) {
    // SHA-256 of the folder's local path as 64 hex characters, of which the first 32 name the
    // file.
    const QByteArray key =
        QCryptographicHash::hash(QByteArray::fromStdString(qtfront::LocalPath(folder)),
                                 QCryptographicHash::Sha256)
            .toHex();
    return StateFolder() + QStringLiteral("/quorvel-roster/recovery/") +
           QString::fromLatin1(key.left(32)) + QStringLiteral(".json");
}

bool WriteRecovery(const QString& folder, const Recovery& recovery) {
    QJsonArray files;
    for (const RecoveredFile& f : recovery.files) {
        QJsonObject cells;
        // A QJsonObject keeps one value per key, so two cells of one file with the same field name
        // leave only the last.
        for (const RecoveredCell& c : f.cells)
            cells.insert(QString::fromStdString(c.field), Hex(c.bytes));
        files.append(
            QJsonObject{{QStringLiteral("file"), f.fileName},
                        {QStringLiteral("fingerprint"), QString::fromStdString(f.fingerprint)},
                        {QStringLiteral("cells"), cells}});
    }
    const QJsonObject root{
        {QStringLiteral("folder"), folder},
        {QStringLiteral("written"), recovery.written.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("files"), files}};
    const QString path = RecoveryPath(folder);
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    QSaveFile out(path);  // a new file renamed over the old one, once written and synced
    if (!out.open(QIODevice::WriteOnly)) return false;
    // Readable and writable by the owner alone.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    return out.commit();
}

std::optional<Recovery> ReadRecovery(const QString& folder) {
    QFile in(RecoveryPath(folder));
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    // Content that does not parse gives an empty object, whose folder check fails, so a damaged
    // file reads as none.
    const QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    // Two folders whose names hash alike never take each other's edits.
    if (root.value(QStringLiteral("folder")).toString() != folder) return std::nullopt;
    Recovery recovery;
    recovery.written =
        QDateTime::fromString(root.value(QStringLiteral("written")).toString(), Qt::ISODate);
    for (const QJsonValue& v : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject f = v.toObject();
        RecoveredFile file{f.value(QStringLiteral("file")).toString(),
                           f.value(QStringLiteral("fingerprint")).toString().toStdString(),
                           {}};
        const QJsonObject cells = f.value(QStringLiteral("cells")).toObject();
        // Cells come back in the object's sorted key order, not in the order they were written.
        for (auto it = cells.begin(); it != cells.end(); ++it)
            file.cells.push_back({it.key().toStdString(), FromHex(it.value())});
        if (!file.fileName.isEmpty() && !file.cells.empty()) recovery.files.push_back(file);
    }
    if (recovery.files.empty()) return std::nullopt;
    return recovery;
}

void RemoveRecovery(const QString& folder) {
    // The result is ignored, so removing a recovery file that does not exist is no error.
    QFile::remove(RecoveryPath(folder));
}

}  // namespace roster
