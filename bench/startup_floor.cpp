// The floor of the editor's start-up: the same application object, names, version and desktop
// file name, the plain window of the same widgets without logic, shown, ended at its first
// paint.
#include <QApplication>

#include "firstpaint.h"
#include "floorwindow.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvel-unit-editor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel Unit Editor"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.quorvel.UnitEditor"));

    FloorWindow window;
    bench::QuitAtFirstPaint quit(&window);
    window.show();
    return QApplication::exec();
}
