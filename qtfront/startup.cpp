/*
 * Answers --help and --version before Qt starts, then builds the QApplication under a temporary
 * message handler. HoldingMessages runs as the argument of the base class's constructor, so the
 * handler is in place while Qt connects to the display. ReleaseMessages puts the earlier handler
 * back once that constructor has returned. While the handler is held, a fatal message becomes one
 * line on stderr and exit status 1, and qt.qpa.* messages are dropped.
 */
#include "startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qtfront {

namespace {

QtMessageHandler previousMessageHandler = nullptr;

void NoDisplayHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        // std::_Exit ends the process at once, so Qt's fatal path, with its abort, is never
        // reached.
        std::fputs("no display to open the window on\n", stderr);
        std::_Exit(1);
    }
    // Only the platform layer's categories are dropped; every other message goes on to the handler
    // that was installed before.
    if (context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0) return;
    if (previousMessageHandler) previousMessageHandler(type, context, message);
}

// Holds Qt's messages back until ReleaseMessages(); returns `argc` for the application object
// that is made meanwhile.
int& HoldingMessages(int& argc) {
    previousMessageHandler = qInstallMessageHandler(NoDisplayHandler);
    return argc;
}

void ReleaseMessages() {
    qInstallMessageHandler(previousMessageHandler);
}

}  // namespace

bool AnswerInformationOption(int argc, char* argv[], const Program& program, const char* version) {
    // Only argv[1] is examined, so an information option placed after another argument is left for
    // the application.
    if (argc < 2) return false;
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        std::fputs(program.usage, stdout);
        return true;
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("%s %s\n", program.name, version);
        return true;
    }
    return false;
}

void NameApplication(const Program& program, const char* version) {
    QApplication::setApplicationName(QString::fromUtf8(program.name));
    if (program.displayName)
        QApplication::setApplicationDisplayName(QString::fromUtf8(program.displayName));
    QApplication::setApplicationVersion(QString::fromUtf8(version));
    QApplication::setDesktopFileName(QString::fromUtf8(program.desktopFileName));
}

Application::Application(int& argc, char* argv[], const Program& program, const char* version)
    : QApplication(HoldingMessages(argc), argv) {
    // Restored before naming, so any message after connecting reaches the earlier handler.
    ReleaseMessages();
    NameApplication(program, version);
}

}  // namespace qtfront
