// Paths on Windows: UTF-8, whatever the system's ANSI code page.
#include "localpath.h"

#include <QCoreApplication>
#include <QStringList>

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace qtfront {

std::string LocalPath(const QString& path) {
    return path.toUtf8().toStdString();
}

QString QtPath(std::string_view path) {
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

// argv holds the arguments in the ANSI code page, which loses every character outside it; Qt
// reads the command line in UTF-16 and takes its own options out as it does from argv.
std::vector<std::string> PathArguments(int, char*[]) {
    const QStringList arguments = QCoreApplication::arguments();
    std::vector<std::string> paths;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        paths.push_back(LocalPath(arguments[i]));
    return paths;
}

std::vector<std::string> PathArgumentsBeforeApplication(int, char*[]) {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> paths;
    if (!arguments) return paths;
    for (int i = 1; i < count; ++i)
        paths.push_back(LocalPath(QString::fromWCharArray(arguments[i])));
    ::LocalFree(arguments);
    return paths;
}

}  // namespace qtfront
