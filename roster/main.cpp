// quorvel-roster [FOLDER]: every army file of a folder (the current one by default) in one table.
#include <QApplication>
#include <QCommandLineParser>

#include "rosterwindow.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel Roster"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.quorvel.Roster"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows every army file (*.arm) of FOLDER in one table to edit and save."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("the folder to open (default: the current one)"));
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    roster::RosterWindow window(args.isEmpty() ? QStringLiteral(".") : args.first());
    window.show();
    return QApplication::exec();
}
