// The editor's start-up as editor/main.cpp does it (the application object named for the
// editor, the window opening the file named on the command line, shown), ended at the window's
// first paint. main.cpp's answers to --help and --version, which end the program before any of
// this, are left out. The exit status is 0 only when the window painted and holds the file, read
// (the editor keeps the name of a file it cannot read, as the name to save to, with Save off).
// With QUORVEL_BENCH_PEAK_MEMORY set, it prints its peak memory as it ends (peakmemory.h).
#include <QAction>
#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "firstpaint.h"
#include "frmMain.h"
#include "localpath.h"
#include "peakmemory.h"
#include "program.h"

int main(int argc, char* argv[]) {
    qtfront::Application app(argc, argv, editor::kProgram, QUORVEL_VERSION);

    const std::vector<std::string> args = qtfront::PathArguments(argc, argv);
    TForm1 Form1(args);
    bench::QuitAtFirstPaint quit(&Form1);
    Form1.show();
    const int status = QApplication::exec();
    bench::ReportPeakMemory();
    if (status == 0 && !args.empty() &&
        (Form1.ArmyFileName != args.front() || !Form1.miSave->isEnabled())) {
        std::fputs("the window does not hold the file named, read\n", stderr);
        return 3;
    }
    return status;
}
