// The floor of the editor's start-up: the same application object, named for the editor, the
// plain window of the same widgets without logic, shown, ended at its first paint. With
// QUORVEL_BENCH_PEAK_MEMORY set, it prints its peak memory as it ends (peakmemory.h).
#include <QApplication>

#include "firstpaint.h"
#include "floorwindow.h"
#include "peakmemory.h"
#include "program.h"

int main(int argc, char* argv[]) {
    qtfront::Application app(argc, argv, editor::kProgram, QUORVEL_VERSION);

    FloorWindow window;
    bench::QuitAtFirstPaint quit(&window);
    window.show();
    const int status = QApplication::exec();
    bench::ReportPeakMemory();
    return status;
}
