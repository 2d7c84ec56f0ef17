// The input rules of the window's fields, driven by real key events and focus changes.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>

#include "codepage.h"
#include "editorfixture.h"

namespace {

// Empties a numeric edit the way a user does: Tab into it (which selects it), then Backspace.
void EnterAndEmpty(QLineEdit* edit) {
    // The Tab focus reason is what makes a line edit select its whole text on entry, so the
    // Backspace below removes all of it and not just the last character.
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Backspace);
}

// Replaces the edit's whole text by a paste with Shift+Insert.
void PasteOver(QWidget* edit, const QString& text) {
    // The text goes through the system clipboard, so the window's own paste handling receives it
    // as it would from a user; whatever the clipboard held before is overwritten.
    QGuiApplication::clipboard()->setText(text);
    edit->setFocus(Qt::TabFocusReason);
    // The selection makes the paste replace the line edit's text, whatever caret or selection the
    // focus change left behind.
    if (auto* line = qobject_cast<QLineEdit*>(edit)) line->selectAll();
    // Shift+Insert is the paste key used throughout, because charactersOtherThanDigitsAreDiscarded
    // shows that Ctrl+V does not paste into the numeric edits.
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
}

}  // namespace

// Each slot opens its own window with OpenWindow and drives it with real keys, clicks and
// clipboard pastes. The WindowTest base fails any row that leaves an error box untaken, so a row
// expecting a message must take it with TakeErrors.
class InputTest : public WindowTest {
    Q_OBJECT

  private slots:
    // Each _data slot adds the rows its namesake slot then runs once per row, reading the columns
    // with QFETCH.
    void typingDigits_data();
    void typingDigits();
    void charactersOtherThanDigitsAreDiscarded_data();
    void charactersOtherThanDigitsAreDiscarded();
    void keysWithoutCharacterStillWork();
    void pasting_data();
    void pasting();
    void emptiedFieldBecomesZeroOnlyWhenFocusMovesToAnotherField();
    void descriptionCountsAndLimits();
    void descriptionPasteIsCutToFit();
    void pasteThatDoesNotFitIsCut_data();
    void pasteThatDoesNotFitIsCut();
    void everyLineBreakKeyMakesCrLf_data();
    void everyLineBreakKeyMakesCrLf();
    void errorBoxShowsPlainText();
    void textFieldsAcceptOnlyTheCodePage();
    void tabOrderWrapsAndSelects();
    void layoutMenuAndNames();
};

void InputTest::typingDigits_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("after");  // the text after each key
    QTest::newRow("7 then 3 in Move") << "edMove"
                                      << "73" << QStringList{"7", "73"};
    // The third key turns "10" into 101, which the field shows as 100, so by this row 100 is the
    // highest value Medal holds.
    QTest::newRow("1 0 1 in Medal") << "edMedal"
                                    << "101" << QStringList{"1", "10", "100"};
    // A digit that would go past the field's limit is replaced by the limit: 5 shows as 4, as the
    // pasting row "above the limit" also shows with 12.
    QTest::newRow("5 in Hits") << "edHits"
                               << "5" << QStringList{"4"};
    // "00" becomes "0" with the caret at the start, so the 7 goes in front.
    QTest::newRow("caret at the start after a replacement") << "edCost"
                                                            << "007" << QStringList{"0", "0", "70"};
    // The last 6 makes 65536, one above 65535, so the field shows 65535; the row checks the clamp
    // at exactly the boundary.
    QTest::newRow("Sign up to its limit")
        << "edSign"
        << "65536" << QStringList{"6", "65", "655", "6553", "65535"};
}

// The text is compared after every single key, so a clamp or replacement at any step fails at that
// step's index.
void InputTest::typingDigits() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, after);
    auto form = OpenWindow();
    auto* edit = Control<QLineEdit>(*form, qPrintable(field));
    // Emptying the field first makes every row start from "", whatever default value the field
    // shows.
    EnterAndEmpty(edit);
    QCOMPARE(edit->text(), QString());
    for (int i = 0; i < typed.size(); ++i) {
        // Each row's after list needs one entry per typed character, since both are indexed by i.
        QTest::keyClick(edit, typed[i].toLatin1());
        QCOMPARE(edit->text(), after[i]);
    }
    QCOMPARE(TakeErrors(), QStringList());
}

void InputTest::charactersOtherThanDigitsAreDiscarded_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::NoModifier);
    QTest::newRow("minus") << int(Qt::Key_Minus) << int(Qt::NoModifier);
    QTest::newRow("blank") << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("dollar") << int(Qt::Key_Dollar) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+V does not paste") << int(Qt::Key_V) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+X does not cut") << int(Qt::Key_X) << int(Qt::ControlModifier);
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    // Ctrl+Backspace types no backspace character, so it deletes nothing, not a word.
    QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << int(Qt::ControlModifier);
    QTest::newRow("Alt+Backspace") << int(Qt::Key_Backspace) << int(Qt::AltModifier);
}

// Every row's key is pressed in every numeric edit of one window, and each edit must keep its text
// unchanged.
void InputTest::charactersOtherThanDigitsAreDiscarded() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    auto form = OpenWindow();
    // The clipboard holds digits so that a Ctrl+V that did paste would change the text and fail
    // the row; an empty clipboard would let that row pass without testing anything.
    QGuiApplication::clipboard()->setText(QStringLiteral("55"));
    for (QLineEdit* edit : form->numericEdits) {
        const QString before = edit->text();
        edit->setFocus(Qt::TabFocusReason);
        // The caret goes to the end with nothing selected, so a Backspace or Ctrl+X that did act
        // would visibly remove a character, not the whole selection Tab made.
        edit->end(false);
        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->text(), before);
    }
    QCOMPARE(TakeErrors(), QStringList());
}

void InputTest::keysWithoutCharacterStillWork() {
    auto form = OpenWindow();
    QLineEdit* edit = form->edMove;  // "16"
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Home);
    // Home then Delete removes the first digit: "16" becomes "6", so Delete works even though it
    // types no character.
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QStringLiteral("6"));
    QTest::keyClick(edit, Qt::Key_3);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Backspace);  // "36" with the caret after 3 -> left of 3
    QCOMPARE(edit->text(), QStringLiteral("36"));
    QTest::keyClick(edit, Qt::Key_End);
    // End then Backspace removes the last digit: "36" becomes "3".
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("3"));
    // Tab still moves on, from edMove to edView, as in the order listed in
    // tabOrderWrapsAndSelects.
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->edView);
}

void InputTest::pasting_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("error");
    // "$1F" is read as hexadecimal: 1*16 + 15 = 31.
    QTest::newRow("hexadecimal") << "edCost"
                                 << "$1F"
                                 << "31"
                                 << "";
    QTest::newRow("negative becomes 0") << "edCost"
                                        << "-5"
                                        << "0"
                                        << "";
    QTest::newRow("above the limit") << "edHits"
                                     << "12"
                                     << "4"
                                     << "";
    // A paste that is not a number stays in the field as pasted, and the row expects exactly one
    // message, full stop included.
    QTest::newRow("not a number") << "edCost"
                                  << "12a"
                                  << "12a"
                                  << "'12a' is not a valid integer value.";
    // Eleven digits are reported as not a valid integer and left in the field, rather than clamped
    // to 65535 the way typing clamps in typingDigits.
    QTest::newRow("eleven digits") << "edSign"
                                   << "12345678901"
                                   << "12345678901"
                                   << "'12345678901' is not a valid integer value.";
    QTest::newRow("blanks before") << "edMove"
                                   << "  42"
                                   << "42"
                                   << "";
    // Markup is only text here; errorBoxShowsPlainText checks that the real box shows it
    // literally.
    QTest::newRow("markup is text") << "edCost"
                                    << "<b>12</b>"
                                    << "<b>12</b>"
                                    << "'<b>12</b>' is not a valid integer value.";
}

void InputTest::pasting() {
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QFETCH(QString, error);
    auto form = OpenWindow();
    auto* edit = Control<QLineEdit>(*form, qPrintable(field));
    PasteOver(edit, pasted);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(TakeErrors(), error.isEmpty() ? QStringList() : QStringList{error});
    // A shown text that differs from the pasted one means the field replaced it, and then the
    // caret must be at 0, as typingDigits' "caret at the start" row relies on.
    if (shown != pasted) QCOMPARE(edit->cursorPosition(), 0);  // after a replacement
}

void InputTest::emptiedFieldBecomesZeroOnlyWhenFocusMovesToAnotherField() {
    auto form = OpenWindow();
    EnterAndEmpty(form->edCost);
    QCOMPARE(form->edCost->text(), QString());

    // Opening the menu takes the focus for a popup: not a move to another field.
    form->miFile->popup(form->mapToGlobal(QPoint(10, 10)));
    // Waiting until the popup is exposed makes sure the focus has really left edCost before the
    // menu closes.
    QVERIFY(QTest::qWaitForWindowExposed(form->miFile));
    form->miFile->close();
    QCOMPARE(form->edCost->text(), QString());
    // The focus is put back on the still empty edCost by hand, so the Tab below leaves from it.
    form->edCost->setFocus(Qt::OtherFocusReason);

    QTest::keyClick(form->edCost, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->edTurns);
    // Only this move to edTurns turns the empty text into "0"; the menu popup above left it empty.
    QCOMPARE(form->edCost->text(), QStringLiteral("0"));

    // A mouse click into another field counts too.
    EnterAndEmpty(form->edSetup);
    QTest::mouseClick(form->edMove, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), form->edMove);
    // The click moved the focus from edSetup to edMove, and that alone filled edSetup with "0".
    QCOMPARE(form->edSetup->text(), QStringLiteral("0"));
    QCOMPARE(TakeErrors(), QStringList());
}

void InputTest::descriptionCountsAndLimits() {
    auto form = OpenWindow();
    QPlainTextEdit* memo = form->txtDescription;
    // The label counts stored bytes against 128 and starts at 0 for an empty description.
    QCOMPARE(form->lbDescription->text(), QStringLiteral("Description (0/128)"));
    memo->setFocus(Qt::TabFocusReason);

    QTest::keyClicks(memo, QStringLiteral("ab"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClick(memo, Qt::Key_C);
    // "ab", a line break and "c" count 5, because the line break is stored as two bytes.
    QCOMPARE(form->lbDescription->text(), QStringLiteral("Description (5/128)"));
    // CharsToDescription turns the shown text into the stored bytes, where the paragraph break
    // becomes "\r\n".
    QCOMPARE(army::CharsToDescription(ShownIn(*form, "txtDescription").toStdU32String()),
             std::string("ab\r\nc"));

    memo->clear();
    // Exactly 128 characters fill the limit with no byte to spare.
    QTest::keyClicks(memo, QString(128, u'x'));
    QCOMPARE(form->lbDescription->text(), QStringLiteral("Description (128/128)"));
    // A 129th character is refused: the text and the count both stay at 128.
    QTest::keyClick(memo, Qt::Key_Y);
    QCOMPARE(ShownIn(*form, "txtDescription"), QString(128, u'x'));
    QCOMPARE(form->lbDescription->text(), QStringLiteral("Description (128/128)"));

    // A line break takes two bytes, so at 127 it no longer fits.
    QTest::keyClick(memo, Qt::Key_Backspace);
    // After the Backspace 127 bytes are used, and a line break would make 129, so Return adds
    // nothing.
    QTest::keyClick(memo, Qt::Key_Return);
    QCOMPARE(ShownIn(*form, "txtDescription"), QString(127, u'x'));
    QCOMPARE(form->lbDescription->text(), QStringLiteral("Description (127/128)"));

    // Tab moves on instead of typing a tab.
    QTest::keyClick(memo, Qt::Key_Tab);
    // edSign follows txtDescription in the tab order, as the list in tabOrderWrapsAndSelects also
    // shows.
    QCOMPARE(QApplication::focusWidget(), form->edSign);
    QVERIFY(!ShownIn(*form, "txtDescription").contains(u'\t'));
}

void InputTest::descriptionPasteIsCutToFit() {
    auto form = OpenWindow();
    QPlainTextEdit* memo = form->txtDescription;
    memo->setFocus(Qt::TabFocusReason);
    // Typing "[]" and pressing Left puts the caret between the brackets, so the closing bracket
    // shows whether text after the paste survives it.
    QTest::keyClicks(memo, QStringLiteral("[]"));
    QTest::keyClick(memo, Qt::Key_Left);
    // Stored, this paste needs 60 + 2 + 100 = 162 bytes, and the two brackets already use 2, so
    // only 64 of the b's fit.
    QGuiApplication::clipboard()->setText(QString(60, u'a') + u'\n' + QString(100, u'b'));
    QTest::keyClick(memo, Qt::Key_Insert, Qt::ShiftModifier);
    // 2 kept + 60 + line break (2) + 64 = 128: the paste lost its tail, not the text after it.
    const QString expected = u'[' + QString(60, u'a') + u'\n' + QString(64, u'b') + u']';
    QCOMPARE(ShownIn(*form, "txtDescription"), expected);
    QCOMPARE(form->lbDescription->text(), QStringLiteral("Description (128/128)"));
}

void InputTest::pasteThatDoesNotFitIsCut_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");  // the field's text; the paste goes at its end
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    // 127 characters leave exactly one byte free.
    const QString x127(127, u'x');
    QTest::newRow("description: a line break that does not fit ends the paste")
        << "txtDescription" << x127 << "\nz" << x127;
    QTest::newRow("description: the tail of a long paste")
        << "txtDescription" << QString(100, u'x') << QString(30, u'y')
        << QString(100, u'x') + QString(28, u'y');
    QTest::newRow("description: unstorable characters go, the rest stays") << "txtDescription"
                                                                           << "a"
                                                                           << "b\u4E2Dc\U0001F600d"
                                                                           << "abcd";
    QTest::newRow("description: a line break fits exactly")
        << "txtDescription" << QString(126, u'x') << "\nz" << QString(126, u'x') + u'\n';
    QTest::newRow("name: an emoji and 26 letters") << "txtName"
                                                   << ""
                                                   << "\U0001F600abcdefghijklmnopqrstuvwxyz"
                                                   << "abcdefghijklmnop";
    QTest::newRow("name: after the text")
        << "txtName"
        << "Unit" << QString(20, u'n') << "Unit" + QString(12, u'n');
}

// Pasted with Shift+Insert at the end of the field's text; in the description Ctrl+Z then
// takes the whole paste back.
void InputTest::pasteThatDoesNotFitIsCut() {
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    auto form = OpenWindow();
    // Control<QWidget> finds either kind of field, and the two casts below pick the setter that
    // fits it.
    QWidget* edit = Control<QWidget>(*form, qPrintable(field));
    if (auto* memo = qobject_cast<QPlainTextEdit*>(edit)) memo->setPlainText(before);
    if (auto* line = qobject_cast<QLineEdit*>(edit)) line->setText(before);
    edit->setFocus(Qt::TabFocusReason);
    // Ctrl+End puts the caret at the end of the whole text in either kind of field, so the paste
    // lands after before.
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(ShownIn(*form, field), after);
    if (edit == form->txtDescription) {
        // The expected count comes from StoredDescriptionLength on the expected text, so it counts
        // each line break as the stored two bytes.
        QCOMPARE(form->lbDescription->text(),
                 QStringLiteral("Description (%1/128)")
                     .arg(army::StoredDescriptionLength(after.toStdU32String())));
        // setPlainText above clears the undo history, so one Ctrl+Z returning to before shows that
        // the cut paste was a single undo step.
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(ShownIn(*form, field), before);
    }
}

void InputTest::everyLineBreakKeyMakesCrLf_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    // The keypad Enter key arrives with KeypadModifier, as it does from a real keypad.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("Shift+Enter") << int(Qt::Key_Enter)
                                 << int(Qt::ShiftModifier | Qt::KeypadModifier);
}

void InputTest::everyLineBreakKeyMakesCrLf() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    auto form = OpenWindow();
    form->txtDescription->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->txtDescription, Qt::Key_A);
    QTest::keyClick(form->txtDescription, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClick(form->txtDescription, Qt::Key_B);
    // In the edit, every line break key leaves one paragraph separator between the letters; the CR
    // LF appears only in the stored form.
    QCOMPARE(form->txtDescription->document()->toRawText(), QStringLiteral("a\u2029b"));
    // a, CR LF and b make 4 stored bytes.
    QCOMPARE(form->lbDescription->text(), QStringLiteral("Description (4/128)"));
    // CollectArmy fills form->ArmyRec from the fields, so the stored description can be read back
    // from the record.
    form->CollectArmy("unit.arm");
    QCOMPARE(army::FieldToStr(form->ArmyRec, army::ArmyFields::Description), std::string("a\r\nb"));
}

// The real error box, not the recorder: a pasted text shows as it was pasted, not as markup.
void InputTest::errorBoxShowsPlainText() {
    // The recorder would capture the message instead; cleanup's reset of the recorder clears the
    // function again at the end of the row.
    UseRealErrorBox();
    auto form = OpenWindow();
    QString shownText;
    Qt::TextFormat format = Qt::AutoText;
    // The real box is modal and blocks inside PasteOver; a zero-delay timer runs inside the box's
    // own event loop, reads the box and accepts it, so the paste can return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        shownText = box->text();
        format = box->textFormat();
        box->accept();
    });
    PasteOver(form->edCost, QStringLiteral("<b>12</b>"));
    QCOMPARE(shownText, QStringLiteral("'<b>12</b>' is not a valid integer value."));
    // Plain text is what keeps "<b>" literal; with automatic format detection the box could render
    // it as bold markup.
    QCOMPARE(format, Qt::PlainText);
}

void InputTest::textFieldsAcceptOnlyTheCodePage() {
    auto form = OpenWindow();
    // The two characters missing from the expected text are the ones the code page lacks; the euro
    // sign and é are kept.
    PasteOver(form->txtName, QStringLiteral("Zw\u0416rg \u20AC\u00E9\U0001F600!"));
    QCOMPARE(form->txtName->text(), QStringLiteral("Zwrg \u20AC\u00E9!"));

    form->txtDescription->setFocus(Qt::TabFocusReason);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\u4E2D\u00A0b\U0001F600c"));
    QTest::keyClick(form->txtDescription, Qt::Key_Insert, Qt::ShiftModifier);
    // The no-break space is kept, and a, the no-break space, b and c make 4 stored bytes.
    QCOMPARE(ShownIn(*form, "txtDescription"), QStringLiteral("a\u00A0bc"));
    QCOMPARE(form->lbDescription->text(), QStringLiteral("Description (4/128)"));

    // Sixteen characters at most in the name.
    PasteOver(form->txtName, QString(20, u'n'));
    // 20 pasted characters are cut to the name's 16.
    QCOMPARE(form->txtName->text(), QString(16, u'n'));
}

void InputTest::tabOrderWrapsAndSelects() {
    auto form = OpenWindow();
    // The window opens with the focus in txtName and its text "New Unit" selected, ready to be
    // typed over.
    QCOMPARE(QApplication::focusWidget(), form->txtName);
    QCOMPARE(form->txtName->selectedText(), QStringLiteral("New Unit"));

    const QStringList order = {
        "txtName",     "edStrength",   "edHits",        "edMove",         "edView",
        "edMedal",     "edCost",       "edTurns",       "edSetup",        "edUpkeep",
        "cbSpecial",   "edSpecial",    "cbCombatBonus", "edCombat",       "cbRace1",
        "cbRace2",     "cbMoveBonus1", "cbMoveBonus2",  "cbMoveBonus3",   "cbMoveBonus4",
        "cbMoveSound", "edSounds",     "cbFacing",      "txtDescription", "edSign",
    };
    // i runs from 1 to the list's length and takes order[i % size], so the 25th Tab must wrap from
    // edSign back to txtName.
    for (int i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString expected = order[i % order.size()];
        QCOMPARE(QApplication::focusWidget()->objectName(), expected);
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
            // Each line edit reached by Tab must have its whole text selected.
            QCOMPARE(edit->selectedText(), edit->text());
        }
    }
    // Backtab from txtName wraps the other way, to the last field, edSign.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edSign"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtDescription"));
}

void InputTest::layoutMenuAndNames() {
    auto form = OpenWindow();
    // The client area has a fixed size, and equal minimum and maximum sizes keep the window from
    // being resized.
    QCOMPARE(form->centralWidget()->size(), QSize(554, 250));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form->edStrength->geometry(), QRect(251, 20, 43, 21));
    QCOMPARE(form->edSign->geometry(), QRect(145, 21, 71, 21));

    // Every label shows its whole text, names its field for a screen reader, and stays inside
    // the client area.
    for (QLabel* label : form->centralWidget()->findChildren<QLabel*>()) {
        // A label narrower than its size hint would cut its text; the label's name in the message
        // says which one.
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
        QVERIFY(form->centralWidget()->rect().contains(label->geometry()));
        QVERIFY2(label->buddy() != nullptr, qPrintable(label->objectName()));
    }
    // Every list entry fits its list's text area.
    for (QComboBox* list : form->centralWidget()->findChildren<QComboBox*>()) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        // This is the area of the list where the selected entry's text is drawn, as the current
        // style computes it.
        const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, list);
        for (int i = 0; i < list->count(); ++i) {
            // Each entry's text width plus a margin of 2 pixels must fit that area.
            QVERIFY2(list->fontMetrics().horizontalAdvance(list->itemText(i)) + 2 <= field.width(),
                     qPrintable(list->objectName() + ": " + list->itemText(i)));
        }
    }
    // Label7 is checked by name because its buddy link is what lets a screen reader announce the
    // strength field.
    QCOMPARE(Control<QLabel>(*form, "Label7")->buddy(), form->edStrength);
    QCOMPARE(form->edStrength->accessibleName(), QStringLiteral("Strength"));
    QCOMPARE(form->edSpecial->accessibleName(), QStringLiteral("Special Ability Value"));
    QCOMPARE(form->edCombat->accessibleName(), QStringLiteral("Combat Bonus Value"));

    QCOMPARE(form->miFile->title(), QStringLiteral("&File"));
    QStringList items;
    for (QAction* a : form->miFile->actions()) {
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // No File menu action has a shortcut key; the & in the titles below marks only their
        // access letters.
        QVERIFY(a->shortcut().isEmpty());
    }
    QCOMPARE(items, (QStringList{"&Create New", "&Open", "&Save", "Save &As...", "-", "&Exit"}));
    // A new unit starts with Save disabled.
    QVERIFY(!form->miSave->isEnabled());
    QCOMPARE(form->windowTitle(), QStringLiteral("New Unit - Quorvel Unit Editor"));
    // The desktop entry's name, which Wayland takes as the window's app id.
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.quorvel.UnitEditor"));

    // The program's icon, at the sizes a desktop asks for.
    const QList<QSize> sizes = form->windowIcon().availableSizes();
    QVERIFY(sizes.contains(QSize(64, 64)));
    QVERIFY(sizes.contains(QSize(256, 256)));
    // Asking for 64x64 must give a pixmap of exactly that size, and the 256 size must give a
    // non-empty image.
    QCOMPARE(form->windowIcon().pixmap(QSize(64, 64)).size(), QSize(64, 64));
    QVERIFY(!form->windowIcon().pixmap(QSize(256, 256)).toImage().isNull());
}

// QTEST_MAIN creates the application and runs every private slot of InputTest; the moc include is
// needed because this Q_OBJECT class is declared in this source file.
QTEST_MAIN(InputTest)
#include "input_test.moc"
