// The roster's table model: its columns, how it shows stored values and unreadable files, and
// Qt's own consistency checks while rows arrive, change and go.
#include <sys/stat.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFont>
#include <QTest>

#include "armyfolder.h"
#include "columns.h"
#include "frmMain.h"
#include "rosterfixture.h"
#include "rostermodel.h"
#include "tsv.h"

using namespace rostertest;

// Each private slot is a Qt Test case. A slot whose name ends in _data fills a table of rows, and
// QTest runs the slot of the same name without the suffix once per row, which reads that row with
// QFETCH.
class ModelTest : public QObject {
    Q_OBJECT

  private slots:
    void columnsFollowTheWindowsTabOrder();
    void showsStoredValues_data();
    void showsStoredValues();
    void unreadableFilesSayWhatTheyAre_data();
    void unreadableFilesSayWhatTheyAre();
    void unreadableFileIsAReadOnlyRowWithItsError();
    void onlyArmyFilesAreRowsSortedByName();
    void passesQtsModelTester();
    void editKeepsOtherBytesAndMarksTheCell();
    void tsvRoundTrip_data();
    void tsvRoundTrip();

  private:
    // A folder shared by the cases that write one file of their own. It lives as long as the test
    // object, so each case writes under its own file name to keep clear of the others.
    QTemporaryDir dir_;
};

// The editor window's own focus chain, read the way a user goes through it: from the field that
// has the focus when the window opens, Tab after Tab until the focus is back there. Each field
// by its accessible name.
QStringList EditorWindowTabOrder() {
    // The window must be shown and active before any of its fields holds the focus. Without that,
    // focusWidget below is null and the walk yields no names.
    TForm1 window;
    window.show();
    window.activateWindow();
    // This is only a warning, because QVERIFY returns from its function and cannot be used where a
    // value must be returned. An inactive window instead shows up as a wrong list in the
    // comparison.
    if (!QTest::qWaitForWindowActive(&window)) qWarning("the editor window did not become active");
    QStringList names;
    QWidget* const first = QApplication::focusWidget();
    // The walk ends when the focus comes back to the first field, when no widget has it, or after
    // 100 names, so a chain that never leads back cannot loop forever.
    for (QWidget* at = first; at && names.size() < 100;) {
        names << at->accessibleName();
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (at == first) break;
    }
    return names;
}

void ModelTest::columnsFollowTheWindowsTabOrder() {
    QStringList titles;
    for (int c = 0; c < roster::ColumnCount(); ++c)
        titles << roster::ColumnTitle(c);
    // Column 0 holds the file name, which is no field of the editor window, so it goes before the
    // window's names. Every later column title must equal the accessible name of the field at the
    // same place in the Tab order.
    QCOMPARE(titles, QStringList{"File"} + EditorWindowTabOrder());
}

void ModelTest::showsStoredValues_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<unsigned>("number");  // stored into a number field
    QTest::addColumn<QString>("text");     // or, when number is 0, into a text field
    QTest::addColumn<QString>("shown");
    // A piece of text the cell's tooltip must contain. It is empty where the window shows the
    // stored value as it is; then the cell must not be italic and, except for a description, must
    // have no tooltip.
    QTest::addColumn<QString>("windowShows");  // empty: the window shows the same

    QTest::newRow("number within limit") << "Strength" << 7u << ""
                                         << "7"
                                         << "";
    // A Strength of 12 is shown as stored while the window shows "9", so the cell is italic and
    // its tooltip quotes the window's value.
    QTest::newRow("number above limit") << "Strength" << 12u << ""
                                        << "12"
                                        << "\"9\"";
    QTest::newRow("known special code") << "SpecialCode" << 0x1Bu << ""
                                        << "1B Disease"
                                        << "";
    // A code with no name is shown as its bare number, and what the window shows goes to the
    // tooltip.
    QTest::newRow("unknown special code") << "SpecialCode" << 7u << ""
                                          << "7"
                                          << "\"00 None\"";
    QTest::newRow("facing") << "Facing" << 7u << ""
                            << "Northeast"
                            << "";
    // A facing of 9 has no name, so the cell shows 9 and the tooltip says "no entry".
    QTest::newRow("facing 9") << "Facing" << 9u << ""
                              << "9"
                              << "no entry";
    // Stored text is matched to a list entry whatever its case and shown in the entry's spelling.
    // "goblin" matches none and stays as stored.
    QTest::newRow("race in capitals") << "Race" << 0u << "DWARF"
                                      << "Dwarf"
                                      << "";
    QTest::newRow("unknown race") << "Race" << 0u << "goblin"
                                  << "goblin"
                                  << "\"None\"";
    QTest::newRow("terrain") << "CombatTerrain" << 0u << "desertdk"
                             << "Dark Desert"
                             << "";
    // The stored text has a CR LF break; the cell shows only its first line and an ellipsis.
    QTest::newRow("description") << "Description" << 0u << "ab\r\nc"
                                 << "ab \u2026"  // its first line; the tooltip has all
                                 << "";
}

void ModelTest::showsStoredValues() {
    QFETCH(QString, field);
    QFETCH(unsigned, number);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, windowShows);
    const int column = roster::ColumnOfField(field.toStdString());
    // Column 0 is the File column, so any field's column is above it; a value of zero or less
    // means the name was not found.
    QVERIFY(column > 0);
    army::TArmyRecord rec = Unit("Knight", 5, 100);
    const army::ArmyField& f = roster::FieldOfColumn(column).field;
    // Number fields are stored through PutNumber, and every other kind is stored from text through
    // StrToField. So each row only needs the value its field's kind reads.
    if (f.kind == army::FieldKind::Number) {
        army::PutNumber(rec, f, number);
    } else {
        army::StrToField(rec, f, text.toStdString());
    }
    const QString path = dir_.filePath("shown.arm");
    // The record goes through a real file so the model sees it just as ReadUnitFile reads any
    // unit.
    WriteFile(path, Bytes(rec));

    roster::RosterModel model;
    model.Append({roster::ReadUnitFile(path.toStdString())});
    const QModelIndex cell = model.index(0, column);
    QCOMPARE(cell.data().toString(), shown);
    QCOMPARE(cell.data(Qt::FontRole).value<QFont>().italic(), !windowShows.isEmpty());
    // contains with an empty string is true even for an empty tooltip, so this check only bites on
    // rows that name what the window shows.
    QCOMPARE(cell.data(Qt::ToolTipRole).toString().contains(windowShows), true);
    const bool lines = field == "Description";
    QCOMPARE(cell.data(Qt::ToolTipRole).isValid(), !windowShows.isEmpty() || lines);
    // A description's tooltip gives all its lines, with CR LF turned into LF. replace changes text
    // in place, and this is its last use.
    if (lines) QCOMPARE(cell.data(Qt::ToolTipRole).toString(), text.replace("\r\n", "\n"));
    // Even a value the window would show differently stays editable in the table.
    QVERIFY(cell.flags() & Qt::ItemIsEditable);
}

void ModelTest::unreadableFilesSayWhatTheyAre_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("empty") << "empty"
                           << "empty: 0 of 252 bytes";
    QTest::newRow("FIFO") << "fifo"
                          << "not a regular file but a FIFO (named pipe)";
    QTest::newRow("link to a folder") << "folder link"
                                      << "not a regular file but a folder";
    QTest::newRow("link loop") << "loop"
                               << "a loop of symbolic links; it names no file";
}

void ModelTest::unreadableFilesSayWhatTheyAre() {
    QFETCH(QString, kind);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString path = dir.filePath("x.arm");
    if (kind == "empty") WriteFile(path, "");
    // mkfifo returns 0 when the pipe was made.
    if (kind == "fifo") QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0644), 0);
    if (kind == "folder link") QVERIFY(QFile::link(dir.path(), path));
    if (kind == "loop") {
        // Two links naming each other, x.arm to y.arm and y.arm back to x.arm, so following them
        // never reaches a file.
        QVERIFY(QFile::link(dir.filePath("y.arm"), path));
        QVERIFY(QFile::link(path, dir.filePath("y.arm")));
    }
    const roster::UnitFile unit = roster::ReadUnitFile(path.toStdString());
    QCOMPARE(unit.error, says);
}

void ModelTest::unreadableFileIsAReadOnlyRowWithItsError() {
    const QString path = dir_.filePath("short.arm");
    // 100 bytes, short of the 252 that the expected message gives as an army file's size.
    WriteFile(path, std::string(100, 'x'));
    roster::RosterModel model;
    model.Append({roster::ReadUnitFile(path.toStdString())});
    QCOMPARE(model.index(0, roster::kFileColumn).data().toString(), QString("short.arm"));
    // The first field column of an unreadable row holds its error instead of a value.
    QCOMPARE(model.index(0, 1).data().toString(), QString("too short: 100 of 252 bytes"));
    for (int c = 0; c < roster::ColumnCount(); ++c) {
        QVERIFY(!(model.index(0, c).flags() & Qt::ItemIsEditable));
    }
    // The one edit of this call comes back as refused, and the model keeps no unsaved edit.
    const auto refused = model.SetValues({{0, 2, "3"}}, "Edit");
    QCOMPARE(refused.size(), std::size_t(1));
    QVERIFY(!model.HasUnsavedEdits());
}

void ModelTest::onlyArmyFilesAreRowsSortedByName() {
    QTemporaryDir dir;
    // Only names ending in .arm, in any case, count: notes.txt ends otherwise, "arm" has no dot,
    // and the hidden name has more after .arm.
    for (const char* name : {"b.arm", "A.ARM", "c.Arm", "notes.txt", "arm", ".x.arm.quorvel-new"}) {
        WriteFile(dir.filePath(name), Bytes(Unit("U", 1, 1)));
    }
    // A folder is no file even when its name ends in .arm, so it must not be listed.
    QVERIFY(QDir(dir.path()).mkdir("folder.arm"));
    QStringList names;
    for (const std::string& p : army::ListArmyFiles(dir.path().toStdString())) {
        names << QFileInfo(QString::fromStdString(p)).fileName();
    }
    QCOMPARE(names, QStringList({"A.ARM", "b.arm", "c.Arm"}));
}

void ModelTest::passesQtsModelTester() {
    QTemporaryDir dir;
    for (int i = 0; i < 6; ++i) {
        WriteFile(dir.filePath(QString("u%1.arm").arg(i)), Bytes(Unit("Unit", i, 10 * i)));
    }
    // Five bytes are too short to read, yet the file is still a row, making 7 in all.
    WriteFile(dir.filePath("bad.arm"), "short");
    auto window = OpenRoster(dir.path());
    roster::RosterModel& model = window->Model();
    // Both testers exist before any change, so every change below is checked in the model and in
    // the filter over it. QtTest mode makes any breach fail this case.
    QAbstractItemModelTester sourceTester(&model,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester filterTester(&window->Filter(),
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 7);
    // With the view sorted by Cost, the filter has to move rows while the edits land.
    window->View()->sortByColumn(roster::ColumnOfField("Cost"), Qt::DescendingOrder);
    model.SetValues({{1, 2, "9"}, {2, 7, "5000"}}, "Edit");
    window->Filter().SetText("Unit");
    QCOMPARE(window->Filter().rowCount(), 6);
    model.UndoStack().undo();
    model.UndoStack().redo();
    window->Filter().SetText("");
    // Questions is set to answer Yes, so the revert goes ahead without a box.
    Questions revert(roster::Answer::Yes);
    window->Revert();
    // Reverting reads the folder again; events are pumped until Reading turns false, after which
    // all 7 rows must be back.
    while (window->Reading())
        QApplication::processEvents();
    QCOMPARE(model.rowCount(), 7);
}

void ModelTest::editKeepsOtherBytesAndMarksTheCell() {
    const QString path = dir_.filePath("edit.arm");
    // The race "goblin" matches no list entry, so the record holds bytes the model must keep
    // untouched.
    army::TArmyRecord rec = Unit("Knight", 12, 100, "goblin");
    WriteFile(path, Bytes(rec));
    roster::RosterModel model;
    model.Append({roster::ReadUnitFile(path.toStdString())});
    const int cost = roster::ColumnOfField("Cost");
    QVERIFY(model.setData(model.index(0, cost), "250"));
    // The same change made straight to the record gives the bytes the edit must produce, with only
    // Cost differing.
    army::PutNumber(rec, army::ArmyFields::Cost, 250);
    QCOMPARE(Bytes(model.Unit(0).edited), Bytes(rec));
    // Only the edited cell gets a background; the next column has none.
    QVERIFY(model.index(0, cost).data(Qt::BackgroundRole).isValid());
    QVERIFY(!model.index(0, cost + 1).data(Qt::BackgroundRole).isValid());
    QVERIFY(model.HasUnsavedEdits());
    // Both 10001 and text that is not a whole number are refused with false, and the record stays
    // as the first edit left it.
    QVERIFY(!model.setData(model.index(0, cost), "10001"));
    QVERIFY(!model.setData(model.index(0, cost), "12a"));
    QCOMPARE(Bytes(model.Unit(0).edited), Bytes(rec));
    model.UndoStack().undo();
    QVERIFY(!model.HasUnsavedEdits());
    QVERIFY(!model.index(0, cost).data(Qt::BackgroundRole).isValid());
}

void ModelTest::tsvRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("lastRow");
    QTest::newRow("plain") << "a\tb\nc\td\n" << 2 << QStringList({"c", "d"});
    // A CR LF break reads like LF, and a trailing tab with no break after it gives an empty last
    // cell.
    QTest::newRow("no last break") << "a\tb\r\nc\t" << 2 << QStringList({"c", ""});
    // A quoted cell keeps its line break inside the cell, so this is one row of two cells.
    QTest::newRow("quoted line break") << "x\t\"one\ntwo\"\n"
                                       << 1 << QStringList({"x", "one\ntwo"});
    // Inside quotes, a doubled quote reads as one quote character.
    QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\"" << 1 << QStringList({"say \"hi\""});
    QTest::newRow("one cell") << "7" << 1 << QStringList({"7"});
}

void ModelTest::tsvRoundTrip() {
    QFETCH(QString, text);
    QFETCH(int, rows);
    QFETCH(QStringList, lastRow);
    const roster::CellBlock block = roster::FromTsv(text);
    QCOMPARE(static_cast<int>(block.size()), rows);
    QCOMPARE(block.back(), lastRow);
    QCOMPARE(roster::FromTsv(roster::ToTsv(block)), block);
}

QTEST_MAIN(ModelTest)
#include "model_test.moc"
