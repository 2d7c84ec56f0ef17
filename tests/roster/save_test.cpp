// Saving the roster: all files or none, the failing file named; a file another program changed
// while the roster was open is never overwritten; Revert reads the folder again.
#include <QClipboard>
#include <QProcess>
#include <QStatusBar>
#include <QTest>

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
    void fileChangedByQuorvelArmIsNotOverwritten();
    void unchangedRowFollowsTheFileOnDisk();
    void revertDropsTheEdits();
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

void SaveTest::fileChangedByQuorvelArmIsNotOverwritten() {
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
    QVERIFY(!w->Save());
    QCOMPARE(ReadFile(five.Path(1)), byArm);
    for (int i : {0, 2, 3, 4}) {
        QCOMPARE(ReadFile(five.Path(i)), Bytes(five.units[static_cast<std::size_t>(i)]));
    }
    QCOMPARE(warnings.shown.size(), 1);
    QVERIFY2(warnings.shown[0].contains(five.Path(1)) &&
                 warnings.shown[0].contains("changed by another program"),
             qPrintable(warnings.shown[0]));
    // The row keeps the user's edit; the table does not silently take the other program's.
    QCOMPARE(w->Filter().index(1, ColumnOfField("Cost")).data().toString(), QString("101"));
    QCOMPARE(w->Filter().index(1, ColumnOfField("Strength")).data().toString(), QString("3"));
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
}

void SaveTest::revertDropsTheEdits() {
    FiveUnits five;
    auto w = OpenRoster(five.dir.path());
    PasteStrengthIntoEveryRow(*w);
    QVERIFY(w->Model().HasUnsavedEdits());
    w->Revert();
    while (w->Reading())
        QApplication::processEvents();
    QVERIFY(!w->Model().HasUnsavedEdits());
    QVERIFY(!w->isWindowModified());
    QCOMPARE(w->Filter().index(4, ColumnOfField("Strength")).data().toString(), QString("1"));
    QCOMPARE(w->Model().UndoStack().count(), 0);
    QVERIFY(five.Unchanged());
}

QTEST_MAIN(SaveTest)
#include "save_test.moc"
