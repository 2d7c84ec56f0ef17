// The unsaved edits outlive the roster: a roster killed with SIGKILL after an edit leaves its
// recovery file, and the next roster of the folder offers to restore the edits, refusing those
// whose file changed since. Saving or discarding removes the file.
#include <QProcess>
#include <QTest>

#include <csignal>

#include "columns.h"
#include "recovery.h"
#include "rosterfixture.h"

using namespace rostertest;
using roster::ColumnOfField;

namespace {

// The killed roster: the test program again, in this mode, types a value into a.arm's Cost
// cell and one into b.arm's Hits cell with real keys, waits for the recovery file and says so.
int RunEditingRoster(const QString& folder) {
    auto w = OpenRoster(folder);
    for (const auto& [row, field, keys] : {std::tuple{0, "Cost", "4321"}, {1, "Hits", "3"}}) {
        w->View()->setFocus();
        w->View()->setCurrentIndex(w->Filter().index(row, ColumnOfField(field)));
        QTest::keyClick(w->View(), Qt::Key_F2);
        QTest::keyClicks(QApplication::focusWidget(), keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    while (!QFile::exists(roster::RecoveryPath(w->Folder())))
        QTest::qWait(50);
    std::puts("edited");
    std::fflush(stdout);
    for (;;)
        QTest::qWait(1000);  // until killed
}

}  // namespace

class RecoveryTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void editsOutliveAKill_data();
    void editsOutliveAKill();
    void savingRemovesTheRecoveryFile();

  private:
    std::unique_ptr<QTemporaryDir> state_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void RecoveryTest::init() {
    state_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_STATE_HOME", QFile::encodeName(state_->path()));
    dir_ = std::make_unique<QTemporaryDir>();
    WriteFile(dir_->filePath("a.arm"), Bytes(Unit("Archer", 2, 900)));
    WriteFile(dir_->filePath("b.arm"), Bytes(Unit("Knight", 5, 80)));
}

void RecoveryTest::editsOutliveAKill_data() {
    QTest::addColumn<bool>("changedSince");  // b.arm written by another program meanwhile
    QTest::newRow("files as they were") << false;
    QTest::newRow("one file changed since") << true;
}

void RecoveryTest::editsOutliveAKill() {
    QFETCH(bool, changedSince);
    QProcess editing;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ROSTER_EDIT_AND_WAIT", dir_->path());
    editing.setProcessEnvironment(env);
    editing.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(editing.waitForReadyRead(20000));
    QCOMPARE(editing.readAllStandardOutput().trimmed(), QByteArray("edited"));
    ::kill(static_cast<pid_t>(editing.processId()), SIGKILL);
    QVERIFY(editing.waitForFinished());
    QCOMPARE(editing.exitStatus(), QProcess::CrashExit);
    const std::string aBefore = ReadFile(dir_->filePath("a.arm"));
    if (changedSince) WriteFile(dir_->filePath("b.arm"), Bytes(Unit("Knight", 6, 80)));

    Questions questions(roster::Answer::Yes);
    Warnings warnings;
    auto w = OpenRoster(dir_->path());
    QCOMPARE(questions.asked.size(), 1);
    const QRegularExpression asked("^Restore 2 unsaved edits from \\d\\d:\\d\\d\\?$");
    QVERIFY2(asked.match(questions.asked[0]).hasMatch(), qPrintable(questions.asked[0]));
    QCOMPARE(w->Filter().index(0, ColumnOfField("Cost")).data().toString(), QString("4321"));
    QCOMPARE(ReadFile(dir_->filePath("a.arm")), aBefore);  // restored as unsaved edits
    QVERIFY(w->isWindowModified());
    const QString hits = w->Filter().index(1, ColumnOfField("Hits")).data().toString();
    QCOMPARE(hits, changedSince ? QString("1") : QString("3"));
    QCOMPARE(warnings.shown.size(), changedSince ? 1 : 0);
    if (changedSince) QVERIFY(warnings.shown[0].startsWith("b.arm: changed or gone since"));
    QTest::keyClick(w->View(), Qt::Key_Z, Qt::ControlModifier);  // the restore is one step
    QVERIFY(!w->Model().HasUnsavedEdits());
}

void RecoveryTest::savingRemovesTheRecoveryFile() {
    auto w = OpenRoster(dir_->path());
    w->Model().SetValues({{0, ColumnOfField("Cost"), "5"}}, "Edit");
    w->KeepRecovery();
    const QString recovery = roster::RecoveryPath(w->Folder());
    QVERIFY(QFile::exists(recovery));
    QVERIFY(recovery.startsWith(state_->path() + "/quorvel-roster/"));
    QVERIFY(w->Save());
    QVERIFY(!QFile::exists(recovery));
    w->Model().SetValues({{0, ColumnOfField("Cost"), "6"}}, "Edit");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recovery), 5000);  // a few seconds after the edit
    Questions questions(roster::Answer::No);
    QVERIFY(w->close());  // Discard
    QVERIFY(!QFile::exists(recovery));
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("ROSTER_EDIT_AND_WAIT")) {
        return RunEditingRoster(qEnvironmentVariable("ROSTER_EDIT_AND_WAIT"));
    }
    RecoveryTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "recovery_test.moc"
