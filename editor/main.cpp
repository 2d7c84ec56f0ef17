// The Quorvel Unit Editor: application object, title, main window, event loop.
#include <QApplication>

#include "frmMain.h"
#include "localpath.h"
#include "program.h"

int main(int argc, char* argv[]) {
    if (qtfront::AnswerInformationOption(argc, argv, editor::kProgram, QUORVEL_VERSION)) return 0;
    qtfront::Application app(argc, argv, editor::kProgram, QUORVEL_VERSION);

    TForm1 Form1(qtfront::PathArguments(argc, argv));
    Form1.show();
    return QApplication::exec();
}
