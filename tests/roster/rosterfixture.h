// Shared by the roster's tests: army files written byte by byte into a fresh folder, and a
// roster window over that folder that has finished reading it.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "derive.h"
#include "fieldcatalogue.h"
#include "prompts.h"
#include "record.h"
#include "rosterwindow.h"

namespace rostertest {

// A unit with the fields the tests look at; every other byte, the uninterpreted ones included,
// holds a pattern that a save must keep.
inline army::TArmyRecord Unit(const char* name, unsigned strength, unsigned cost,
                              const char* race = "human") {
    army::TArmyRecord rec{};
    auto bytes = army::RecordBytes(rec);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    namespace f = army::ArmyFields;
    army::StrToField(rec, f::Name, name);
    army::StrToField(rec, f::Description, "A line\r\nand another");
    army::StrToField(rec, f::FileStem, "old");
    for (const auto& n : army::NumericFields)
        army::PutNumber(rec, n->field, 1);
    army::PutNumber(rec, f::Strength, strength);
    army::PutNumber(rec, f::Cost, cost);
    army::StrToField(rec, f::Race, race);
    army::StrToField(rec, f::SecondRace, "");
    for (const auto& m : {f::MoveBonus1, f::MoveBonus2, f::MoveBonus3, f::MoveBonus4}) {
        army::StrToField(rec, m, "");
    }
    army::StrToField(rec, f::CombatTerrain, "woods");
    army::PutNumber(rec, f::SpecialCode, 0x1A);
    army::PutNumber(rec, f::MoveSound, 1);
    army::PutNumber(rec, f::Facing, 0);
    army::PutNumber(rec, f::SoundMarker, 5);
    return rec;
}

inline std::string Bytes(const army::TArmyRecord& rec) {
    const auto b = army::RecordBytes(rec);
    return {b.begin(), b.end()};
}

inline void WriteFile(const QString& path, const std::string& bytes) {
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a save writes for an edited record: the file stem and sound marker derived.
inline std::string Saved(army::TArmyRecord rec, const QString& path) {
    army::DeriveSavedFields(rec, path.toStdString());
    return Bytes(rec);
}

// A roster window over `folder`, shown, once it has read every file.
inline std::unique_ptr<roster::RosterWindow> OpenRoster(const QString& folder) {
    auto window = std::make_unique<roster::RosterWindow>(folder);
    window->show();
    QElapsedTimer clock;
    clock.start();
    while (window->Reading() && clock.elapsed() < 20000)
        QApplication::processEvents();
    QApplication::processEvents();
    return window;
}

// Three units in a fresh folder: a.arm Archer, b.arm Knight, c.arm Wyvern.
struct ThreeUnits {
    QTemporaryDir dir;
    army::TArmyRecord a = Unit("Archer", 2, 900, "elf");
    army::TArmyRecord b = Unit("Knight", 5, 80, "human");
    army::TArmyRecord c = Unit("Wyvern", 7, 1000, "dragon");
    ThreeUnits() {
        WriteFile(Path("a.arm"), Bytes(a));
        WriteFile(Path("b.arm"), Bytes(b));
        WriteFile(Path("c.arm"), Bytes(c));
    }
    QString Path(const char* name) const { return dir.filePath(name); }
};

// The texts a column shows, top to bottom.
inline QStringList ColumnTexts(roster::RosterWindow& w, int column) {
    QStringList out;
    for (int r = 0; r < w.Filter().rowCount(); ++r) {
        out << w.Filter().index(r, column).data().toString();
    }
    return out;
}

// Makes a cell current in the table, which has the focus.
inline void GoToCell(roster::RosterWindow& w, int row, int column) {
    w.View()->setFocus();
    w.View()->setCurrentIndex(w.Filter().index(row, column));
}

inline QPoint HeaderPoint(QHeaderView* header, int section) {
    return {header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
            header->height() / 2};
}

// The warnings the roster showed, instead of modal boxes.
struct Warnings {
    QStringList shown;
    Warnings() {
        roster::SetWarningFunction([this](QWidget*, const QString& m) { shown << m; });
    }
    ~Warnings() { roster::SetWarningFunction({}); }
};

// Runs `answer` on the modal dialog of that name once it is shown (the roster's own event loops
// run meanwhile, so it is looked for again and again), for up to 10 s.
template <typename F>
void WhenModalShown(const QString& name, F answer) {
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [=] {
        QWidget* dialog = QApplication::activeModalWidget();
        const bool shown = dialog && dialog->objectName() == name;
        if (!shown && clock->elapsed() < 10000) return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        if (shown) answer(dialog);
    });
    poll->start(20);
}

// The questions the roster asked, each answered with `answer`, instead of modal boxes.
struct Questions {
    QStringList asked;
    roster::Answer answer;
    explicit Questions(roster::Answer a = roster::Answer::Yes) : answer(a) {
        roster::SetAskFunction([this](QWidget*, const QString& q) {
            asked << q;
            return answer;
        });
    }
    ~Questions() { roster::SetAskFunction({}); }
};

}  // namespace rostertest
