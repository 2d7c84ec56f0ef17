// A Qt Widgets program's start, the same for every front end: --help and --version answered
// before anything needs a display, then the application object, made so that a missing display
// ends the program with one plain line instead of Qt's abort, and named for the program.
#pragma once

#include <QApplication>

namespace qtfront {

// Who a program is, to its users and to the desktop.
struct Program {
    const char* name;             // the application's name; --version prints it and the version
    const char* displayName;      // its title in captions and error boxes; nullptr: the name
    const char* desktopFileName;  // its desktop entry, which Wayland takes as the window's app id
    const char* usage;            // what --help and -h print
};

// Answers --help, -h or --version as the first argument, before the application object exists,
// so that neither needs a display. Returns whether the program is done (exit status 0).
bool AnswerInformationOption(int argc, char* argv[], const Program& program, const char* version);

// Gives Qt the program's names and its version.
void NameApplication(const Program& program, const char* version);

// The application object, named for `program`. Qt takes its own options (-platform ...) out of
// the arguments. Without a display, Qt would end the program with a fatal message of several
// lines and a core dump; the user gets the one line "no display to open the window on" and exit
// status 1 instead. Qt's platform messages are held back while it connects to the display.
class Application : public QApplication {
  public:
    Application(int& argc, char* argv[], const Program& program, const char* version);
};

}  // namespace qtfront
