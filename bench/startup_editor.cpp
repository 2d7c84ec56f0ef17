// The editor's start-up as editor/main.cpp does it (application object, names, version and
// desktop file name, the window opening the file named on the command line, shown), ended at the
// window's first paint. main.cpp's answers to --help and --version, which end the program before
// any of this, are left out. The exit status is 0 only when the window painted and holds the
// file.
#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "firstpaint.h"
#include "frmMain.h"
#include "program.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    editor::NameApplication(QUORVEL_VERSION);

    const std::vector<std::string> args(argv + 1, argv + argc);
    TForm1 Form1(args);
    bench::QuitAtFirstPaint quit(&Form1);
    Form1.show();
    const int status = QApplication::exec();
    if (status == 0 && !args.empty() && Form1.ArmyFileName != args.front()) {
        std::fputs("the window does not hold the file named\n", stderr);
        return 3;
    }
    return status;
}
