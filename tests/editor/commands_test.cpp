// Saving and the File menu, end to end: menu actions, the file dialogs, real key events and the
// files written, compared byte for byte.
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QTimer>

#include <random>

#include "editorfixture.h"
#include "localpath.h"
#include "smalldisk.h"

namespace f = army::ArmyFields;

namespace {

// What a save from the window's start-up state to ".../knight.arm" must write.
// clang-format off
const unsigned char kStartUpKnight[252] = {
    // Name "New Unit"
    'N', 'e', 'w', ' ', 'U', 'n', 'i', 't', 0, 0, 0, 0, 0, 0, 0, 0,
    // Description: empty (128 bytes)
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // FileStem "knight"
    'k', 'n', 'i', 'g', 'h', 't', 0, 0, 0,
    // Medal 10, Strength 1, Move 16, Hits 1, Turns 1, Upkeep 1, View 1
    10, 1, 16, 1, 1, 1, 1,
    // Race, SecondRace, MoveBonus1..4, CombatTerrain: "none"
    'n', 'o', 'n', 'e', 0, 0, 0, 0, 0,
    'n', 'o', 'n', 'e', 0, 0, 0, 0, 0,
    'n', 'o', 'n', 'e', 0, 0, 0, 0, 0,
    'n', 'o', 'n', 'e', 0, 0, 0, 0, 0,
    'n', 'o', 'n', 'e', 0, 0, 0, 0, 0,
    'n', 'o', 'n', 'e', 0, 0, 0, 0, 0,
    'n', 'o', 'n', 'e', 0, 0, 0, 0, 0,
    // CombatValue 1, Opaque1, Cost 10, Setup 10, SpecialCode 0, SpecialValue 1
    1, 0, 0, 10, 0, 10, 0, 0, 0, 1, 0,
    // Opaque2
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // Sign 1, MoveSound 1, Facing 0, SoundMarker 5, Sounds 1
    1, 0, 1, 0, 5, 0, 1, 0,
};
// clang-format on

// Answers the file dialogs in place of a user: each shown dialog takes the next answer.
struct DialogAnswers {
    // Answers are taken from the front, one per dialog shown. An empty queue yields nullopt, which
    // the tests treat as a cancelled dialog.
    QList<std::optional<QString>> answers;
    // Object names of the dialogs shown, in order, so tests can check which dialogs appeared.
    QStringList shown;
    DialogAnswers() {
        // The hook captures `this`, and the destructor removes it. Copying is deleted because a
        // copy would hold a hook into the original, and its destructor would clear the hook early.
        framework::SetFileDialogFunction([this](QFileDialog& d) -> std::optional<QString> {
            shown << d.objectName();
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        });
    }
    ~DialogAnswers() { framework::SetFileDialogFunction(nullptr); }
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;
};

QString Q(const std::string& path) {
    return QString::fromStdString(path);
}

// A record as the editor writes it (every mapped field in its stored form), with opaque bytes
// that are random and a FileStem and SoundMarker that a save will derive anew.
army::TArmyRecord SavedFormRecord() {
    army::TArmyRecord rec = Record({{f::Name, "Troll"},
                                    {f::Description, "Green\r\nand big"},
                                    {f::FileStem, "elsewhere"},
                                    {f::Race, "orc"},
                                    {f::SecondRace, "undead"},
                                    {f::MoveBonus1, "hills"},
                                    {f::MoveBonus2, "none"},
                                    {f::MoveBonus3, "fly"},
                                    {f::MoveBonus4, "woods"},
                                    {f::CombatTerrain, "desertdk"}},
                                   {{f::Medal, 55},
                                    {f::Strength, 8},
                                    {f::Move, 20},
                                    {f::Hits, 3},
                                    {f::Turns, 2},
                                    {f::Upkeep, 15},
                                    {f::View, 6},
                                    {f::CombatValue, 9},
                                    {f::Cost, 9999},
                                    {f::Setup, 3000},
                                    {f::SpecialCode, 0x2C},
                                    {f::SpecialValue, 4},
                                    {f::Sign, 40000},
                                    {f::MoveSound, 9},
                                    {f::Facing, 6},
                                    {f::SoundMarker, 0},
                                    {f::Sounds, 12}});
    // A fixed seed makes the opaque bytes the same on every call. Separate SavedFormRecord() calls
    // therefore give equal bytes, which cancellingADialogChangesNothing relies on.
    std::mt19937 random(20261215);
    for (const army::ArmyField& opaque : {f::Opaque1, f::Opaque2}) {
        for (std::uint8_t& b : army::FieldBytes(rec, opaque))
            b = static_cast<std::uint8_t>(random());
    }
    return rec;
}

// Slices one field out of raw file bytes by its offset and width.
std::string FieldOf(const std::string& fileBytes, const army::ArmyField& field) {
    return fileBytes.substr(field.offset, field.width);
}

// A window that opened the fixture "troll.arm" through File > Open, with the dialog answers.
struct TrollOpened {
    // Members are initialised in declaration order. `path` is written from `original`, and the
    // window exists before the constructor queues `path` and triggers Open. Reordering them would
    // break this.
    DialogAnswers dialogs;
    QTemporaryDir dir;
    const std::string original = BytesOf(SavedFormRecord());
    const std::string path = WriteFile(dir, "troll.arm", original);
    std::unique_ptr<TForm1> form = OpenWindow();
    TrollOpened() {
        dialogs.answers << Q(path);
        form->miOpen->trigger();
    }
};

}  // namespace

// Qt Test runs each private slot as one test. A slot ending in _data supplies rows for the slot of
// the same name.
class CommandsTest : public WindowTest {
    Q_OBJECT

  private slots:
    void saveAsFromStartUpStateWritesTheExpectedRecord();
    void openAndSaveWithoutEditChangesOnlyTheDerivedFields();
    void textsRoundTripByteForByte();
    void fieldsStoreTheirStoredForms_data();
    void fieldsStoreTheirStoredForms();
    void emptiedFocusedFieldFailsTheSaveAndLeavesTheFile();
    void fileStemComesFromTheLastPathComponent();
    void createNewAfterOpen();
    void saveAsThenSaveBothWriteTheNewPath();
    void namesInAnyAlphabetOpenAndSave();
    void cancellingADialogChangesNothing();
    void failedOpenOrSaveAsChangesNothing_data();
    void failedOpenOrSaveAsChangesNothing();
    void missingFileTypedIntoTheRealOpenDialog();
    void saveOntoAFullDiskKeepsTheFile();
    void exitAfterEditsAsksNothing();
};

void CommandsTest::saveAsFromStartUpStateWritesTheExpectedRecord() {
    DialogAnswers dialogs;
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("knight.arm")).toStdString();
    auto form = OpenWindow();
    dialogs.answers << Q(path);
    form->miSaveAs->trigger();
    QCOMPARE(dialogs.shown, QStringList{"dlgSave"});
    QCOMPARE(TakeErrors(), QStringList());
    // The whole file must match kStartUpKnight byte for byte, FileStem "knight" included.
    QCOMPARE(ReadFile(path), std::string(std::begin(kStartUpKnight), std::end(kStartUpKnight)));
    QCOMPARE(form->ArmyFileName, path);
    QVERIFY(form->miSave->isEnabled());
    // The caption is built from the unit's name.
    QCOMPARE(form->windowTitle(), QStringLiteral("New Unit - Quorvel Unit Editor"));
}

void CommandsTest::openAndSaveWithoutEditChangesOnlyTheDerivedFields() {
    TrollOpened t;
    // Binds TrollOpened's five members by reference, in declaration order.
    auto& [dialogs, dir, original, path, form] = t;
    QCOMPARE(form->windowTitle(), QStringLiteral("Troll - Quorvel Unit Editor"));
    form->miSave->trigger();
    QCOMPARE(TakeErrors(), QStringList());

    const std::string saved = ReadFile(path);
    QCOMPARE(saved.size(), std::size_t{252});
    // Every field except the two derived ones survives a save unchanged, the random opaque bytes
    // included.
    for (const army::ArmyField& field : f::All) {
        if (field.offset == f::FileStem.offset || field.offset == f::SoundMarker.offset) continue;
        QVERIFY2(FieldOf(saved, field) == FieldOf(original, field), field.name.data());
    }
    QCOMPARE(FieldOf(saved, f::FileStem), std::string("troll\0\0\0\0", 9));
    // SoundMarker was stored as 0 and becomes 05 00, since Sounds is 12. The Sounds 0 and 16 rows
    // of fieldsStoreTheirStoredForms show the marker is zero only when Sounds is 0.
    QCOMPARE(FieldOf(saved, f::SoundMarker), std::string("\x05\x00", 2));
}

void CommandsTest::textsRoundTripByteForByte() {
    DialogAnswers dialogs;
    QTemporaryDir dir;
    auto form = OpenWindow();
    std::vector<army::TArmyRecord> records;
    // Chunks start at 1, 17, …, 241 and cover every byte value 1..255. Each of the first fifteen
    // has 16 bytes, filling Name with no zero byte. The last, 241..255, has 15.
    for (int first = 1; first <= 255; first += 16) {
        std::string name;
        for (int b = first; b < first + 16 && b <= 255; ++b)
            name.push_back(static_cast<char>(b));
        records.push_back(Record({{f::Name, name}}));
    }
    // CR, LF, CRLF and a lone 0xA0 mixed together, so any rewriting of line ends would show in the
    // saved bytes.
    records.push_back(Record({{f::Description,
                               "a\xA0"
                               "b\r\nc\rd\ne\r\n\r\n\n\r"}}));
    std::string full;
    // 128 bytes fill Description exactly. Byte values 10 and 13 are replaced by 'x'; every other
    // value from 1 to 128 appears.
    for (int b = 1; b <= 128; ++b)
        full.push_back(static_cast<char>(b == 13 || b == 10 ? 'x' : b));
    records.push_back(Record({{f::Description, full}}));

    for (const army::TArmyRecord& rec : records) {
        // Each record overwrites the same path, is opened and saved, and only Name and Description
        // are compared.
        const std::string path = WriteFile(dir, "texts.arm", BytesOf(rec));
        dialogs.answers << Q(path);
        form->miOpen->trigger();
        form->miSave->trigger();
        const std::string saved = ReadFile(path);
        QCOMPARE(FieldOf(saved, f::Name), FieldOf(BytesOf(rec), f::Name));
        QCOMPARE(FieldOf(saved, f::Description), FieldOf(BytesOf(rec), f::Description));
    }
    QCOMPARE(TakeErrors(), QStringList());
}

void CommandsTest::fieldsStoreTheirStoredForms_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");  // the entry to select, or the text to type
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("stored");
    // Each row gives the control's object name, the entry or text, the offset of the field
    // written, and the bytes expected there.
    QTest::newRow("Dark Desert") << "cbCombatBonus"
                                 << "Dark Desert" << int(f::CombatTerrain.offset)
                                 << QByteArray("desertdk\0", 9);
    QTest::newRow("Mountains") << "cbCombatBonus"
                               << "Mountains" << int(f::CombatTerrain.offset)
                               << QByteArray("mntns\0\0\0\0", 9);
    QTest::newRow("2A Group acid")
        << "cbSpecial"
        << "2A Group acid" << int(f::SpecialCode.offset) << QByteArray("\x2A\x00", 2);
    QTest::newRow("10 Invisibility")
        << "cbSpecial"
        << "10 Invisibility" << int(f::SpecialCode.offset) << QByteArray("\x10\x00", 2);
    QTest::newRow("race Dragon") << "cbRace2"
                                 << "Dragon" << int(f::SecondRace.offset)
                                 << QByteArray("dragon\0\0\0", 9);
    QTest::newRow("bonus Forest") << "cbMoveBonus4"
                                  << "Forest" << int(f::MoveBonus4.offset)
                                  << QByteArray("forest\0\0\0", 9);
    QTest::newRow("facing Northeast")
        << "cbFacing"
        << "Northeast" << int(f::Facing.offset) << QByteArray("\x07", 1);
    QTest::newRow("sound Fire") << "cbMoveSound"
                                << "Fire" << int(f::MoveSound.offset) << QByteArray("\x0A", 1);
    // The four bytes from SoundMarker cover the marker and then Sounds. Sounds 0 zeroes both,
    // while 16 gives marker 05 00 and Sounds 10 00.
    QTest::newRow("Sounds 0 and its marker")
        << "edSounds"
        << "0" << int(f::SoundMarker.offset) << QByteArray("\0\0\0\0", 4);
    QTest::newRow("Sounds 16 and its marker")
        << "edSounds"
        << "16" << int(f::SoundMarker.offset) << QByteArray("\x05\x00\x10\x00", 4);
    QTest::newRow("emptied Special value")
        << "edSpecial"
        << "" << int(f::SpecialValue.offset) << QByteArray("\0\0", 2);
    // 65535 is stored as FF FF, the largest two-byte value.
    QTest::newRow("Sign") << "edSign"
                          << "65535" << int(f::Sign.offset) << QByteArray("\xFF\xFF", 2);
    QTest::newRow("CombatValue") << "edCombat"
                                 << "7" << int(f::CombatValue.offset) << QByteArray("\x07\x00", 2);
    // The euro sign is stored as the single byte 0x80, and the rest of the 16 bytes are zero.
    QTest::newRow("name") << "txtName"
                          << "Orc \u20AC" << int(f::Name.offset)
                          << QByteArray("Orc \x80\0\0\0\0\0\0\0\0\0\0\0", 16);
}

void CommandsTest::fieldsStoreTheirStoredForms() {
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(int, offset);
    QFETCH(QByteArray, stored);
    DialogAnswers dialogs;
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("unit.arm")).toStdString();
    auto form = OpenWindow();
    // Lists are set by choosing the entry; line edits get real key events.
    QWidget* widget = form->findChild<QWidget*>(control);
    if (auto* list = qobject_cast<QComboBox*>(widget)) {
        list->setCurrentIndex(list->findText(value));
        QCOMPARE(list->currentText(), value);
    } else {
        auto* edit = qobject_cast<QLineEdit*>(widget);
        edit->setFocus(Qt::TabFocusReason);  // selects the whole text
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Text with any character at or above 0x80 is pasted with Shift+Insert instead of typed.
        const bool typeable =
            std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (typeable) {
            QTest::keyClicks(edit, value);
        } else {
            QGuiApplication::clipboard()->setText(value);
            QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        }
        QCOMPARE(edit->text(), value);
    }
    dialogs.answers << Q(path);
    form->miSaveAs->trigger();
    QCOMPARE(TakeErrors(), QStringList());
    const std::string saved = ReadFile(path);
    // Compares only stored.size() bytes starting at the row's offset.
    QCOMPARE(QByteArray::fromStdString(saved.substr(offset, stored.size())), stored);
}

void CommandsTest::emptiedFocusedFieldFailsTheSaveAndLeavesTheFile() {
    TrollOpened t;
    auto& [dialogs, dir, original, path, form] = t;
    form->txtName->setText(QStringLiteral("Changed"));
    form->edHits->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->edHits, Qt::Key_Backspace);
    QCOMPARE(form->edHits->text(), QString());

    form->miSave->trigger();  // the menu does not take the focus from the field
    // The error is the message for the empty Hits field. The file stays byte for byte the
    // original, and the caption keeps "Troll" although txtName reads "Changed".
    QCOMPARE(TakeErrors(), QStringList{"'' is not a valid integer value."});
    QCOMPARE(ReadFile(path), original);
    QCOMPARE(form->windowTitle(), QStringLiteral("Troll - Quorvel Unit Editor"));
    QCOMPARE(form->edHits->text(), QString());
}

// The rule itself is tabled with army::FileStemOf; here Save As passes it the path it wrote.
void CommandsTest::fileStemComesFromTheLastPathComponent() {
    DialogAnswers dialogs;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("old.units")));
    // Both the folder and the file name contain dots, yet the stem is "orc": only the last path
    // component counts, cut at its first dot.
    const std::string path = dir.filePath(QStringLiteral("old.units/orc.x.arm")).toStdString();
    auto form = OpenWindow();
    dialogs.answers << Q(path);
    form->miSaveAs->trigger();
    QCOMPARE(TakeErrors(), QStringList());
    QCOMPARE(FieldOf(ReadFile(path), f::FileStem), std::string("orc\0\0\0\0\0\0", 9));
}

void CommandsTest::createNewAfterOpen() {
    TrollOpened t;
    auto& [dialogs, dir, original, path, form] = t;
    form->miCreateNew->trigger();

    QCOMPARE(form->txtName->text(), QStringLiteral("New Unit"));
    QCOMPARE(form->windowTitle(), QStringLiteral("New Unit - Quorvel Unit Editor"));
    for (QLineEdit* edit : form->numericEdits)
        QCOMPARE(edit->text(), QStringLiteral("0"));
    const char* lists[][2] = {
        {"cbSpecial", "00 None"}, {"cbCombatBonus", "None"}, {"cbMoveBonus1", "None"},
        {"cbMoveBonus3", "None"}, {"cbFacing", "North"},     {"cbMoveSound", "Walk"},
        {"cbRace1", "Orc"},       {"cbRace2", "Undead"},  // kept: the new record's races are empty
    };
    for (const auto& [name, entry] : lists)
        QCOMPARE(ShownIn(*form, name), QString(entry));
    QCOMPARE(ShownIn(*form, "txtDescription"), QString());
    // Save is disabled after Create New, while ArmyFileName still holds the opened path.
    QVERIFY(!form->miSave->isEnabled());
    QCOMPARE(form->ArmyFileName, path);

    const std::string fresh = dir.filePath(QStringLiteral("fresh.arm")).toStdString();
    dialogs.answers << Q(fresh);
    form->miSaveAs->trigger();
    QCOMPARE(TakeErrors(), QStringList());
    QVERIFY(form->miSave->isEnabled());
    const std::string saved = ReadFile(fresh);
    // The new record saves Name "New Unit", Race "orc" from the list the window kept, Cost zero,
    // and zeroed Opaque2 instead of the troll's random bytes.
    QCOMPARE(FieldOf(saved, f::Name), std::string("New Unit\0\0\0\0\0\0\0\0", 16));
    QCOMPARE(FieldOf(saved, f::Race), std::string("orc\0\0\0\0\0\0", 9));
    QCOMPARE(FieldOf(saved, f::Cost), std::string("\0\0", 2));
    QCOMPARE(FieldOf(saved, f::Opaque2), std::string(10, '\0'));
}

void CommandsTest::saveAsThenSaveBothWriteTheNewPath() {
    TrollOpened t;
    auto& [dialogs, dir, original, opened, form] = t;
    const std::string copy = dir.filePath(QStringLiteral("copy.arm")).toStdString();
    dialogs.answers << Q(copy);
    form->miSaveAs->trigger();
    QCOMPARE(form->ArmyFileName, copy);

    // Home followed by Shift+End selects the whole name, so the typing replaces it.
    QTest::keyClick(form->txtName, Qt::Key_Home);
    QTest::keyClick(form->txtName, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClicks(form->txtName, QStringLiteral("Troll II"));
    form->miSave->trigger();
    QCOMPARE(TakeErrors(), QStringList());
    // Save after Save As shows no dialog: only the Open from TrollOpened and the one Save As.
    QCOMPARE(dialogs.shown, (QStringList{"dlgOpen", "dlgSave"}));
    QCOMPARE(FieldOf(ReadFile(copy), f::Name), std::string("Troll II\0\0\0\0\0\0\0\0", 16));
    // The file first opened still holds "Troll".
    QCOMPARE(FieldOf(ReadFile(opened), f::Name), std::string("Troll\0\0\0\0\0\0\0\0\0\0\0", 16));
    QCOMPARE(form->windowTitle(), QStringLiteral("Troll II - Quorvel Unit Editor"));
}

// The paths the dialogs give reach the file system as they are spelled, whatever the alphabet
// and whatever the system's code page (files made and read here through Qt, which spells names
// in UTF-16 on Windows).
void CommandsTest::namesInAnyAlphabetOpenAndSave() {
    DialogAnswers dialogs;
    QTemporaryDir dir;
    const QByteArray original = QByteArray::fromStdString(BytesOf(SavedFormRecord()));
    const QString opened = dir.filePath(QStringLiteral("Drachenk\u00f6nig.arm"));
    QFile file(opened);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(original) == original.size());
    file.close();
    auto form = OpenWindow();
    dialogs.answers << opened;
    form->miOpen->trigger();
    QCOMPARE(TakeErrors(), QStringList());
    QCOMPARE(form->txtName->text(), QStringLiteral("Troll"));

    // Each name, and the file stem the record keeps of it, in the record's code page.
    const std::pair<QString, std::string> names[] = {
        {QStringLiteral("K\u00f6nigin.arm"), std::string("K\xF6nigin\0\0", 9)},
        {QStringLiteral("\u0414\u0440\u0430\u043a\u043e\u043d.arm"),
         std::string("??????\0\0\0", 9)},
        {QStringLiteral("\u7adc\u738b.arm"), std::string("??\0\0\0\0\0\0\0", 9)},
    };
    for (const auto& [name, stem] : names) {
        const QString saved = dir.filePath(name);
        dialogs.answers << saved;
        form->miSaveAs->trigger();
        QCOMPARE(TakeErrors(), QStringList());
        // ArmyFileName holds qtfront::LocalPath of the dialog's path rather than the QString
        // itself.
        QCOMPARE(form->ArmyFileName, qtfront::LocalPath(saved));
        QFile copy(saved);
        QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(name));
        const std::string bytes = copy.readAll().toStdString();
        // The first 16 bytes, the name, are copied unchanged from the opened record.
        QCOMPARE(bytes.substr(0, 16), original.left(16).toStdString());
        QCOMPARE(FieldOf(bytes, f::FileStem), stem);
    }
    // Four files: the one opened plus the three saved.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 4);
}

void CommandsTest::cancellingADialogChangesNothing() {
    DialogAnswers dialogs;
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "troll.arm", BytesOf(SavedFormRecord()));
    auto form = OpenWindow({path});
    form->txtName->setText(QStringLiteral("Edited"));
    // Snapshot of the record's bytes after the edit, to show the cancelled dialogs leave it alone.
    const std::string rec = BytesOf(form->ArmyRec);
    form->miOpen->trigger();    // no answer: cancelled
    form->miSaveAs->trigger();  // likewise
    QCOMPARE(dialogs.shown, (QStringList{"dlgOpen", "dlgSave"}));
    QCOMPARE(form->ArmyFileName, path);
    QCOMPARE(BytesOf(form->ArmyRec), rec);
    QCOMPARE(form->txtName->text(), QStringLiteral("Edited"));
    // Save stays enabled because a file is still open.
    QVERIFY(form->miSave->isEnabled());
    QCOMPARE(ReadFile(path), BytesOf(SavedFormRecord()));
    QCOMPARE(TakeErrors(), QStringList());
}

void CommandsTest::failedOpenOrSaveAsChangesNothing_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("error");
    QTest::newRow("open a 100-byte file") << true << "short.arm"
                                          << "Read beyond end of file.";
    QTest::newRow("open a missing file") << true << "missing.arm"
                                         << "File not found.";
    QTest::newRow("open a folder") << true << "folder"
                                   << "File access denied.";
    QTest::newRow("save as into a missing folder") << false << "nowhere/x.arm"
                                                   << "Invalid filename.";
    QTest::newRow("save as onto a folder") << false << "folder"
                                           << "File access denied.";
}

void CommandsTest::failedOpenOrSaveAsChangesNothing() {
    QFETCH(bool, open);
    QFETCH(QString, relative);
    QFETCH(QString, error);
    DialogAnswers dialogs;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    WriteFile(dir, "short.arm", std::string(100, 'S'));
    const std::string first = WriteFile(dir, "troll.arm", BytesOf(SavedFormRecord()));

    // A window showing one file, with Save enabled (open) or a new unit, Save disabled (save as).
    auto form = OpenWindow(open ? std::vector<std::string>{first} : std::vector<std::string>{});
    // State captured before the failing command, compared field by field afterwards.
    const bool saveEnabled = form->miSave->isEnabled();
    const std::string name = form->ArmyFileName;
    const std::string rec = BytesOf(form->ArmyRec);
    const QString caption = form->windowTitle();
    const QString shown = form->txtName->text();

    dialogs.answers << dir.filePath(relative);
    (open ? form->miOpen : form->miSaveAs)->trigger();
    QCOMPARE(TakeErrors(), QStringList{error});
    QCOMPARE(form->ArmyFileName, name);
    QCOMPARE(form->miSave->isEnabled(), saveEnabled);
    QCOMPARE(form->windowTitle(), caption);
    QCOMPARE(form->txtName->text(), shown);
    if (open) QCOMPARE(BytesOf(form->ArmyRec), rec);
}

void CommandsTest::missingFileTypedIntoTheRealOpenDialog() {
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "troll.arm", BytesOf(SavedFormRecord()));
    auto form = OpenWindow({path});
    const QString typed = dir.filePath(QStringLiteral("ghost"));  // the dialog adds ".arm"
    QString dialogName;
    // trigger() does not return until the modal dialog closes, so the answer is typed from a
    // zero-delay timer that runs inside the dialog's event loop. No DialogAnswers exists here, so
    // the real dialog is shown.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Without an active modal dialog, dialogName stays empty and the check after trigger
        // fails.
        if (!dialog) return;
        dialogName = dialog->objectName();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    form->miOpen->trigger();
    QCOMPARE(dialogName, QStringLiteral("dlgOpen"));
    QCOMPARE(TakeErrors(), QStringList{"File not found."});
    QCOMPARE(form->ArmyFileName, path);
    QCOMPARE(form->txtName->text(), QStringLiteral("Troll"));
    QVERIFY(form->miSave->isEnabled());
}

void CommandsTest::saveOntoAFullDiskKeepsTheFile() {
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("small")));
    SmallDisk::Refusal refusal;
    const std::optional<SmallDisk> disk = SmallDisk::Mount(mountPoint, refusal);
    if (!disk && refusal.unavailable) QSKIP(qPrintable(refusal.why + ", so no full disk"));
    if (!disk) QFAIL(qPrintable(refusal.why));

    const std::string original = BytesOf(SavedFormRecord());
    const std::string path = mountPoint.toStdString() + "/troll.arm";
    std::ofstream(path, std::ios::binary) << original;
    {
        std::ofstream filler(mountPoint.toStdString() + "/filler", std::ios::binary);
        const std::string block(1024, 'f');
        // Writes 1 KiB blocks until a write or flush fails, leaving the disk full. The block scope
        // closes filler before the window opens.
        while (filler.write(block.data(), 1024) && filler.flush()) {
        }
    }
    auto form = OpenWindow({path});
    form->txtName->setText(QStringLiteral("Lost"));
    form->miSave->trigger();
    QCOMPARE(TakeErrors(), QStringList{"Disk full."});
    QCOMPARE(ReadFile(path), original);
    // Hidden entries are listed too, so no temporary or partial file may remain beside the
    // original.
    QCOMPARE(QDir(mountPoint).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"filler", "troll.arm"}));
    // The caption keeps "Troll", not "Lost", after the failed save.
    QCOMPARE(form->windowTitle(), QStringLiteral("Troll - Quorvel Unit Editor"));
}

void CommandsTest::exitAfterEditsAsksNothing() {
    auto form = OpenWindow();
    // selectAll makes the typed text replace the name; "5" is then typed into edCost.
    form->txtName->selectAll();
    QTest::keyClicks(form->txtName, QStringLiteral("Unsaved"));
    QTest::keyClicks(form->edCost, QStringLiteral("5"));
    form->miExit->trigger();
    // Exit closes the window with no modal question left open.
    QVERIFY(!form->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(TakeErrors(), QStringList());
}

// QTEST_MAIN creates the QApplication and runs CommandsTest. The .moc include is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
