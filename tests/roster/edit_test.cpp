// Editing cells in place with real keys, under the editor window's input rules, and the bytes a
// save then writes.
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyle>
#include <QTest>

#include "columns.h"
#include "rosterfixture.h"

using namespace rostertest;
using roster::ColumnOfField;

namespace {

// Return ends the edit; the table stores the cell's value as the event loop goes on.
void PressReturn(QWidget* editor) {
    // The processEvents call lets the table store the cell's value before the caller reads it.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// The row is a row of the filter view, and the text is the cell's display role.
QString Cell(roster::RosterWindow& w, int row, const char* field) {
    return w.Filter().index(row, ColumnOfField(field)).data().toString();
}

// Types into a cell as a user does: the first key opens the cell's editor.
void TypeIntoCell(roster::RosterWindow& w, int row, const char* field, const QString& keys) {
    // Each character goes to whatever widget has focus at that moment. The first key goes to the
    // view and opens the cell's editor, which then receives the rest. ASCII characters go through
    // keyClicks. Any other character is sent as a key event with Qt::Key_unknown, carrying the
    // character as its text.
    GoToCell(w, row, ColumnOfField(field));
    for (const QChar ch : keys) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.View();
        if (ch.unicode() < 0x80) {
            QTest::keyClicks(target, QString(ch));
        } else {  // a key of another keyboard layout, with its character
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), {});
        }
    }
}

}  // namespace

class EditTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void typeIntoANumericCell_data();
    void typeIntoANumericCell();
    void numericCellLeftEmptyStoresZero();
    void nameKeepsToItsLimitAndCodePage();
    void descriptionIsMultiLineWithCrLf();
    void escapeLeavesTheCellAsItWas();
    void saveWritesExactlyTheEdits();
    void badPasteIntoEachKindOfCell_data();
    void badPasteIntoEachKindOfCell();
    void openCellCountsForEveryCommand_data();
    void openCellCountsForEveryCommand();
    void returnCommitsAndMovesDown();
    void descriptionEditorStaysInsideTheTableWithItsCounter();
    void editedFileNameIsNotCutOff();

  private:
    // init builds a fresh folder, unit and window for each test function. unit_ keeps the bytes
    // written to knight.arm, so expected file contents can be derived from it.
    std::unique_ptr<QTemporaryDir> dir_;
    army::TArmyRecord unit_{};
    std::unique_ptr<roster::RosterWindow> window_;
};

// The Knight has strength 12, cost 100 and race "goblin", and its other number fields are 1. The
// window must be active, or the simulated keys would not reach the table.
void EditTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    unit_ = Unit("Knight", 12, 100, "goblin");  // a stored-only strength and race
    WriteFile(dir_->filePath("knight.arm"), Bytes(unit_));
    window_ = OpenRoster(dir_->path());
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

// The window is reset before the folder, so it is closed before its files are deleted.
void EditTest::cleanup() {
    window_.reset();
    dir_.reset();
}

// Each row gives the keys typed and the text the editor shows afterwards. A value past a field's
// limit is shown as the limit: "101" in Medal becomes 100, and 99999 in Sign becomes 65535.
// Characters other than digits are refused as typed, so "7a-3" leaves 73. A lone letter in Setup
// leaves the stored 1.
void EditTest::typeIntoANumericCell_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("past the limit") << "Hits"
                                    << "7"
                                    << "4";
    QTest::newRow("two digits past the limit") << "Medal"
                                               << "101"
                                               << "100";
    QTest::newRow("within the limit") << "Move"
                                      << "73"
                                      << "73";
    QTest::newRow("letters refused") << "Move"
                                     << "7a-3"
                                     << "73";
    QTest::newRow("cost past its limit") << "Cost"
                                         << "12000"
                                         << "10000";
    QTest::newRow("only a letter") << "Setup"
                                   << "x"
                                   << "1";
    QTest::newRow("sign to its limit") << "Sign"
                                       << "99999"
                                       << "65535";
}

// Unsaved edits are expected unless the shown value equals the stored 1, which happens only in the
// "only a letter" row. The Strength check shows that editing one field leaves the stored-only
// strength 12 untouched.
void EditTest::typeIntoANumericCell() {
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    TypeIntoCell(*window_, 0, field.toUtf8().constData(), keys);
    auto* edit = window_->View()->findChild<QLineEdit*>("numberCellEditor");
    QVERIFY(edit);
    QCOMPARE(edit->text(), shown);
    PressReturn(edit);
    QCOMPARE(Cell(*window_, 0, field.toUtf8().constData()), shown);
    QCOMPARE(window_->Model().HasUnsavedEdits(), shown != "1");
    QCOMPARE(Cell(*window_, 0, "Strength"), QString("12"));  // untouched cells keep their bytes
}

// F2 opens the editor without typing a key into it. The emptied text stays empty while the edit is
// open. Tab commits it as 0.
void EditTest::numericCellLeftEmptyStoresZero() {
    GoToCell(*window_, 0, ColumnOfField("Cost"));
    QTest::keyClick(window_->View(), Qt::Key_F2);
    auto* edit = window_->View()->findChild<QLineEdit*>("numberCellEditor");
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QString());  // empty while it is being edited
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(Cell(*window_, 0, "Cost"), QString("0"));
}

// Ж cannot be stored in the name, so it is left out, leaving two spaces. The rest is then cut to
// 16 characters: "Sir", two spaces, "Lancelot", a space and "du" make 3 + 2 + 8 + 1 + 2 = 16.
void EditTest::nameKeepsToItsLimitAndCodePage() {
    TypeIntoCell(*window_, 0, "Name", QString::fromUtf8("Sir Ж Lancelot du Lac"));
    auto* edit = window_->View()->findChild<QLineEdit*>("nameCellEditor");
    QVERIFY(edit);
    PressReturn(edit);
    QCOMPARE(Cell(*window_, 0, "Name"), QString("Sir  Lancelot du"));
}

// Return inside the description editor inserts a line break, which is stored as CR LF. The 130
// typed c's are cut to fill the 128 bytes: "ab" (2) + CR LF (2) + 124 c's = 128.
void EditTest::descriptionIsMultiLineWithCrLf() {
    GoToCell(*window_, 0, ColumnOfField("Description"));
    QTest::keyClick(window_->View(), Qt::Key_F2);
    auto* edit = window_->View()->findChild<QPlainTextEdit*>("descriptionCellEditor");
    QVERIFY(edit);
    QTest::keyClicks(edit, "ab");
    PressReturn(edit);
    QTest::keyClicks(edit, QString(130, u'c'));  // cut where 128 bytes are full
    QTest::keyClick(edit, Qt::Key_Tab);          // on to the next cell, Sign
    QCOMPARE(window_->View()->currentIndex().column(), ColumnOfField("Sign"));
    QVERIFY(window_->View()->findChild<QLineEdit*>("numberCellEditor"));
    const std::string stored =
        army::FieldToStr(window_->Model().Unit(0).edited, army::ArmyFields::Description);
    // The text is read from the model's edited record, not from the cell's display.
    QCOMPARE(QByteArray::fromStdString(stored), "ab\r\n" + QByteArray(124, 'c'));
}

// Escape drops the typed 5, so Move keeps its stored 1 and no edit is recorded.
void EditTest::escapeLeavesTheCellAsItWas() {
    TypeIntoCell(*window_, 0, "Move", "5");
    auto* edit = window_->View()->findChild<QLineEdit*>("numberCellEditor");
    QVERIFY(edit);
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(Cell(*window_, 0, "Move"), QString("1"));
    QVERIFY(!window_->Model().HasUnsavedEdits());
}

// Tab commits the cost and moves on. The Sounds value is typed straight into the view, which opens
// the editor, and Return commits it. Ctrl+S then saves and clears both the model's unsaved state
// and the window's modified mark.
void EditTest::saveWritesExactlyTheEdits() {
    TypeIntoCell(*window_, 0, "Cost", "250");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // on to Turns
    GoToCell(*window_, 0, ColumnOfField("Sounds"));
    QTest::keyClicks(window_->View(), "0");
    PressReturn(QApplication::focusWidget());
    QTest::keyClick(window_->View(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!window_->Model().HasUnsavedEdits());
    QVERIFY(!window_->isWindowModified());

    // The same two numbers are applied to the in-memory unit, and Saved builds the bytes a save of
    // it should write. The file must match them byte for byte.
    army::PutNumber(unit_, army::ArmyFields::Cost, 250);
    army::PutNumber(unit_, army::ArmyFields::Sounds, 0);
    const QString path = dir_->filePath("knight.arm");
    const std::string expected = Saved(unit_, path);  // stem "knight", sound marker 0; the
    // stored-only strength 12 and race "goblin" and the uninterpreted bytes as they were
    QCOMPARE(QByteArray::fromStdString(ReadFile(path)), QByteArray::fromStdString(expected));
}

// The clipboard text replaces the whole cell. For example, "1 000" is taken as 1000 with nothing
// said, "-40" becomes 0, and "99999999999", beyond any integer, becomes the limit 10000. An
// unknown race keeps "goblin". A description in another script stores an empty text.
void EditTest::badPasteIntoEachKindOfCell_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("ctrlV");      // Ctrl+V, else Shift+Insert
    QTest::addColumn<QString>("stored");  // what the cell holds once Return ends the edit
    QTest::addColumn<QString>("said");    // in the status bar; empty: nothing to say
    QTest::newRow("number: letters") << "Cost"
                                     << "abc" << false << "100"
                                     << "Cost: \"abc\" is no number; the cell keeps 100";
    QTest::newRow("number: not whole") << "Cost"
                                       << "12.5" << true << "100"
                                       << "\"12.5\" is not a whole number";
    QTest::newRow("number: spaced thousands") << "Cost"
                                              << "1 000" << true << "1000"
                                              << "";
    QTest::newRow("number: negative") << "Cost"
                                      << "-40" << false << "0"
                                      << "Cost: -40 is below 0; set to 0";
    QTest::newRow("number: above the limit") << "Cost"
                                             << "70000" << true << "10000"
                                             << "Cost: 70000 is above 10000; set to 10000";
    QTest::newRow("number: beyond any integer") << "Cost"
                                                << "99999999999" << true << "10000"
                                                << "above 10000; set to 10000";
    QTest::newRow("name: another script")
        << "Name" << QString::fromUtf8("Жук Beetle") << true << " Beetle"
        << "Name: characters an army file cannot store were left out";
    QTest::newRow("name: too long") << "Name" << QString(40, u'n') << false << QString(16, u'n')
                                    << "Name: cut to the 16 characters a name holds";
    QTest::newRow("description: too long")
        << "Description" << QString(200, u'd') << true << QString(128, u'd')
        << "Description: cut to the 128 bytes a description holds";
    QTest::newRow("description: another script")
        << "Description" << QString::fromUtf8("Жук") << false << ""
        << "Description: characters an army file cannot store were left out";
    QTest::newRow("list: no entry") << "Race"
                                    << "abc" << false << "goblin"
                                    << "";
}

// Ctrl+A and Ctrl+V or Shift+Insert in the open cell, as a user pastes: no box is ever shown from
// inside a cell editor (one shown there outlived the editor and crashed the program), the cell
// keeps a value its field can store, and what was left out is said.
void EditTest::badPasteIntoEachKindOfCell() {
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(bool, ctrlV);
    QFETCH(QString, stored);
    QFETCH(QString, said);
    // Warnings collects every message box shown while it lives, and none may appear during the
    // paste or the commit.
    Warnings warnings;
    GoToCell(*window_, 0, ColumnOfField(field.toUtf8().constData()));
    QTest::keyClick(window_->View(), Qt::Key_F2);
    // F2 has moved focus into the cell's editor, which then receives the select-all and paste
    // keys.
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != window_->View());
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    if (ctrlV) {
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
    }
    QVERIFY(warnings.shown.isEmpty());
    const QString status = window_->statusBar()->currentMessage();
    // The status bar is read before the edit ends. When nothing is to be said, it is only required
    // to carry no "keeps" message.
    QVERIFY2(said.isEmpty() ? !status.contains("keeps") : status.contains(said),
             qPrintable(status));
    if (field == "Description") {
        QTest::keyClick(editor, Qt::Key_Tab);  // Return makes a line break there
    } else {
        PressReturn(editor);
    }
    QVERIFY(warnings.shown.isEmpty());
    // The edit role gives the stored value rather than the displayed text.
    QCOMPARE(window_->Filter()
                 .index(0, ColumnOfField(field.toUtf8().constData()))
                 .data(Qt::EditRole)
                 .toString(),
             stored);
}

// Each command is sent while the cost editor still holds an uncommitted 4321.
void EditTest::openCellCountsForEveryCommand_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("save") << "save";
    QTest::newRow("quit") << "quit";
    QTest::newRow("sort") << "sort";
    QTest::newRow("filter") << "filter";
}

// A value typed into a cell without Return is the cell's value for whatever comes next, as in a
// spreadsheet.
void EditTest::openCellCountsForEveryCommand() {
    // Questions answers every question with Cancel and records the text of each one asked.
    QFETCH(QString, command);
    TypeIntoCell(*window_, 0, "Cost", "4321");
    QVERIFY(window_->View()->findChild<QLineEdit*>("numberCellEditor"));
    QWidget* editor = QApplication::focusWidget();
    Questions questions(roster::Answer::Cancel);
    if (command == "save") {
        // Ctrl+S pressed inside the open editor must save the typed cost. The file must equal the
        // bytes of the unit with cost 4321, and the status bar must report one saved file.
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        army::PutNumber(unit_, army::ArmyFields::Cost, 4321);
        const QString path = dir_->filePath("knight.arm");
        QCOMPARE(QByteArray::fromStdString(ReadFile(path)),
                 QByteArray::fromStdString(Saved(unit_, path)));
        QVERIFY(!window_->isWindowModified());
        QCOMPARE(window_->statusBar()->currentMessage(), QString("Saved 1 file"));
        return;
    }
    if (command == "quit") {
        QTest::keyClick(editor, Qt::Key_Q, Qt::ControlModifier);
        // Quit asks once about the single unsaved file. Cancel keeps the window open.
        QCOMPARE(questions.asked, QStringList({"1 file has unsaved edits. Save it?"}));
        QVERIFY(window_->isVisible());  // Cancel: still open, the value kept
    } else if (command == "sort") {
        QHeaderView* header = window_->View()->horizontalHeader();
        const int name = ColumnOfField("Name");
        // The click lands 5 pixels inside the Name header section, halfway down, so the table
        // sorts by Name.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          {header->sectionViewportPosition(name) + 5, header->height() / 2});
        QCOMPARE(header->sortIndicatorSection(), name);
    } else {
        window_->FilterBox()->setFocus(Qt::MouseFocusReason);
        // The filter already sees the uncommitted 4321 and keeps the row.
        QTest::keyClicks(window_->FilterBox(), "4321");
        QCOMPARE(window_->Filter().rowCount(), 1);
    }
    // Whatever the command, the typed cost is now the cell's value and the window is marked
    // modified.
    QCOMPARE(Cell(*window_, 0, "Cost"), QString("4321"));
    QVERIFY(window_->isWindowModified());
}

// Return stores the cell and moves down, Shift+Return up, as in a spreadsheet; without an open
// cell, Return moves too.
void EditTest::returnCommitsAndMovesDown() {
    // Two more files with the same unit are written, and ReadChangedFiles reads them in, giving
    // three rows.
    for (const char* name : {"b.arm", "c.arm"})
        WriteFile(dir_->filePath(name), Bytes(unit_));
    window_->ReadChangedFiles();
    QCOMPARE(window_->Model().rowCount(), 3);
    TypeIntoCell(*window_, 0, "Move", "5");
    PressReturn(QApplication::focusWidget());
    QCOMPARE(window_->View()->currentIndex().row(), 1);
    QVERIFY(window_->View()->hasFocus());
    // Focus is back on the view, so this key opens the editor on row 1. Shift+Return then commits
    // 6 and moves up to row 0.
    QTest::keyClicks(window_->View(), "6");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(window_->View()->currentIndex().row(), 0);
    // With no cell open, each Return only moves down, from row 0 to row 2. Row 2 keeps its stored
    // Move of 1.
    QTest::keyClick(window_->View(), Qt::Key_Return);
    QTest::keyClick(window_->View(), Qt::Key_Return);
    QCOMPARE(window_->View()->currentIndex().row(), 2);
    QCOMPARE(Cell(*window_, 0, "Move"), QString("5"));
    QCOMPARE(Cell(*window_, 1, "Move"), QString("6"));
    QCOMPARE(Cell(*window_, 2, "Move"), QString("1"));
}

// On the last row of a table too short for the editor, the editor moves up to stay whole.
void EditTest::descriptionEditorStaysInsideTheTableWithItsCounter() {
    // A 200-pixel-high window leaves a table too short for the editor to open below the last row.
    window_->resize(700, 200);
    QApplication::processEvents();
    GoToCell(*window_, 0, ColumnOfField("Description"));
    QTest::keyClick(window_->View(), Qt::Key_F2);
    auto* edit = window_->View()->findChild<QPlainTextEdit*>("descriptionCellEditor");
    QVERIFY(edit);
    // The editor's geometry is in viewport coordinates, so it is compared with the viewport's own
    // rect.
    const QRect inside = window_->View()->viewport()->rect();
    QVERIFY2(inside.contains(edit->geometry()),
             qPrintable(QString("editor %1,%2 %3x%4 in a viewport of %5x%6")
                            .arg(edit->x())
                            .arg(edit->y())
                            .arg(edit->width())
                            .arg(edit->height())
                            .arg(inside.width())
                            .arg(inside.height())));
    // The counter counts bytes of the stored form. The fixture text "A line", CR LF, "and another"
    // gives 6 + 2 + 11 = 19. Typing "xy" replaces the selected text, leaving 2.
    auto* counter = edit->findChild<QLabel*>("descriptionCellCounter");
    QVERIFY(counter && counter->isVisible());
    QCOMPARE(counter->text(), QString("Description (19/128)"));  // "A line\r\nand another"
    QTest::keyClicks(edit, "xy");
    QCOMPARE(counter->text(), QString("Description (2/128)"));  // the text was selected
}

// The File column is fitted to the names in bold, as an edited row shows them.
void EditTest::editedFileNameIsNotCutOff() {
    const QString name = "WWWWWWWWWW.arm";
    // A second file with a wide name is added, and the folder is reopened. The edited row is found
    // by file name, because the order of the two units is not fixed.
    WriteFile(dir_->filePath(name), Bytes(unit_));
    window_ = OpenRoster(dir_->path());
    const int row = window_->Model().Unit(0).fileName == name ? 0 : 1;
    window_->Model().SetValues({{row, ColumnOfField("Cost"), "7"}}, "Edit");
    // Editing the cost makes the row's File cell bold through Qt::FontRole.
    const QFont bold = window_->Model().index(row, 0).data(Qt::FontRole).value<QFont>();
    QVERIFY(bold.bold());
    // The delegate draws the text inside a focus frame's margin on each side.
    const int margin = window_->View()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    // The column must fit the bold name plus the margin on each side.
    QVERIFY(window_->View()->columnWidth(0) >=
            QFontMetrics(bold).horizontalAdvance(name) + 2 * margin);
}

QTEST_MAIN(EditTest)
#include "edit_test.moc"
