// The roster window driven as a user drives it: keys and clicks in the real table, the filter
// box, the header, the chart, the clipboard, and the question on closing.
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QToolTip>

#include "balancechart.h"
#include "chartplot.h"
#include "columns.h"
#include "frozencolumns.h"
#include "pointcloud.h"
#include "rosterfixture.h"

using namespace rostertest;
using roster::ColumnOfField;

class WindowTest : public QObject {
    Q_OBJECT

  private slots:
    void titleNamesTheFolderAndMarksUnsavedEdits();
    void pickAListEntryWithKeys();
    void pasteA3x2BlockThenUndoAndRedo();
    void pastedCellsThatCannotTakeTheirValueAreListed();
    void copyGivesTabSeparatedCells();
    void headerClickSortsNumbersAsNumbersTextsIgnoringCase();
    void filterKeepsRowsWithACellContainingTheText();
    void ctrlReturnOpensTheRowInTheUnitEditor();
    void emptyFolderSaysSo();
    void openingAnotherFolderWhileReadingDropsTheFirst();
    void cellsAreExposedToScreenReaders();
    void chartFollowsFilterAndEditsAndSelectsOnClick();
    void chartCanBeHidden();
    void accessKeysOfTheWindowDiffer();
    void fileAndNameStayInSightWhileScrolledRight();
    void pasteSaysWhatItChanged_data();
    void pasteSaysWhatItChanged();
    void editedRowsHoldStillUntilSortedAgain();
    void keysOfASpreadsheet();
    void unitEditorOncePerFileAfterSaving();
    void filesChangedByAnotherProgramAreReadAgain();
    void closingWithUnsavedEditsAsks_data();
    void closingWithUnsavedEditsAsks();
};

void WindowTest::titleNamesTheFolderAndMarksUnsavedEdits() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    const QString name = QFileInfo(units.dir.path()).fileName();
    QCOMPARE(w->windowTitle(), name + "[*] - Quorvel Roster");
    QVERIFY(!w->isWindowModified());
    QCOMPARE(ColumnTexts(*w, roster::kFileColumn), QStringList({"a.arm", "b.arm", "c.arm"}));
    w->Model().SetValues({{0, ColumnOfField("Cost"), "5"}}, "Edit");
    QVERIFY(w->isWindowModified());
    QTest::keyClick(w->View(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!w->isWindowModified());
}

void WindowTest::pickAListEntryWithKeys() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    const int race = ColumnOfField("Race");
    GoToCell(*w, 1, race);
    QTest::keyClick(w->View(), Qt::Key_F2);
    auto* list = w->View()->findChild<QComboBox*>("listCellEditor");
    QVERIFY(list);
    QCOMPARE(list->currentText(), QString("Human"));
    QCOMPARE(list->isEditable(), false);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(w->Filter().index(1, race).data().toString(), QString("Dwarf"));
    army::StrToField(units.b, army::ArmyFields::Race, "dwarf");
    QCOMPARE(Bytes(w->Model().Unit(1).edited), Bytes(units.b));
}

void WindowTest::pasteA3x2BlockThenUndoAndRedo() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    const int strength = ColumnOfField("Strength");
    QApplication::clipboard()->setText("3\t4\n1\t2\n0\t3\n");  // Strength and Hits of three rows
    GoToCell(*w, 0, strength);
    QTest::keyClick(w->View(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(ColumnTexts(*w, strength), QStringList({"3", "1", "0"}));
    QCOMPARE(ColumnTexts(*w, strength + 1), QStringList({"4", "2", "3"}));
    QTest::keyClick(w->View(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ColumnTexts(*w, strength), QStringList({"2", "5", "7"}));
    QCOMPARE(ColumnTexts(*w, strength + 1), QStringList({"1", "1", "1"}));
    QVERIFY(!w->Model().HasUnsavedEdits());
    QTest::keyClick(w->View(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(ColumnTexts(*w, strength), QStringList({"3", "1", "0"}));
    QCOMPARE(ColumnTexts(*w, strength + 1), QStringList({"4", "2", "3"}));
    QCOMPARE(w->Model().UndoStack().count(), 1);  // the paste is one step
}

void WindowTest::pastedCellsThatCannotTakeTheirValueAreListed() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    Warnings warnings;
    const int race = ColumnOfField("Race");
    QApplication::clipboard()->setText("Orc\t7\nGoblin\tx\n");  // Race and Second Race
    GoToCell(*w, 0, race);
    QTest::keyClick(w->View(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(ColumnTexts(*w, race), QStringList({"Orc", "Human", "Dragon"}));
    QCOMPARE(warnings.shown.size(), 1);
    const QString message = warnings.shown.first();
    QVERIFY2(message.contains("a.arm, Second Race: \"7\""), qPrintable(message));
    QVERIFY2(message.contains("b.arm, Race: \"Goblin\""), qPrintable(message));
    QVERIFY2(message.contains("b.arm, Second Race: \"x\""), qPrintable(message));
    QCOMPARE(message.count('\n'), 3);
}

void WindowTest::copyGivesTabSeparatedCells() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    const int name = ColumnOfField("Name");
    GoToCell(*w, 0, name);
    QTest::keyClick(w->View(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(w->View(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w->View(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("Archer\t2\nKnight\t5\n"));
}

void WindowTest::headerClickSortsNumbersAsNumbersTextsIgnoringCase() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    const int cost = ColumnOfField("Cost");
    QHeaderView* header = w->View()->horizontalHeader();
    w->View()->scrollTo(w->Filter().index(0, cost));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, HeaderPoint(header, cost));
    QCOMPARE(ColumnTexts(*w, cost), QStringList({"80", "900", "1000"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, HeaderPoint(header, cost));
    QCOMPARE(ColumnTexts(*w, cost), QStringList({"1000", "900", "80"}));
    // Texts sort ignoring case.
    w->Model().SetValues({{1, ColumnOfField("Name"), "bard"}}, "Edit");
    w->View()->scrollTo(w->Filter().index(0, 1));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, HeaderPoint(header, 1));
    QCOMPARE(ColumnTexts(*w, 1), QStringList({"Archer", "bard", "Wyvern"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, HeaderPoint(header, 1));
    QCOMPARE(ColumnTexts(*w, 1), QStringList({"Wyvern", "bard", "Archer"}));
}

void WindowTest::filterKeepsRowsWithACellContainingTheText() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    w->FilterBox()->setFocus();
    QTest::keyClicks(w->FilterBox(), "dra");  // Wyvern's race, shown "Dragon"
    QCOMPARE(ColumnTexts(*w, 1), QStringList({"Wyvern"}));
    QTest::keyClick(w->FilterBox(), Qt::Key_Backspace);
    QTest::keyClick(w->FilterBox(), Qt::Key_Backspace);
    QTest::keyClicks(w->FilterBox(), "0");  // "d0": nowhere
    QCOMPARE(w->Filter().rowCount(), 0);
    w->FilterBox()->clear();
    QTest::keyClicks(w->FilterBox(), "90");  // Archer's cost 900
    QCOMPARE(ColumnTexts(*w, 1), QStringList({"Archer"}));
    // An edit leaves the rows as they are until the filter is applied again.
    QVERIFY(!w->ReapplyButton()->isVisible());
    w->Model().SetValues({{0, ColumnOfField("Cost"), "100"}}, "Edit");
    QCOMPARE(ColumnTexts(*w, 1), QStringList({"Archer"}));
    QVERIFY(w->ReapplyButton()->isVisible());
    QTest::keyClick(w->View(), Qt::Key_F5);
    QCOMPARE(w->Filter().rowCount(), 0);
    QVERIFY(!w->ReapplyButton()->isVisible());
    w->Model().SetValues({{1, ColumnOfField("Cost"), "190"}}, "Edit");
    w->FilterBox()->clear();  // a new filter text applies to every row
    QTest::keyClicks(w->FilterBox(), "19");
    QCOMPARE(ColumnTexts(*w, 1), QStringList({"Knight"}));
}

void WindowTest::ctrlReturnOpensTheRowInTheUnitEditor() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    QStringList started;
    roster::SetStartEditorFunction([&](const QString& path) -> std::optional<qint64> {
        started << path;
        return std::nullopt;  // as when the unit editor is not installed
    });
    Warnings warnings;
    GoToCell(*w, 2, 3);
    QTest::keyClick(w->View(), Qt::Key_Return, Qt::ControlModifier);
    roster::SetStartEditorFunction({});
    QCOMPARE(started, QStringList({units.Path("c.arm")}));
    QCOMPARE(warnings.shown.size(), 1);
    QVERIFY2(warnings.shown[0].contains("could not be started"), qPrintable(warnings.shown[0]));
}

void WindowTest::emptyFolderSaysSo() {
    QTemporaryDir dir;
    WriteFile(dir.filePath("readme.txt"), "not a unit");
    auto w = OpenRoster(dir.path());
    QCOMPARE(w->Model().rowCount(), 0);
    QVERIFY(w->EmptyFolderLine()->isVisible());
    QCOMPARE(w->EmptyFolderLine()->text(), QString("This folder holds no army files (*.arm)."));
    // The chart's axes count whole numbers: no two ticks share a label.
    for (const auto* ticks : {&w->Chart()->Plot()->XTicks(), &w->Chart()->Plot()->YTicks()}) {
        QVERIFY(ticks->size() >= 2);
        for (std::size_t i = 1; i < ticks->size(); ++i) {
            const double apart = (*ticks)[i].value - (*ticks)[i - 1].value;
            QVERIFY2(apart >= 1, qPrintable(QString("ticks %1 apart").arg(apart)));
            QVERIFY((*ticks)[i].label != (*ticks)[i - 1].label);
        }
    }
    ThreeUnits units;
    w->OpenFolder(units.dir.path());
    while (w->Reading())
        QApplication::processEvents();
    QVERIFY(!w->EmptyFolderLine()->isVisible());
}

void WindowTest::openingAnotherFolderWhileReadingDropsTheFirst() {
    QTemporaryDir many;
    const std::string bytes = Bytes(Unit("Spearman", 1, 10));
    for (int i = 0; i < 3000; ++i)
        WriteFile(many.filePath(QStringLiteral("s%1.arm").arg(i)), bytes);
    ThreeUnits units;
    {
        // Reading goes on on its own thread until the window takes the batches.
        roster::RosterWindow closedWhileReading(many.path());
        QVERIFY(closedWhileReading.Reading());
    }
    roster::RosterWindow w(many.path());
    QVERIFY(w.Reading());
    QThread::msleep(200);  // the reading thread queues batches the window has not taken yet
    w.OpenFolder(units.dir.path());
    QTRY_VERIFY(!w.Reading());
    QTest::qWait(50);
    QCOMPARE(ColumnTexts(w, 0), QStringList({"a.arm", "b.arm", "c.arm"}));
}

void WindowTest::cellsAreExposedToScreenReaders() {
    ThreeUnits units;
    army::PutNumber(units.c, army::ArmyFields::Facing, 9);
    WriteFile(units.Path("c.arm"), Bytes(units.c));
    auto w = OpenRoster(units.dir.path());
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(w->View());
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->rowCount(), 3);
    QCOMPARE(cells->columnCount(), roster::ColumnCount());
    QCOMPARE(cells->columnDescription(ColumnOfField("Strength")), QString("Strength"));
    QCOMPARE(cells->cellAt(1, ColumnOfField("Name"))->text(QAccessible::Name), QString("Knight"));
    QCOMPARE(cells->cellAt(0, ColumnOfField("Race"))->text(QAccessible::Name), QString("Elf"));
    QAccessibleInterface* facing = cells->cellAt(2, ColumnOfField("Facing"));
    QCOMPARE(facing->text(QAccessible::Name), QString("9"));
    QVERIFY(facing->text(QAccessible::Description).contains("no entry"));
}

void WindowTest::chartFollowsFilterAndEditsAndSelectsOnClick() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    roster::BalanceChart* chart = w->Chart();
    chart->Refresh();
    auto points = [&] { return chart->PointsByRace(); };
    QCOMPARE(points().keys(), QStringList({"Dragon", "Elf", "Human"}));
    QCOMPARE(points()["Human"], QList<QPointF>({{5, 80}}));  // Strength across, Cost up
    w->Model().SetValues({{1, ColumnOfField("Cost"), "300"}}, "Edit");
    chart->Refresh();
    QCOMPARE(points()["Human"], QList<QPointF>({{5, 300}}));
    w->FilterBox()->setText("Wyvern");
    chart->Refresh();
    QCOMPARE(points().keys(), QStringList({"Dragon"}));
    QCOMPARE(chart->Plot()->Legend().size(), std::size_t(1));  // it names only the races shown
    QCOMPARE(chart->Plot()->Legend()[0].name, QString("Dragon"));
    w->FilterBox()->clear();
    chart->Refresh();

    // The point is drawn where the grid lines put Elf's value (between the ticks of its axes'
    // labels), and clicking it selects the row.
    QTest::qWait(50);
    const QPointF value = points()["Elf"].at(0);
    const auto between = [](const std::vector<roster::ChartPlot::Tick>& ticks, double v) {
        const auto& a = ticks.front();
        const auto& b = ticks.back();
        return a.at + (v - a.value) / (b.value - a.value) * (b.at - a.at);
    };
    const QPointF position(between(chart->Plot()->XTicks(), value.x()),
                           between(chart->Plot()->YTicks(), value.y()));
    const QPointF drawn = *chart->Points()->PositionOf(value);
    QVERIFY2(QLineF(drawn, position).length() < 0.01, qPrintable(QString("%1,%2 against %3,%4")
                                                                     .arg(drawn.x())
                                                                     .arg(drawn.y())
                                                                     .arg(position.x())
                                                                     .arg(position.y())));
    const QPoint at = position.toPoint();
    QTest::mouseMove(chart->Plot(), at);
    QTRY_COMPARE(QToolTip::text(), QString("Archer"));  // resting on the point names the unit
    QTest::mouseClick(chart->Plot(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(w->View()->currentIndex().row(), 0);
    QVERIFY(w->View()->selectionModel()->isRowSelected(0, {}));
    QCOMPARE(chart->Points()->RowAt(position + QPointF(20, 0)), -1);  // beside it: no unit
}

// Each Alt+letter of the window reaches one thing: a menu of the menu bar, or a labelled
// control of the window (the chart's boxes, a button), never two, where the first press would take
// the focus to one and only the second open the other.
void WindowTest::accessKeysOfTheWindowDiffer() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    QStringList texts;
    for (QAction* a : w->menuBar()->actions())
        texts << a->text();
    for (QLabel* label : w->findChildren<QLabel*>()) {
        if (label->buddy()) texts << label->text();
    }
    for (QAbstractButton* button : w->findChildren<QAbstractButton*>())
        texts << button->text();
    QMap<QChar, QStringList> byKey;
    for (const QString& text : texts) {
        const qsizetype amp = text.indexOf(u'&');
        if (amp >= 0 && amp + 1 < text.size()) byKey[text.at(amp + 1).toLower()] << text;
    }
    QVERIFY(byKey.size() >= 5);  // File, Edit, View and the chart's two boxes
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        QVERIFY2(it.value().size() == 1, qPrintable(it.value().join(", ")));
}

// Scrolled right, the table keeps File and Name in sight over its left edge; the columns after
// them pass under it, a cell made current is never left under it, and a click on it goes back
// to the table's own cell.
void WindowTest::fileAndNameStayInSightWhileScrolledRight() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    w->resize(700, 500);
    QApplication::processEvents();
    roster::FrozenColumns* frozen = w->Frozen();
    QHeaderView* header = w->View()->horizontalHeader();
    QScrollBar* across = w->View()->horizontalScrollBar();
    QVERIFY(!frozen->isVisible());
    // Right arrow after right arrow to the last column.
    GoToCell(*w, 1, ColumnOfField("Name"));
    for (int c = 0; c < w->Model().columnCount(); ++c)
        QTest::keyClick(w->View(), Qt::Key_Right);
    QApplication::processEvents();
    QVERIFY(across->value() > 0);
    QVERIFY(frozen->isVisible());
    const int width = header->sectionSize(0) + header->sectionSize(1);
    QCOMPARE(frozen->width(), width + 2);
    QStringList shown;
    for (int c = 0; c < frozen->model()->columnCount(); ++c) {
        if (!frozen->isColumnHidden(c))
            shown << frozen->model()->headerData(c, Qt::Horizontal).toString();
    }
    QCOMPARE(shown, QStringList({"File", "Name"}));
    // Back to the left, column by column: no current cell is ever under the overlay.
    const int name = ColumnOfField("Name");
    while (w->View()->currentIndex().column() != name) {
        QTest::keyClick(w->View(), Qt::Key_Left);
        QApplication::processEvents();
        if (frozen->isVisible()) {
            QVERIFY2(header->sectionViewportPosition(w->View()->currentIndex().column()) >= width,
                     qPrintable(header->model()
                                    ->headerData(w->View()->currentIndex().column(), Qt::Horizontal)
                                    .toString()));
        }
    }
    QCOMPARE(across->value(), 0);
    QVERIFY(!frozen->isVisible());
    // Scrolled right again, a click on the overlay's Name of Wyvern is a click on the table's.
    across->setValue(across->maximum());
    QApplication::processEvents();
    QVERIFY(frozen->isVisible());
    const QModelIndex wyvern = frozen->model()->index(2, name);
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(wyvern).center());
    QApplication::processEvents();
    QCOMPARE(w->View()->currentIndex(), wyvern);
    QCOMPARE(across->value(), 0);
    QVERIFY(!frozen->isVisible());
    QCOMPARE(QApplication::focusWidget(), w->View());
    // Closed while scrolled right, with the overlay shown.
    across->setValue(across->maximum());
    QApplication::processEvents();
    QVERIFY(frozen->isVisible());
    w->close();
    w.reset();
}

void WindowTest::chartCanBeHidden() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    auto* toggle = w->findChild<QAction*>("showChart");
    QVERIFY(toggle);
    QVERIFY(w->Chart()->isVisible());
    toggle->trigger();
    QVERIFY(!w->Chart()->isVisible());
    toggle->trigger();
    QVERIFY(w->Chart()->isVisible());
}

void WindowTest::pasteSaysWhatItChanged_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("field");       // where the paste starts, on the first row
    QTest::addColumn<bool>("selectColumn");   // the whole column selected first
    QTest::addColumn<QStringList>("column");  // the field's cells afterwards
    QTest::addColumn<QString>("message");     // a line of the one message; empty: no message
    QTest::newRow("above the limit") << "12\n"
                                     << "Strength" << false << QStringList({"9", "5", "7"})
                                     << "a.arm, Strength: 12 is above 9; set to 9";
    QTest::newRow("below 0") << "-3\n"
                             << "Strength" << false << QStringList({"0", "5", "7"})
                             << "a.arm, Strength: -3 is below 0; set to 0";
    QTest::newRow("spreadsheet numbers")
        << "1,000\n1 000\n12.0\n"
        << "Cost" << false << QStringList({"1000", "1000", "12"}) << "";
    QTest::newRow("not whole") << "12.5\n"
                               << "Cost" << false << QStringList({"900", "80", "1000"})
                               << "a.arm, Cost: \"12.5\" is not a whole number; not pasted";
    QTest::newRow("past the last row") << "1\n2\n3\n4\n"
                                       << "Strength" << false << QStringList({"1", "2", "3"})
                                       << "1 cell of the copied block ran past";
    QTest::newRow("one value fills the selection")
        << "6"
        << "Hits" << true << QStringList({"4", "4", "4"}) << "Hits: 6 is above 4; set to 4";
}

void WindowTest::pasteSaysWhatItChanged() {
    QFETCH(QString, clipboard);
    QFETCH(QString, field);
    QFETCH(bool, selectColumn);
    QFETCH(QStringList, column);
    QFETCH(QString, message);
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    Warnings warnings;
    const int c = ColumnOfField(field.toUtf8().constData());
    GoToCell(*w, 0, c);
    if (selectColumn) {
        QTest::keyClick(w->View(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    }
    QApplication::clipboard()->setText(clipboard);
    QTest::keyClick(w->View(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(ColumnTexts(*w, c), column);
    if (message.isEmpty()) {
        QCOMPARE(warnings.shown, QStringList());
    } else {
        QCOMPARE(warnings.shown.size(), 1);
        QVERIFY2(warnings.shown[0].contains(message), qPrintable(warnings.shown[0]));
    }
}

// Sorted by Cost, an edit that would move its row leaves it where it is until the user sorts
// again, so that Down and typing edit the row below it, not another.
void WindowTest::editedRowsHoldStillUntilSortedAgain() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    const int cost = ColumnOfField("Cost");
    QHeaderView* header = w->View()->horizontalHeader();
    w->View()->scrollTo(w->Filter().index(0, cost));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, HeaderPoint(header, cost));
    QCOMPARE(ColumnTexts(*w, cost), QStringList({"80", "900", "1000"}));
    QVERIFY(!w->ReapplyButton()->isVisible());
    GoToCell(*w, 0, cost);
    QTest::keyClick(w->View(), Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), "5000");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // on to the row below
    QTest::keyClick(w->View(), Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), "7");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(ColumnTexts(*w, cost), QStringList({"5000", "7", "1000"}));
    QCOMPARE(ColumnTexts(*w, 1), QStringList({"Knight", "Archer", "Wyvern"}));
    QVERIFY(w->ReapplyButton()->isVisible());  // the view says it is out of order
    QTest::mouseClick(w->ReapplyButton(), Qt::LeftButton);
    QCOMPARE(ColumnTexts(*w, cost), QStringList({"7", "1000", "5000"}));
    QVERIFY(!w->ReapplyButton()->isVisible());
}

void WindowTest::keysOfASpreadsheet() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    GoToCell(*w, 0, ColumnOfField("Strength"));
    // Ctrl+F goes to the filter, Escape back to the table.
    QTest::keyClick(w->View(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w->FilterBox()->hasFocus());
    QTest::keyClick(w->FilterBox(), Qt::Key_Escape);
    QVERIFY(w->View()->hasFocus());
    // Delete clears nothing, and says so.
    QTest::keyClick(w->View(), Qt::Key_Delete);
    QCOMPARE(ColumnTexts(*w, ColumnOfField("Strength")), QStringList({"2", "5", "7"}));
    QVERIFY(w->statusBar()->currentMessage().contains("Delete clears no cell"));
    QVERIFY(!w->Model().HasUnsavedEdits());
    // Ctrl+Shift+End selects to the last cell, Ctrl+Shift+Left then to the first column.
    QTest::keyClick(w->View(), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w->View()->selectionModel()->selectedIndexes().size(),
             3 * (roster::ColumnCount() - ColumnOfField("Strength")));
    QTest::keyClick(w->View(), Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w->View()->selectionModel()->selectedIndexes().size(),
             3 * (ColumnOfField("Strength") + 1));
    // Ctrl+click on a header selects its column instead of sorting.
    QHeaderView* header = w->View()->horizontalHeader();
    const int name = ColumnOfField("Name");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      HeaderPoint(header, name));
    QVERIFY(w->View()->selectionModel()->isColumnSelected(name, {}));
    QCOMPARE(header->sortIndicatorSection(), int(roster::kFileColumn));
    // Tab leaves the table.
    w->View()->setFocus();
    QTest::keyClick(w->View(), Qt::Key_Tab);
    QVERIFY(!w->View()->hasFocus());
}

// With unsaved edits, the row is saved first when the user says so; a file one started editor
// still shows is not opened twice.
// The folder watch, through the system's own calls (inotify, ReadDirectoryChangesW): a file
// written in place by another program (a hex editor's write: no truncation, no rename) and a
// file added beside show in the table.
void WindowTest::filesChangedByAnotherProgramAreReadAgain() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QFile file(units.Path("c.arm"));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.write(Bytes(Unit("Rewritten", 6, 66)).data(), 252) == 252);
    file.close();
    QTRY_COMPARE(w->Filter().index(2, ColumnOfField("Name")).data().toString(),
                 QString("Rewritten"));
    WriteFile(units.Path("d.arm"), Bytes(Unit("Newcomer", 1, 12)));
    QTRY_COMPARE(ColumnTexts(*w, roster::kFileColumn),
                 QStringList({"a.arm", "b.arm", "c.arm", "d.arm"}));
}

void WindowTest::unitEditorOncePerFileAfterSaving() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    QStringList started;
    QProcess editor;  // the unit editor itself, on the tests' platform, with no file
    roster::SetStartEditorFunction([&](const QString& path) -> std::optional<qint64> {
        started << path;
        editor.start(QStringLiteral(QUORVEL_UNIT_EDITOR), {});
        editor.waitForStarted();
        return editor.processId();
    });
    w->Model().SetValues({{1, ColumnOfField("Cost"), "55"}}, "Edit");
    Questions questions(roster::Answer::Yes);
    GoToCell(*w, 1, 0);
    const QPoint file = w->View()->visualRect(w->Filter().index(1, 0)).center();
    QTest::mouseClick(w->View()->viewport(), Qt::LeftButton, {}, file);
    QTest::mouseDClick(w->View()->viewport(), Qt::LeftButton, {}, file);
    QCOMPARE(questions.asked.size(), 1);
    QVERIFY2(questions.asked[0].startsWith("b.arm has unsaved edits"),
             qPrintable(questions.asked[0]));
    QCOMPARE(started, QStringList({units.Path("b.arm")}));
    army::PutNumber(units.b, army::ArmyFields::Cost, 55);
    QCOMPARE(ReadFile(units.Path("b.arm")), Saved(units.b, units.Path("b.arm")));
    QTest::keyClick(w->View(), Qt::Key_Return, Qt::ControlModifier);  // again: already open
    QCOMPARE(started.size(), 1);
    QVERIFY(w->statusBar()->currentMessage().contains("already open"));
    editor.kill();
    editor.waitForFinished();
    QTest::keyClick(w->View(), Qt::Key_Return, Qt::ControlModifier);  // closed: opens again
    roster::SetStartEditorFunction({});
    QCOMPARE(started.size(), 2);
    editor.kill();
    editor.waitForFinished();
}

void WindowTest::closingWithUnsavedEditsAsks_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("written");
    QTest::newRow("save") << int(roster::Answer::Yes) << true << true;
    QTest::newRow("discard") << int(roster::Answer::No) << true << false;
    QTest::newRow("cancel") << int(roster::Answer::Cancel) << false << false;
}

void WindowTest::closingWithUnsavedEditsAsks() {
    QFETCH(int, choice);
    QFETCH(bool, closes);
    QFETCH(bool, written);
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    int asked = 0;
    QString question;
    roster::SetAskFunction([&](QWidget*, const QString& q) {
        ++asked;
        question = q;
        return roster::Answer(choice);
    });
    w->close();  // nothing to ask about yet
    QCOMPARE(asked, 0);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->Model().SetValues({{0, ColumnOfField("Cost"), "5"}}, "Edit");
    QTest::keyClick(w->View(), Qt::Key_Q, Qt::ControlModifier);
    roster::SetAskFunction({});
    QCOMPARE(asked, 1);
    QCOMPARE(question, QString("1 file has unsaved edits. Save it?"));
    QCOMPARE(w->isVisible(), !closes);
    army::PutNumber(units.a, army::ArmyFields::Cost, 5);
    QCOMPARE(ReadFile(units.Path("a.arm")) == Saved(units.a, units.Path("a.arm")), written);
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
