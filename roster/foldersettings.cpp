/*
 * Keeps a folder's computed columns and its column layout as two keys of one JSON object, in a
 * file inside that folder. Every write reads the whole object, changes its one key and writes
 * everything back through QSaveFile, so neither writer erases the other's key or any unknown key.
 * A key set to an empty value is removed, and the file itself is removed when no key remains.
 * Reads go through the same ReadSettings and keep only well-formed entries.
 */
#include "foldersettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace roster {

namespace {

const QString kColumnsKey = QStringLiteral("columns");
const QString kLayoutKey = QStringLiteral("layout");

QString SettingsPath(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(kFolderSettingsName));
}

// The file's keys; none when there is no file. An unreadable or malformed file is reported in
// `problem` and gives none.
QJsonObject ReadSettings(const QString& folder, QString& problem) {
    problem.clear();
    QFile file(SettingsPath(folder));
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
        return {};
    }
    QJsonParseError error{};
    // Reads at most 1 << 20 bytes of the file.
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(1 << 20), &error);
    if (error.error != QJsonParseError::NoError) {
        problem = error.errorString();
        return {};
    }
    // A document whose top level is an array rather than an object gives an empty object here.
    return doc.object();
}

// Sets one key of the file (an empty value removes it), keeping the others; the file goes
// when no key is left.
QString WriteSetting(const QString& folder, const QString& key, const QJsonValue& value) {
    // The problem is dropped: the write starts from no keys and replaces the file, so any keys it
    // held are lost.
    QString unreadable;  // a file that cannot be read is replaced
    QJsonObject settings = ReadSettings(folder, unreadable);
    // Null, an empty array and an empty object all count as empty, so writing no columns or an
    // empty layout removes that key.
    const bool empty = value.isNull() || (value.isArray() && value.toArray().isEmpty()) ||
                       (value.isObject() && value.toObject().isEmpty());
    if (empty) {
        settings.remove(key);
    } else {
        settings.insert(key, value);
    }
    const QString path = SettingsPath(folder);
    if (settings.isEmpty()) {
        // A file that is already gone is no error; only a failed removal of an existing file is.
        if (QFile::exists(path) && !QFile::remove(path)) return QStringLiteral("cannot remove it");
        return {};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    file.write(QJsonDocument(settings).toJson());
    if (!file.commit()) return file.errorString();
    return {};
}

QJsonArray Texts(const std::vector<QString>& texts) {
    QJsonArray list;
    for (const QString& t : texts)
        list.append(t);
    return list;
}

std::vector<QString> Texts(const QJsonValue& value) {
    std::vector<QString> texts;
    // Entries that are not strings are skipped, so ["A", 3, "B"] reads as A, B. A value that is
    // not an array gives none.
    for (const QJsonValue& v : value.toArray()) {
        if (v.isString()) texts.push_back(v.toString());
    }
    return texts;
}

}  // namespace

std::vector<ComputedColumn> ReadFolderColumns(const QString& folder, QString& problem) {
    std::vector<ComputedColumn> columns;
    for (const QJsonValue& v : ReadSettings(folder, problem).value(kColumnsKey).toArray()) {
        const QJsonObject o = v.toObject();
        ComputedColumn c{o.value(QStringLiteral("name")).toString(),
                         o.value(QStringLiteral("expression")).toString()};
        // An entry with no expression is dropped, but its name may be empty.
        if (!c.expression.isEmpty()) columns.push_back(std::move(c));
    }
    return columns;
}

QString WriteFolderColumns(const QString& folder, const std::vector<ComputedColumn>& columns) {
    QJsonArray list;
    for (const ComputedColumn& c : columns)
        list.append(QJsonObject{{QStringLiteral("name"), c.name},
                                {QStringLiteral("expression"), c.expression}});
    return WriteSetting(folder, kColumnsKey, list);
}

ColumnLayout ReadFolderLayout(const QString& folder) {
    QString problem;  // said with the computed columns, read from the same file
    const QJsonObject o = ReadSettings(folder, problem).value(kLayoutKey).toObject();
    ColumnLayout layout;
    layout.order = Texts(o.value(QStringLiteral("order")));
    layout.hidden = Texts(o.value(QStringLiteral("hidden")));
    const QJsonObject widths = o.value(QStringLiteral("widths")).toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it) {
        // Only numeric widths are kept; a width of any other type is dropped.
        if (it.value().isDouble()) layout.widths[it.key()] = it.value().toInt();
    }
    return layout;
}

QString WriteFolderLayout(const QString& folder, const ColumnLayout& layout) {
    QJsonObject widths;
    for (const auto& [key, width] : layout.widths)
        widths.insert(key, width);
    QJsonObject o;
    // Empty parts are not written. An empty layout therefore writes an empty object, and
    // WriteSetting removes the key.
    if (!layout.order.empty()) o.insert(QStringLiteral("order"), Texts(layout.order));
    if (!layout.hidden.empty()) o.insert(QStringLiteral("hidden"), Texts(layout.hidden));
    if (!widths.isEmpty()) o.insert(QStringLiteral("widths"), widths);
    return WriteSetting(folder, kLayoutKey, o);
}

}  // namespace roster
