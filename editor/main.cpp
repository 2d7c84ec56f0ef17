// The Quorvel Unit Editor: application object, title, main window, event loop.
#include <QApplication>

#include <string>
#include <vector>

#include "frmMain.h"
#include "program.h"

int main(int argc, char* argv[]) {
    if (qtfront::AnswerInformationOption(argc, argv, editor::kProgram, QUORVEL_VERSION)) return 0;
    qtfront::Application app(argc, argv, editor::kProgram, QUORVEL_VERSION);

    // The arguments as the file system spells them, not decoded through the locale.
    const std::vector<std::string> args(argv + 1, argv + argc);
    TForm1 Form1(args);
    Form1.show();
    return QApplication::exec();
}
