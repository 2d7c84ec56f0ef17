#include "foldersettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace roster {

namespace {

QString SettingsPath(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(kFolderSettingsName));
}

}  // namespace

std::vector<ComputedColumn> ReadFolderColumns(const QString& folder, QString& problem) {
    problem.clear();
    QFile file(SettingsPath(folder));
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(1 << 20), &error);
    if (error.error != QJsonParseError::NoError) {
        problem = error.errorString();
        return {};
    }
    std::vector<ComputedColumn> columns;
    for (const QJsonValue& v : doc.object().value(QStringLiteral("columns")).toArray()) {
        const QJsonObject o = v.toObject();
        ComputedColumn c{o.value(QStringLiteral("name")).toString(),
                         o.value(QStringLiteral("expression")).toString()};
        if (!c.expression.isEmpty()) columns.push_back(std::move(c));
    }
    return columns;
}

QString WriteFolderColumns(const QString& folder, const std::vector<ComputedColumn>& columns) {
    const QString path = SettingsPath(folder);
    if (columns.empty()) {
        if (QFile::exists(path) && !QFile::remove(path)) return QStringLiteral("cannot remove it");
        return {};
    }
    QJsonArray list;
    for (const ComputedColumn& c : columns)
        list.append(QJsonObject{{QStringLiteral("name"), c.name},
                                {QStringLiteral("expression"), c.expression}});
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("columns"), list}}).toJson());
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace roster
