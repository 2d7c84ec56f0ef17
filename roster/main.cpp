// quorvel-roster [FOLDER]: every army file of a folder (the current one by default) in one table.
#include <QApplication>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "localpath.h"
#include "platform.h"
#include "rosterwindow.h"
#include "startup.h"

namespace {

// Its name is its title too.
constexpr qtfront::Program kRoster{
    "Quorvel Roster",
    nullptr,
    "org.quorvel.Roster",
    "Usage: quorvel-roster [FOLDER]\n"
    "Show every army file (*.arm) of FOLDER in one table to edit and save.\n"
    "\n"
    "  FOLDER       the folder to open (default: the current one)\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n",
};

// Why the folder cannot be opened, or nothing when it can be tried. A path that names nothing,
// or leads through a file, names no folder; other failures say why the status could not be had.
std::optional<std::string> NoFolder(const std::string& folder) {
    army::platform::FileStatus status;
    try {
        status = army::platform::StatusOrRaise(folder);
    } catch (const army::InOutError& e) {
        if (e.code() == army::kFileNotFound || e.code() == army::kInvalidFilename)
            return "no such folder";
        if (army::platform::IsLinkLoop(e)) return "a loop of symbolic links";
        return e.what();
    }
    if (status.kind != army::platform::FileKind::Directory) return "not a folder";
    return std::nullopt;
}

// Says why the folder cannot be opened; false when it can be tried.
bool RefuseFolder(const std::string& folder) {
    const auto why = NoFolder(folder);
    if (why) std::fprintf(stderr, "quorvel-roster: %s: %s\n", folder.c_str(), why->c_str());
    return why.has_value();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qtfront::AnswerInformationOption(argc, argv, kRoster, QUORVEL_VERSION)) return 0;
    // A folder named first is checked before the display is opened; after Qt's own options
    // (-platform ...), once Qt has taken them out.
    const std::vector<std::string> early = qtfront::PathArgumentsBeforeApplication(argc, argv);
    if (!early.empty() && early.front()[0] != '-' && RefuseFolder(early.front())) return 1;
    qtfront::Application app(argc, argv, kRoster, QUORVEL_VERSION);
    const std::vector<std::string> arguments = qtfront::PathArguments(argc, argv);
    const std::string folder = arguments.empty() ? "." : arguments.front();
    if (RefuseFolder(folder)) return 1;
    roster::RosterWindow window(qtfront::QtPath(folder));
    window.show();
    return QApplication::exec();
}
