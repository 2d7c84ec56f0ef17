// quorvel-roster [FOLDER]: every army file of a folder (the current one by default) in one table.
#include <sys/stat.h>

#include <QApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "framework.h"
#include "rosterwindow.h"

namespace {

constexpr const char* kUsage =
    "Usage: quorvel-roster [FOLDER]\n"
    "Show every army file (*.arm) of FOLDER in one table to edit and save.\n"
    "\n"
    "  FOLDER       the folder to open (default: the current one)\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n";

// Answers --help and --version before the application object exists, so that neither needs a
// display. Returns whether the program is done.
bool AnswerInformationOption(int argc, char* argv[]) {
    if (argc < 2) return false;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kUsage, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("Quorvel Roster %s\n", QUORVEL_VERSION);
        return true;
    }
    return false;
}

// Why the folder cannot be opened, or nothing when it can be tried.
std::optional<const char*> NoFolder(const char* folder) {
    struct stat st {};
    if (::stat(folder, &st) != 0) {
        return errno == ENOENT ? "no such folder" : std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    return std::nullopt;
}

// Says why the folder cannot be opened; false when it can be tried.
bool RefuseFolder(const char* folder) {
    const auto why = NoFolder(folder);
    if (why) std::fprintf(stderr, "quorvel-roster: %s: %s\n", folder, *why);
    return why.has_value();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (AnswerInformationOption(argc, argv)) return 0;
    // A folder named first is checked before the display is opened; after Qt's own options
    // (-platform ...), once Qt has taken them out.
    if (argc > 1 && argv[1][0] != '-' && RefuseFolder(argv[1])) return 1;
    std::optional<framework::NoDisplayGuard> guard(std::in_place);
    QApplication app(argc, argv);  // takes out Qt's own options, such as -platform
    guard.reset();
    QApplication::setApplicationName(QStringLiteral("Quorvel Roster"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.quorvel.Roster"));
    const char* folder = argc > 1 ? argv[1] : ".";
    if (RefuseFolder(folder)) return 1;
    roster::RosterWindow window(QFile::decodeName(folder));
    window.show();
    return QApplication::exec();
}
