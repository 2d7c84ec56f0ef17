// The Quorvel Unit Editor: application object, title, main window, event loop.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework.h"
#include "frmMain.h"

namespace {

constexpr const char* kUsage =
    "Usage: quorvel-unit-editor [FILE.arm]\n"
    "Edit the unit definition in a Quorvel army file.\n"
    "\n"
    "  FILE.arm     the army file to open at start\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Any other first argument, even one starting with '-', is the file to open.\n";

// Answers --help and --version before the application object exists, so that neither needs a
// display. Returns whether the program is done.
bool AnswerInformationOption(int argc, char* argv[]) {
    if (argc < 2) return false;
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        std::fputs(kUsage, stdout);
        return true;
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("quorvel-unit-editor %s\n", QUORVEL_VERSION);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (AnswerInformationOption(argc, argv)) return 0;
    std::optional<framework::NoDisplayGuard> guard(std::in_place);
    QApplication app(argc, argv);  // takes out Qt's own options, such as -platform
    guard.reset();
    framework::NameApplication(QUORVEL_VERSION);

    // The arguments as the file system spells them, not decoded through the locale.
    const std::vector<std::string> args(argv + 1, argv + argc);
    TForm1 Form1(args);
    Form1.show();
    return QApplication::exec();
}
