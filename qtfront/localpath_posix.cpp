// Paths on Linux and other POSIX systems: the file name's bytes, as the locale encodes them.
#include "localpath.h"

#include <QByteArray>
#include <QFile>

namespace qtfront {

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString QtPath(std::string_view path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::vector<std::string> PathArguments(int argc, char* argv[]) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::vector<std::string> PathArgumentsBeforeApplication(int argc, char* argv[]) {
    return PathArguments(argc, argv);
}

}  // namespace qtfront
