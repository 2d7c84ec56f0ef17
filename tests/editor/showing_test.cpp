// Showing a record in the window, and starting the program with a file named on its command line.
#include <QLabel>
#include <QWindow>

#include "editorfixture.h"

namespace f = army::ArmyFields;

namespace {

// Bytes 0x80..0x9F as the window must show them (Windows-1252, undefined bytes as controls).
constexpr char16_t kHighBytes[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Maps one byte of a name to the character the window must show: 0x80..0x9F go through kHighBytes,
// and every other byte stands for the code point of the same number. For example, Expected(0x85)
// is kHighBytes[5] and Expected(0xE9) is QChar(0xE9).
QChar Expected(int byte) {
    return (byte >= 0x80 && byte <= 0x9F) ? QChar(kHighBytes[byte - 0x80]) : QChar(byte);
}

using Rec = army::TArmyRecord;

}  // namespace

// Lets QTest data columns and QFETCH carry whole records under the Rec alias.
Q_DECLARE_METATYPE(army::TArmyRecord)

class ShowingTest : public WindowTest {
    Q_OBJECT

  private slots:
    void showsRecord_data();
    void showsRecord();
    void everyNameByteShowsAsTheCodePageSays();
    void descriptionShowsLineBreaksAndLoneControls();
    void captionShowsTheNameAsItIs_data();
    void captionShowsTheNameAsItIs();
    void startWithoutArguments();
    void startWithExistingFile();
    void startWithMissingPathOrDirectoryBeeps_data();
    void startWithMissingPathOrDirectoryBeeps();
    void startWithTwoPathsOpensTheFirst();
    void startWithShortFileShowsTheErrorAndTheInitialWindow();
};

// Each row loads `before`, then `record`, and names one widget and the text it must show. A number
// above a field's limit shows the limit (Strength 12 shows 9, Cost 20000 shows 10000, Hits 255
// shows 4), while showsRecord checks that the record's bytes keep the stored value. Terrain, race
// and move bonus codes match in any case; an unknown or empty code shows None, except an empty
// race, which keeps what the previous record showed.
void ShowingTest::showsRecord_data() {
    QTest::addColumn<Rec>("before");  // shown first
    QTest::addColumn<Rec>("record");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    const Rec none{};
    QTest::newRow("Strength 12 shows 9") << none << Record({}, {{f::Strength, 12}}) << "edStrength"
                                         << "9";
    QTest::newRow("Cost 20000 shows 10000") << none << Record({}, {{f::Cost, 20000}}) << "edCost"
                                            << "10000";
    QTest::newRow("Sign 65535") << none << Record({}, {{f::Sign, 65535}}) << "edSign"
                                << "65535";
    QTest::newRow("Hits 255 shows 4") << none << Record({}, {{f::Hits, 255}}) << "edHits"
                                      << "4";
    QTest::newRow("CombatValue") << none << Record({}, {{f::CombatValue, 7}}) << "edCombat"
                                 << "7";
    QTest::newRow("SpecialValue") << none << Record({}, {{f::SpecialValue, 300}}) << "edSpecial"
                                  << "9";
    QTest::newRow("Sounds 0") << none << Record({}, {{f::Sounds, 0}}) << "edSounds"
                              << "0";
    // Special entries start with the code in hex: 26 is 1A and 54 is 36.
    QTest::newRow("special 26") << none << Record({}, {{f::SpecialCode, 26}}) << "cbSpecial"
                                << "1A Poison";
    QTest::newRow("special 54") << none << Record({}, {{f::SpecialCode, 54}}) << "cbSpecial"
                                << "36 Lifedrain";
    // Code 7 shows 00 None, so after 26 was shown the box must go back to None rather than keep
    // Poison.
    QTest::newRow("special 7") << Record({}, {{f::SpecialCode, 26}})
                               << Record({}, {{f::SpecialCode, 7}}) << "cbSpecial"
                               << "00 None";
    QTest::newRow("terrain mntns")
        << none << Record({{f::CombatTerrain, "mntns"}}) << "cbCombatBonus"
        << "Mountains";
    QTest::newRow("terrain desertdk")
        << none << Record({{f::CombatTerrain, "desertdk"}}) << "cbCombatBonus"
        << "Dark Desert";
    QTest::newRow("terrain WOODS")
        << none << Record({{f::CombatTerrain, "WOODS"}}) << "cbCombatBonus"
        << "Woods";
    // The `before` records here set a code first, so these rows tell a reset to None apart from
    // keeping the last selection.
    QTest::newRow("terrain empty")
        << Record({{f::CombatTerrain, "ice"}}) << Record({}) << "cbCombatBonus"
        << "None";
    QTest::newRow("terrain unknown") << Record({{f::CombatTerrain, "ice"}})
                                     << Record({{f::CombatTerrain, "mountains"}}) << "cbCombatBonus"
                                     << "None";
    QTest::newRow("race Elf") << none << Record({{f::Race, "elf"}}) << "cbRace1"
                              << "Elf";
    // An empty race keeps the box on the previous record's Elf, unlike an empty terrain or move
    // bonus, which shows None.
    QTest::newRow("empty race keeps Elf") << Record({{f::Race, "elf"}}) << Record({}) << "cbRace1"
                                          << "Elf";
    QTest::newRow("unknown race shows None")
        << Record({{f::Race, "elf"}}) << Record({{f::Race, "goblin"}}) << "cbRace1"
        << "None";
    QTest::newRow("second race HUMAN") << none << Record({{f::SecondRace, "HUMAN"}}) << "cbRace2"
                                       << "Human";
    QTest::newRow("empty second race keeps Orc")
        << Record({{f::SecondRace, "orc"}}) << Record({}) << "cbRace2"
        << "Orc";
    QTest::newRow("MoveBonus2 FLY") << none << Record({{f::MoveBonus2, "FLY"}}) << "cbMoveBonus2"
                                    << "Fly";
    QTest::newRow("empty MoveBonus3 shows None")
        << Record({{f::MoveBonus3, "ice"}}) << Record({}) << "cbMoveBonus3"
        << "None";
    QTest::newRow("unknown MoveBonus4 shows None")
        << Record({{f::MoveBonus4, "ice"}}) << Record({{f::MoveBonus4, "swim"}}) << "cbMoveBonus4"
        << "None";
    QTest::newRow("MoveBonus1 marsh")
        << none << Record({{f::MoveBonus1, "marsh"}}) << "cbMoveBonus1"
        << "Marsh";
    QTest::newRow("facing 7") << none << Record({}, {{f::Facing, 7}}) << "cbFacing"
                              << "Northeast";
    // Facing 8 and 9 leave the box with no current entry, so its shown text is empty.
    QTest::newRow("facing 9 no selection") << none << Record({}, {{f::Facing, 9}}) << "cbFacing"
                                           << "";
    QTest::newRow("facing 8 no selection") << none << Record({}, {{f::Facing, 8}}) << "cbFacing"
                                           << "";
    QTest::newRow("sound 1") << none << Record({}, {{f::MoveSound, 1}}) << "cbMoveSound"
                             << "Walk";
    QTest::newRow("sound 10") << none << Record({}, {{f::MoveSound, 10}}) << "cbMoveSound"
                              << "Fire";
    // Sound 0 and 11 leave no entry selected, while 1 and 10 both show one.
    QTest::newRow("sound 0 no selection")
        << none << Record({}, {{f::MoveSound, 0}}) << "cbMoveSound"
        << "";
    QTest::newRow("sound 11 no selection")
        << none << Record({}, {{f::MoveSound, 11}}) << "cbMoveSound"
        << "";
    QTest::newRow("16-character name")
        << none << Record({{f::Name, "ABCDEFGHIJKLMNOP"}}) << "txtName"
        << "ABCDEFGHIJKLMNOP";
    // The bytes after the first NUL are not shown; the length argument of std::string keeps them
    // in the record all the same.
    QTest::newRow("name with stray bytes after NUL")
        << none << Record({{f::Name, std::string("orc\0xyz", 7)}}) << "txtName"
        << "orc";
}

// Loads twice into the same window, so a box already moved by `before` must be reset or kept by
// the second load, as the row expects.
void ShowingTest::showsRecord() {
    QFETCH(Rec, before);
    QFETCH(Rec, record);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    auto form = OpenWindow();
    form->ArmyRec = before;
    form->LoadArmy();
    form->ArmyRec = record;
    form->LoadArmy();
    QCOMPARE(ShownIn(*form, field), shown);
    // Showing a record reports no error, even for values beyond a field's limit.
    QCOMPARE(TakeErrors(), QStringList());
    // Showing never changes the record.
    QCOMPARE(BytesOf(form->ArmyRec), BytesOf(record));
}

// Covers bytes 1..255 in sixteen names of at most 16 bytes: `first` takes 1, 17, ..., 241, and the
// last name holds 241..255, only 15 bytes. Byte 0 is left out because a NUL ends the shown name.
void ShowingTest::everyNameByteShowsAsTheCodePageSays() {
    auto form = OpenWindow();
    for (int first = 1; first <= 255; first += 16) {
        std::string name;
        QString expected;
        for (int b = first; b < first + 16 && b <= 255; ++b) {
            name.push_back(static_cast<char>(b));
            expected.append(Expected(b));
        }
        form->ArmyRec = Record({{f::Name, name}});
        form->LoadArmy();
        QCOMPARE(form->txtName->text(), expected);
        // The title carries the same decoded name, so both the field and the caption must go
        // through the code page.
        QCOMPARE(form->windowTitle(), expected + QStringLiteral(" - Quorvel Unit Editor"));
    }
}

// A CR LF pair shows as one line break, while a lone CR and a lone LF each show as a single
// visible symbol character and break no line; byte 0xA0 shows as a no-break space.
void ShowingTest::descriptionShowsLineBreaksAndLoneControls() {
    auto form = OpenWindow();
    // The literal is split after \xA0 because a hex escape takes every hex digit that follows, so
    // \xA0b would be a single escape.
    form->ArmyRec = Record({{f::Description,
                             "a\xA0"
                             "b\r\nc\rd\ne"}});
    form->LoadArmy();
    QCOMPARE(ShownIn(*form, "txtDescription"), QStringLiteral("a\u00A0b\nc\u240Dd\u240Ae"));
    // The counter counts stored bytes, not shown characters: a, A0, b, CR, LF, c, CR, d, LF, e are
    // 10 bytes, though the field shows 9 characters.
    QCOMPARE(form->lbDescription->text(), QStringLiteral("Description (10/128)"));

    // A full description of 128 bytes shows whole, with the counter at the limit.
    std::string full(126, 'w');
    full += "\r\n";
    form->ArmyRec = Record({{f::Description, full}});
    form->LoadArmy();
    // The 128 bytes show as 127 characters, because the CR LF pair becomes one line break.
    QCOMPARE(ShownIn(*form, "txtDescription"), QString(126, u'w') + u'\n');
    QCOMPARE(form->lbDescription->text(), QStringLiteral("Description (128/128)"));
}

// The names hold Qt's [*] placeholder inside text, alone and twice, plus other brackets, % and &;
// each must reach the window system unchanged.
void ShowingTest::captionShowsTheNameAsItIs_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("Qt's modified marker") << "A[*]B";
    QTest::newRow("the marker alone") << "[*]";
    QTest::newRow("the marker twice") << "[*][*]";
    QTest::newRow("brackets and percent") << "100% [x] &Co";
}

// The title as the window system gets it, not the one Qt keeps before its marker rule.
void ShowingTest::captionShowsTheNameAsItIs() {
    QFETCH(QString, name);
    auto form = OpenWindow();
    // Every row is ASCII, so the UTF-8 bytes from toStdString are the name's bytes one for one.
    form->ArmyRec = Record({{f::Name, name.toStdString()}});
    form->LoadArmy();
    // The native title comes from QWindow, so a name altered by Qt's [*] rule would differ from
    // the expected text here.
    QCOMPARE(form->windowHandle()->title(), name + QStringLiteral(" - Quorvel Unit Editor"));
}

// Without a path the window shows New Unit and the defaults below, yet the record stays 252 zero
// bytes, Save stays disabled and no file name is set.
void ShowingTest::startWithoutArguments() {
    auto form = OpenWindow();
    QCOMPARE(form->windowTitle(), QStringLiteral("New Unit - Quorvel Unit Editor"));
    QCOMPARE(form->txtName->text(), QStringLiteral("New Unit"));
    // Written out here, not taken from the field table: a wrong initial text there must fail.
    const char* initial[][2] = {
        {"edStrength", "1"},      {"edHits", "1"},          {"edMove", "16"},
        {"edView", "1"},          {"edMedal", "10"},        {"edCost", "10"},
        {"edTurns", "1"},         {"edSetup", "10"},        {"edUpkeep", "1"},
        {"edSpecial", "1"},       {"edCombat", "1"},        {"edSounds", "1"},
        {"edSign", "1"},          {"cbSpecial", "00 None"}, {"cbCombatBonus", "None"},
        {"cbRace1", "None"},      {"cbRace2", "None"},      {"cbMoveSound", "Walk"},
        {"cbFacing", "North"},    {"cbMoveBonus1", "None"}, {"cbMoveBonus2", "None"},
        {"cbMoveBonus3", "None"}, {"cbMoveBonus4", "None"},
    };
    for (const auto& [name, text] : initial)
        QCOMPARE(ShownIn(*form, name), QString(text));
    QCOMPARE(ShownIn(*form, "txtDescription"), QString());
    QCOMPARE(form->lbDescription->text(), QStringLiteral("Description (0/128)"));
    QVERIFY(!form->miSave->isEnabled());
    QCOMPARE(form->ArmyFileName, std::string());
    // 252 zero bytes is also what a failed read leaves, as the short-file test checks.
    QCOMPARE(BytesOf(form->ArmyRec), std::string(252, '\0'));
    QCOMPARE(Beeps(), 0);
    QCOMPARE(TakeErrors(), QStringList());
}

// The file holds exactly one record's bytes; after loading, the shown fields, Save, the file name
// and the record all follow it, with MoveSound 3 showing Stomp and Facing 4 showing South, and
// nothing beeps.
void ShowingTest::startWithExistingFile() {
    QTemporaryDir dir;
    const army::TArmyRecord rec =
        Record({{f::Name, "Ogre"}, {f::Race, "orc"}, {f::Description, "big"}},
               {{f::Strength, 7}, {f::MoveSound, 3}, {f::Facing, 4}});
    const std::string path = WriteFile(dir, "ogre.arm", BytesOf(rec));
    auto form = OpenWindow({path});
    QCOMPARE(form->windowTitle(), QStringLiteral("Ogre - Quorvel Unit Editor"));
    QCOMPARE(form->txtName->text(), QStringLiteral("Ogre"));
    QCOMPARE(form->edStrength->text(), QStringLiteral("7"));
    QCOMPARE(ShownIn(*form, "cbRace1"), QStringLiteral("Orc"));
    QCOMPARE(ShownIn(*form, "cbMoveSound"), QStringLiteral("Stomp"));
    QCOMPARE(ShownIn(*form, "cbFacing"), QStringLiteral("South"));
    QCOMPARE(ShownIn(*form, "txtDescription"), QStringLiteral("big"));
    QVERIFY(form->miSave->isEnabled());
    QCOMPARE(form->ArmyFileName, path);
    QCOMPARE(BytesOf(form->ArmyRec), BytesOf(rec));
    QCOMPARE(Beeps(), 0);
    QCOMPARE(TakeErrors(), QStringList());
}

// Each row names something under the temporary folder that cannot be read as a file: a missing
// file, a file in a missing folder, the folder made by the test, and one name of 5000 characters,
// longer than common file systems allow.
void ShowingTest::startWithMissingPathOrDirectoryBeeps_data() {
    QTest::addColumn<QString>("relative");
    QTest::newRow("missing file") << "missing.arm";
    QTest::newRow("missing folder") << "nowhere/missing.arm";
    QTest::newRow("directory") << "folder.arm";
    QTest::newRow("path too long") << QString(5000, u'x');
}

void ShowingTest::startWithMissingPathOrDirectoryBeeps() {
    QFETCH(QString, relative);
    QTemporaryDir dir;
    // The folder is made for every row, so the directory row has a real folder to point at.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.arm")));
    const std::string path = dir.filePath(relative).toStdString();
    auto form = OpenWindow({path});
    // These failures beep once and show no message, unlike a short file, which shows the read
    // error and does not beep.
    QCOMPARE(Beeps(), 1);
    QCOMPARE(TakeErrors(), QStringList());
    // The path is kept even though nothing was read.
    QCOMPARE(form->ArmyFileName, path);
    QVERIFY(!form->miSave->isEnabled());
    QCOMPARE(form->txtName->text(), QStringLiteral("New Unit"));
    QCOMPARE(form->windowTitle(), QStringLiteral("New Unit - Quorvel Unit Editor"));
}

// Only the first argument is opened; the second is ignored without a beep.
void ShowingTest::startWithTwoPathsOpensTheFirst() {
    QTemporaryDir dir;
    const std::string first = WriteFile(dir, "a.arm", BytesOf(Record({{f::Name, "First"}})));
    const std::string second = WriteFile(dir, "b.arm", BytesOf(Record({{f::Name, "Second"}})));
    auto form = OpenWindow({first, second});
    QCOMPARE(form->txtName->text(), QStringLiteral("First"));
    QCOMPARE(form->ArmyFileName, first);
    QCOMPARE(Beeps(), 0);
}

void ShowingTest::startWithShortFileShowsTheErrorAndTheInitialWindow() {
    QTemporaryDir dir;
    // 100 bytes is fewer than a record's 252, so reading runs past the end.
    const std::string path = WriteFile(dir, "short.arm", std::string(100, 'Z'));
    auto form = OpenWindow({path});
    QCOMPARE(TakeErrors(), QStringList{QStringLiteral("Read beyond end of file.")});
    QCOMPARE(Beeps(), 0);
    QCOMPARE(form->txtName->text(), QStringLiteral("New Unit"));
    QCOMPARE(form->edMove->text(), QStringLiteral("16"));
    QCOMPARE(form->windowTitle(), QStringLiteral("New Unit - Quorvel Unit Editor"));
    QVERIFY(!form->miSave->isEnabled());
    // The window keeps its initial look and zero record but still keeps the path, as it does for a
    // missing file.
    QCOMPARE(form->ArmyFileName, path);
    QCOMPARE(BytesOf(form->ArmyRec), std::string(252, '\0'));
}

QTEST_MAIN(ShowingTest)
#include "showing_test.moc"
