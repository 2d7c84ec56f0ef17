// The Quorvel Unit Editor: application object, title, main window, event loop.
#include <QApplication>

#include <string>
#include <vector>

#include "frmMain.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);  // takes out Qt's own options, such as -platform
    QApplication::setApplicationName(QStringLiteral("quorvel-unit-editor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel Unit Editor"));

    // The arguments as the file system spells them, not decoded through the locale.
    const std::vector<std::string> args(argv + 1, argv + argc);
    TForm1 Form1(args);
    Form1.show();
    return QApplication::exec();
}
