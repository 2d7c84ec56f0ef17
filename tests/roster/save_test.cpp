// Saving the roster: all files or none, the failing file named; a file another program changed
// while the roster was open is never overwritten; Revert reads the folder again.
#include <unistd.h>

#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>

#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "columns.h"
#include "rosterfixture.h"

using namespace rostertest;
using roster::ColumnOfField;

namespace {

constexpr int kFiles = 5;

QString NameOf(int i) {
    return QString("unit%1.arm").arg(i);
}

// Five units, each a different cost, in a fresh folder.
struct FiveUnits {
    QTemporaryDir dir;
    std::vector<army::TArmyRecord> units;
    FiveUnits() {
        for (int i = 0; i < kFiles; ++i) {
            units.push_back(Unit("Unit", 1, 100 + i));
            WriteFile(Path(i), Bytes(units.back()));
        }
    }
    QString Path(int i) const { return dir.filePath(NameOf(i)); }
    // Whether every file still holds what was written at the start.
    bool Unchanged() const {
        for (int i = 0; i < kFiles; ++i) {
            if (ReadFile(Path(i)) != Bytes(units[static_cast<std::size_t>(i)])) return false;
        }
        return true;
    }
};

// Every row's Strength becomes 3, as one paste.
void PasteStrengthIntoEveryRow(roster::RosterWindow& w) {
    QApplication::clipboard()->setText(QString("3\n").repeated(kFiles));
    w.View()->setFocus();
    w.View()->setCurrentIndex(w.Filter().index(0, ColumnOfField("Strength")));
    QTest::keyClick(w.View(), Qt::Key_V, Qt::ControlModifier);
}

// Holds a file locked from another process (flock's own lock) for `seconds`.
std::unique_ptr<QProcess> HoldLocked(const QString& path, const QString& seconds) {
    auto holder = std::make_unique<QProcess>();
    holder->start("flock", {"-o", path, "sleep", seconds});
    if (!holder->waitForStarted()) return nullptr;
    QElapsedTimer clock;
    clock.start();
    while (QProcess::execute("flock", {"-n", path, "true"}) == 0 && clock.elapsed() < 5000)
        QTest::qWait(20);
    return holder;
}

// Runs `act` once, as soon as the window says its save waits for a lock (the timer runs only
// while the window's thread is free, as it is during a save).
void OnceWaiting(roster::RosterWindow& w, std::function<void()> act) {
    auto* watcher = new QTimer(&w);
    QObject::connect(watcher, &QTimer::timeout, [&w, watcher, act] {
        if (!w.statusBar()->currentMessage().startsWith("Waiting for")) return;
        watcher->stop();
        watcher->deleteLater();
        act();
    });
    watcher->start(50);
}

bool Chattr(const char* flag, const QString& path) {
    return QProcess::execute("chattr", {flag, path}) == 0;
}

int RunArm(const QStringList& args) {
    return QProcess::execute(QUORVEL_ARM, args);
}

}  // namespace

class SaveTest : public QObject {
    Q_OBJECT

  private slots:
    void oneImmutableFileAmongFiveWritesNone();
    void conflictIsSettledFileByFile_data();
    void conflictIsSettledFileByFile();
    void touchedFileIsNoConflict();
    void undoOverAnotherProgramsChangeIsRefused();
    void rowsThatCannotBeSavedAreReadOnly();
    void fileWrittenInPlaceIsReadAgain();
    void saveWaitingForALockSaysWhoAndCanBeCancelled();
    void renamedFileIsFollowedWithItsEdits();
    void unchangedRowFollowsTheFileOnDisk();
    void revertAsksThenDropsTheEdits();
    void revertSelectedRowsIsOneUndoableStep();
    void whatWouldChangeTheRowsDuringASaveIsRefusedAndSaid_data();
    void whatWouldChangeTheRowsDuringASaveIsRefusedAndSaid();
    void closeDuringASaveClosesOnceTheSaveIsOver();
    void newFileGivenADeletedFilesNumberIsNoRename();
    void rowIsNoSecondNameOfAFileGivenItsOldNumber();
};

void SaveTest::oneImmutableFileAmongFiveWritesNone() {
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    Warnings warnings;
    PasteStrengthIntoEveryRow(*w);
    if (!Chattr("+i", five.Path(2))) QSKIP("chattr +i is refused on this file system");
    const bool saved = w->Save();
    Chattr("-i", five.Path(2));
    QVERIFY(!saved);
    QVERIFY(five.Unchanged());
    QCOMPARE(warnings.shown.size(), 1);
    QVERIFY2(warnings.shown[0].contains(five.Path(2)), qPrintable(warnings.shown[0]));
    QVERIFY2(warnings.shown[0].contains("Nothing was saved"), qPrintable(warnings.shown[0]));
    QVERIFY(w->Model().HasUnsavedEdits());
    QVERIFY(w->isWindowModified());

    QTest::keyClick(w->View(), Qt::Key_S, Qt::ControlModifier);  // now every file takes it
    QVERIFY(!w->Model().HasUnsavedEdits());
    for (int i = 0; i < kFiles; ++i) {
        army::TArmyRecord rec = five.units[static_cast<std::size_t>(i)];
        army::PutNumber(rec, army::ArmyFields::Strength, 3);
        QCOMPARE(ReadFile(five.Path(i)), Saved(rec, five.Path(i)));
    }
}

void SaveTest::conflictIsSettledFileByFile_data() {
    QTest::addColumn<QString>("choice");  // what the conflict dialog is answered
    QTest::newRow("keep mine") << "keepMine0";
    QTest::newRow("take theirs") << "takeTheirs0";
    QTest::newRow("cancel") << "";
}

// The real dialog, answered with keys: one file's choice, then Save (or Escape).
void SaveTest::conflictIsSettledFileByFile() {
    QFETCH(QString, choice);
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    Warnings warnings;
    PasteStrengthIntoEveryRow(*w);
    QCOMPARE(RunArm({"set", five.Path(1), "Cost=777"}), 0);
    const std::string byArm = ReadFile(five.Path(1));
    // Coming back to the window says so at once, before any Save.
    w->ReadChangedFiles();
    const QString said = w->statusBar()->currentMessage();
    QVERIFY2(said.contains("Changed by another program") && said.contains(NameOf(1)),
             qPrintable(said));
    QStringList listed;
    WhenModalShown("conflictDialog", [&](QWidget* dialog) {
        for (auto* label : dialog->findChildren<QLabel*>())
            listed << label->text();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(!buttons->button(QDialogButtonBox::Save)->isEnabled());  // no choice yet
        if (choice.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        auto* radio = dialog->findChild<QRadioButton*>(choice);
        radio->setFocus(Qt::TabFocusReason);
        QTest::keyClick(radio, Qt::Key_Space);
        QVERIFY(buttons->button(QDialogButtonBox::Save)->isEnabled());
        QTest::keyClick(radio, Qt::Key_Return);  // the dialog's default button, Save
    });
    const bool saved = w->Save();
    QVERIFY(listed.contains(NameOf(1)));
    QVERIFY(!listed.contains(NameOf(0)));
    QCOMPARE(saved, !choice.isEmpty());
    QVERIFY(warnings.shown.isEmpty());
    const int cost = ColumnOfField("Cost");
    const int strength = ColumnOfField("Strength");
    if (choice.isEmpty()) {  // nothing written, nothing dropped
        QCOMPARE(ReadFile(five.Path(1)), byArm);
        QCOMPARE(ReadFile(five.Path(0)), Bytes(five.units[0]));
        QCOMPARE(w->Filter().index(1, strength).data().toString(), QString("3"));
        QVERIFY(w->Model().HasUnsavedEdits());
        return;
    }
    QVERIFY(!w->Model().HasUnsavedEdits());
    for (int i : {0, 2, 3, 4}) {  // the other files are saved in the same transaction
        army::TArmyRecord rec = five.units[static_cast<std::size_t>(i)];
        army::PutNumber(rec, army::ArmyFields::Strength, 3);
        QCOMPARE(ReadFile(five.Path(i)), Saved(rec, five.Path(i)));
    }
    if (choice == "keepMine0") {  // the edited cell over the other program's change
        army::TArmyRecord rec = five.units[1];
        army::PutNumber(rec, army::ArmyFields::Strength, 3);
        army::PutNumber(rec, army::ArmyFields::Cost, 777);
        QCOMPARE(ReadFile(five.Path(1)), Saved(rec, five.Path(1)));
        QCOMPARE(w->Filter().index(1, cost).data().toString(), QString("777"));
        QCOMPARE(w->Filter().index(1, strength).data().toString(), QString("3"));
    } else {  // the file as the other program left it, the row's edits dropped
        QCOMPARE(ReadFile(five.Path(1)), byArm);
        QCOMPARE(w->Filter().index(1, cost).data().toString(), QString("777"));
        QCOMPARE(w->Filter().index(1, strength).data().toString(), QString("1"));
    }
}

// A touch or an attribute change leaves the record as it was: that is no conflict.
void SaveTest::touchedFileIsNoConflict() {
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    PasteStrengthIntoEveryRow(*w);
    QCOMPARE(QProcess::execute("touch", {"-d", "2001-02-03", five.Path(2)}), 0);
    const bool attributes = Chattr("+A", five.Path(3));  // where the file system has them
    w->ReadChangedFiles();
    QVERIFY2(!w->statusBar()->currentMessage().contains("Changed"),
             qPrintable(w->statusBar()->currentMessage()));
    int asked = 0;
    roster::SetResolveFunction([&](QWidget*, const QStringList&) {
        ++asked;
        return std::nullopt;
    });
    const bool saved = w->Save();
    roster::SetResolveFunction({});
    if (attributes) Chattr("-A", five.Path(3));
    QCOMPARE(asked, 0);
    QVERIFY(saved);
    army::TArmyRecord rec = five.units[2];
    army::PutNumber(rec, army::ArmyFields::Strength, 3);
    QCOMPARE(ReadFile(five.Path(2)), Saved(rec, five.Path(2)));
}

// After a save, another program writes the file; undoing the saved edit then would silently
// put the old value back over that program's change.
void SaveTest::undoOverAnotherProgramsChangeIsRefused() {
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    const int strength = ColumnOfField("Strength");
    w->View()->setFocus();
    w->View()->setCurrentIndex(w->Filter().index(0, strength));
    QTest::keyClicks(w->View(), "5");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(w->View(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!w->Model().HasUnsavedEdits());
    QCOMPARE(RunArm({"set", five.Path(0), "Strength=8"}), 0);
    QTRY_COMPARE(w->Filter().index(0, strength).data().toString(), QString("8"));
    const std::string byArm = ReadFile(five.Path(0));
    QTest::keyClick(w->View(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->Filter().index(0, strength).data().toString(), QString("8"));
    QVERIFY2(w->statusBar()->currentMessage().contains("refused"),
             qPrintable(w->statusBar()->currentMessage()));
    QVERIFY(!w->Model().HasUnsavedEdits());
    QTest::keyClick(w->View(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadFile(five.Path(0)), byArm);
}

// A file longer than a record, and second names of one file, are read-only rows that say why,
// so that they never sink the save of the others.
void SaveTest::rowsThatCannotBeSavedAreReadOnly() {
    QTemporaryDir dir;
    const std::string a = Bytes(Unit("First", 1, 10));
    const std::string big = Bytes(Unit("Big", 1, 10)) + std::string(48, 'x');
    WriteFile(dir.filePath("a.arm"), a);
    WriteFile(dir.filePath("big.arm"), big);
    WriteFile(dir.filePath("c.arm"), Bytes(Unit("Third", 1, 10)));
    // The symbolic link is listed first, yet the file it names is the row to edit.
    QVERIFY(QFile::link(dir.filePath("a.arm"), dir.filePath("0link.arm")));
    QCOMPARE(QProcess::execute("ln", {dir.filePath("c.arm"), dir.filePath("hard.arm")}), 0);
    auto w = OpenRoster(dir.path());
    QCOMPARE(w->Model().rowCount(), 5);  // 0link, a, big, c, hard
    const int strength = ColumnOfField("Strength");
    const std::map<int, QString> reasons = {{0, "another name (a link) of a.arm"},
                                            {2, "300 bytes, not 252"},
                                            {4, "another name (a link) of c.arm"}};
    auto readOnlyAsListed = [&] {
        for (int row = 0; row < 5; ++row) {
            const QModelIndex cell = w->Filter().index(row, strength);
            QCOMPARE(bool(cell.flags() & Qt::ItemIsEditable), !reasons.contains(row));
            if (!reasons.contains(row)) continue;
            QVERIFY2(cell.data(Qt::ToolTipRole).toString().contains(reasons.at(row)),
                     qPrintable(cell.data(Qt::ToolTipRole).toString()));
        }
    };
    readOnlyAsListed();
    Warnings warnings;
    QApplication::clipboard()->setText(QString("4\n").repeated(5));
    w->View()->setFocus();
    w->View()->setCurrentIndex(w->Filter().index(0, strength));
    QTest::keyClick(w->View(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(warnings.shown.size(), 1);
    QCOMPARE(warnings.shown[0].count("is read only"), 3);
    QVERIFY(w->Save());
    QCOMPARE(ReadFile(dir.filePath("big.arm")), big);
    army::TArmyRecord rec = Unit("First", 4, 10);
    QCOMPARE(ReadFile(dir.filePath("a.arm")), Saved(rec, dir.filePath("a.arm")));
    // a.arm was replaced by a new file, which its link now names: the link stays read-only.
    w->ReadChangedFiles();
    readOnlyAsListed();
}

// A file another program writes in place (no new entry in the folder) is read again while the
// roster stays the active window.
void SaveTest::fileWrittenInPlaceIsReadAgain() {
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QFile file(five.Path(4));
    QVERIFY(file.open(QIODevice::ReadWrite));  // no truncation, no rename: a hex editor's write
    QVERIFY(file.write(Bytes(Unit("Rewritten", 6, 66)).data(), 252) == 252);
    file.close();
    QTRY_COMPARE(w->Filter().index(4, ColumnOfField("Name")).data().toString(),
                 QString("Rewritten"));
}

// Another program holds a file locked: the save says so, naming that program, while the window
// goes on taking events; Cancel Save then gives up with nothing written.
void SaveTest::saveWaitingForALockSaysWhoAndCanBeCancelled() {
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    PasteStrengthIntoEveryRow(*w);
    QProcess holder;
    holder.start("flock", {"-o", five.Path(3), "sleep", "60"});  // the lock is flock's own
    QVERIFY(holder.waitForStarted());
    QTRY_VERIFY(QFile(QStringLiteral("/proc/locks")).open(QIODevice::ReadOnly) &&
                QProcess::execute("flock", {"-n", five.Path(3), "true"}) != 0);
    Warnings warnings;
    QString said;
    auto* cancel = w->findChild<QPushButton*>("cancelSave");
    QTimer watcher;  // runs only while the window's thread is free
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const QString now = w->statusBar()->currentMessage();
        if (!now.startsWith("Waiting for")) return;
        said = now;
        watcher.stop();
        QVERIFY(cancel->isVisible() && cancel->isEnabled());
        // The files before it in the order are locked, and the bar counts them.
        const auto* bar = w->findChild<QProgressBar*>();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->value(), 3);
        cancel->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cancel, Qt::Key_Space);
    });
    watcher.start(50);
    QElapsedTimer clock;
    clock.start();
    const bool saved = w->Save();
    holder.kill();
    holder.waitForFinished();
    QVERIFY(!saved);
    QCOMPARE(warnings.shown, QStringList());
    QVERIFY2(clock.elapsed() < 20000, "the save waited on");
    QVERIFY2(said.startsWith("Waiting for " + NameOf(3) + ", which flock (process"),
             qPrintable(said));
    QVERIFY(five.Unchanged());
    QVERIFY(w->Model().HasUnsavedEdits());
    QVERIFY(w->statusBar()->currentMessage().contains("cancelled"));
    // The keys go where they went before the save, not to the next control after Cancel Save.
    QCOMPARE(QApplication::focusWidget(), w->View());
    QVERIFY(w->Save());  // once the lock is gone
}

void SaveTest::renamedFileIsFollowedWithItsEdits() {
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    w->Model().SetValues({{1, ColumnOfField("Cost"), "5"}}, "Edit");
    const QString renamed = five.dir.filePath("zealot.arm");
    QVERIFY(QFile::rename(five.Path(1), renamed));
    QTRY_COMPARE(w->Model().Unit(1).fileName, QString("zealot.arm"));
    QCOMPARE(w->Model().rowCount(), kFiles);  // no row left for the old name
    QVERIFY(w->Model().Unit(1).HasEdits());
    QVERIFY(w->Save());
    army::TArmyRecord rec = five.units[1];
    army::PutNumber(rec, army::ArmyFields::Cost, 5);
    QCOMPARE(ReadFile(renamed), Saved(rec, renamed));
}

void SaveTest::unchangedRowFollowsTheFileOnDisk() {
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    w->Model().SetValues({{0, ColumnOfField("Cost"), "5"}}, "Edit");  // row 0 has an edit
    QCOMPARE(RunArm({"set", five.Path(0), "Strength=8"}), 0);
    QCOMPARE(RunArm({"set", five.Path(3), "Strength=8"}), 0);
    const int strength = ColumnOfField("Strength");
    QTRY_COMPARE(w->Filter().index(3, strength).data().toString(), QString("8"));
    QCOMPARE(w->Filter().index(0, strength).data().toString(), QString("1"));
    QCOMPARE(w->Filter().index(0, ColumnOfField("Cost")).data().toString(), QString("5"));
    QVERIFY(!w->Model().Unit(3).HasEdits());

    WriteFile(five.dir.filePath("new.arm"), Bytes(Unit("Newcomer", 2, 2)));
    QTRY_COMPARE(w->Model().rowCount(), kFiles + 1);
    QVERIFY(w->ReapplyButton()->isVisible());  // the new row is at the end, out of order
    w->Reapply();
    QCOMPARE(w->Filter().index(0, 0).data().toString(), QString("new.arm"));
}

void SaveTest::revertAsksThenDropsTheEdits() {
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    PasteStrengthIntoEveryRow(*w);
    QVERIFY(w->Model().HasUnsavedEdits());
    Questions questions(roster::Answer::Cancel);  // the box's Escape: nothing is dropped
    w->Revert();
    QCOMPARE(questions.asked.size(), 1);
    QVERIFY(w->Model().HasUnsavedEdits());
    questions.answer = roster::Answer::Yes;
    w->Revert();
    while (w->Reading())
        QApplication::processEvents();
    QVERIFY(!w->Model().HasUnsavedEdits());
    QVERIFY(!w->isWindowModified());
    QCOMPARE(w->Filter().index(4, ColumnOfField("Strength")).data().toString(), QString("1"));
    QCOMPARE(w->Model().UndoStack().count(), 0);
    QVERIFY(five.Unchanged());
}

// Revert Selected Rows takes back only those rows' edits, as a step that Undo takes back.
void SaveTest::revertSelectedRowsIsOneUndoableStep() {
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    PasteStrengthIntoEveryRow(*w);
    const int strength = ColumnOfField("Strength");
    QTest::mouseClick(w->View()->viewport(), Qt::LeftButton, {},
                      w->View()->visualRect(w->Filter().index(1, strength)).center());
    QTest::keyClick(w->View(), Qt::Key_Down, Qt::ShiftModifier);  // rows 1 and 2
    auto* revert = w->findChild<QAction*>("revertRows");
    QVERIFY(revert);
    revert->trigger();
    QStringList shown;
    for (int row = 0; row < kFiles; ++row)
        shown << w->Filter().index(row, strength).data().toString();
    QCOMPARE(shown, QStringList({"3", "1", "1", "3", "3"}));
    QTest::keyClick(w->View(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->Filter().index(2, strength).data().toString(), QString("3"));
}

// The save has the rows' edits in hand: a revert, paste, undo, redo or an edit over the
// selection meanwhile would be shown and then undone by the save without a word, so each is
// refused and said, and leaves no step to undo.
void SaveTest::whatWouldChangeTheRowsDuringASaveIsRefusedAndSaid_data() {
    QTest::addColumn<QString>("action");  // an action's name, or a key sequence for the table
    QTest::addColumn<QString>("said");
    QTest::newRow("revert rows") << "revertRows"
                                 << "The rows can be reverted once the save is over";
    QTest::newRow("revert folder") << "revertFolder"
                                   << "The folder can be reverted once the save is over";
    QTest::newRow("paste") << "Ctrl+V"
                           << "Paste can be done once the save is over";
    QTest::newRow("undo") << "Ctrl+Z"
                          << "Undo and redo wait until the save is over";
    QTest::newRow("redo") << "Ctrl+Y"
                          << "Undo and redo wait until the save is over";
    QTest::newRow("fill down") << "fillDown"
                               << "Fill Down can be done once the save is over";
    QTest::newRow("fill right") << "fillRight"
                                << "Fill Right can be done once the save is over";
    QTest::newRow("set value") << "setValue"
                               << "Set Value can be done once the save is over";
    QTest::newRow("scale by") << "scaleBy"
                              << "Scale can be done once the save is over";
    QTest::newRow("find/replace") << "findReplace"
                                  << "Find/Replace can be done once the save is over";
}

void SaveTest::whatWouldChangeTheRowsDuringASaveIsRefusedAndSaid() {
    QFETCH(QString, action);
    QFETCH(QString, said);
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    // The keys below reach the window's shortcuts only once it is the active window.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    PasteStrengthIntoEveryRow(*w);  // a step to undo
    const int strength = ColumnOfField("Strength");
    QVERIFY(w->Model().SetValues({{4, strength, "9"}}, "Edit").empty());
    QTest::keyClick(w->View(), Qt::Key_Z, Qt::ControlModifier);  // and one to redo
    QTest::mouseClick(w->View()->viewport(), Qt::LeftButton, {},
                      w->View()->visualRect(w->Filter().index(1, strength)).center());
    QApplication::clipboard()->setText("7");
    const int steps = w->Model().UndoStack().count();
    const int index = w->Model().UndoStack().index();
    const auto holder = HoldLocked(five.Path(3), "2");
    QVERIFY(holder);
    QString message;
    OnceWaiting(*w, [&] {
        if (auto* a = w->findChild<QAction*>(action)) {
            a->trigger();
        } else {
            QTest::keySequence(w->View(), QKeySequence(action));
        }
        message = w->statusBar()->currentMessage();
    });
    QVERIFY(w->Save());
    QVERIFY2(message.contains(said), qPrintable(message));
    QCOMPARE(w->Model().UndoStack().count(), steps);
    QCOMPARE(w->Model().UndoStack().index(), index);
    QCOMPARE(w->Filter().index(1, strength).data().toString(), QString("3"));
    army::TArmyRecord rec = five.units[1];
    army::PutNumber(rec, army::ArmyFields::Strength, 3);
    QCOMPARE(ReadFile(five.Path(1)), Saved(rec, five.Path(1)));
}

// A close during a save waits for it, says so where the save's progress shows (and stays said
// there), and then closes: no question, as every edit is saved.
void SaveTest::closeDuringASaveClosesOnceTheSaveIsOver() {
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    PasteStrengthIntoEveryRow(*w);
    const auto holder = HoldLocked(five.Path(2), "2");
    QVERIFY(holder);
    QString said;
    OnceWaiting(*w, [&] {
        QVERIFY(!w->close());
        QTimer::singleShot(400, [&] { said = w->statusBar()->currentMessage(); });
    });
    QVERIFY(w->Save());
    QVERIFY2(said.startsWith("Waiting for") && said.contains("closes once the save is over"),
             qPrintable(said));
    QTRY_VERIFY(!w->isVisible());
    QVERIFY(!w->Model().HasUnsavedEdits());
}

// The file system may give a deleted file's inode number to the next file made: a new file
// with the number of an edited row's file that is gone is a file of its own, not that row's
// file renamed, and the row's edits are never written to it.
void SaveTest::newFileGivenADeletedFilesNumberIsNoRename() {
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    Warnings warnings;
    w->Model().SetValues({{0, ColumnOfField("Cost"), "5"}, {1, ColumnOfField("Cost"), "6"}},
                         "Edit");
    // The same inode under a new name with another record in it: what a deleted file and a new
    // one given its number look like.
    const QString other = five.dir.filePath("zealot.arm");
    QVERIFY(QFile::rename(five.Path(1), other));
    QFile file(other);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.write(Bytes(Unit("Zealot", 6, 66)).data(), 252) == 252);
    file.close();
    const std::string zealot = ReadFile(other);
    w->ReadChangedFiles();
    QCOMPARE(w->Model().rowCount(), kFiles + 1);
    QCOMPARE(w->Model().Unit(1).fileName, NameOf(1));
    QVERIFY(w->Model().Unit(1).HasEdits());
    QCOMPARE(w->Model().Unit(kFiles).fileName, QString("zealot.arm"));
    QCOMPARE(w->Filter().index(kFiles, ColumnOfField("Name")).data().toString(), QString("Zealot"));
    const QString said = w->statusBar()->currentMessage();
    QVERIFY2(said.contains("Gone or no longer readable while edited here: " + NameOf(1)),
             qPrintable(said));

    QVERIFY(!w->Save());
    QCOMPARE(warnings.shown.size(), 1);
    QVERIFY2(warnings.shown[0].contains("Nothing was saved") &&
                 warnings.shown[0].contains("Revert Selected Rows"),
             qPrintable(warnings.shown[0]));
    QCOMPARE(ReadFile(other), zealot);
    // Once the gone file's edits are taken back, the others are saved.
    w->View()->setCurrentIndex(w->Filter().index(1, 0));
    w->findChild<QAction*>("revertRows")->trigger();
    QVERIFY(w->Save());
    army::TArmyRecord rec = five.units[0];
    army::PutNumber(rec, army::ArmyFields::Cost, 5);
    QCOMPARE(ReadFile(five.Path(0)), Saved(rec, five.Path(0)));
    QCOMPARE(ReadFile(other), zealot);
}

// An edited row keeps the stamp of its last read while another program replaces its file; the
// old file's number, given to a new file of the folder, does not make that file a second name
// of the row's file (read only, its paste refused).
void SaveTest::rowIsNoSecondNameOfAFileGivenItsOldNumber() {
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    w->Model().SetValues({{0, ColumnOfField("Cost"), "5"}}, "Edit");
    // The old file is kept alive by a name outside the roster's listing (a subfolder), so that
    // its number can be given to a new name in the folder once the file is replaced.
    QVERIFY(QDir(five.dir.path()).mkdir("kept"));
    const QString kept = five.dir.filePath("kept/old.arm");
    QVERIFY(::link(QFile::encodeName(five.Path(0)).constData(),
                   QFile::encodeName(kept).constData()) == 0);
    // Another program's safe save: a new file, with a new number, renamed over the old name.
    const QString temp = five.dir.filePath("kept/new");
    WriteFile(temp, Bytes(Unit("Replaced", 9, 99)));
    QVERIFY(::rename(QFile::encodeName(temp).constData(),
                     QFile::encodeName(five.Path(0)).constData()) == 0);
    const QString fresh = five.dir.filePath("fresh.arm");
    QVERIFY(::link(QFile::encodeName(kept).constData(), QFile::encodeName(fresh).constData()) == 0);
    w->ReadChangedFiles();
    QCOMPARE(w->Model().rowCount(), kFiles + 1);
    QCOMPARE(w->Model().Unit(kFiles).fileName, QString("fresh.arm"));
    QCOMPARE(w->Model().Unit(kFiles).readOnly, QString());
    QVERIFY(w->Model().Unit(0).HasEdits());
}

QTEST_MAIN(SaveTest)
#include "save_test.moc"
