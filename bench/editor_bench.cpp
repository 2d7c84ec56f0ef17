// In-process timings of the editor: reading and writing an army file on a tmpfs (and, when
// QUORVEL_BENCH_DISK_DIR names a folder, on that disk), showing a record, collecting the fields
// for a save, typing one digit into a numeric field, and building the window beside a floor
// window of the same widgets without logic. Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <sys/statfs.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "armyfile.h"
#include "floorwindow.h"
#include "framework.h"
#include "frmMain.h"
#include "record.h"
#include "samplerecord.h"

namespace {

// The folder on a tmpfs the file benchmarks use, made at start and removed at the end.
std::string g_tmpfsDir;
// A folder on a disk, when given.
std::string g_diskDir;
// What the framework would have shown; a benchmark that caused one fails.
QString g_lastError;

std::string MakeTempDir(const std::string& parent) {
    std::string pattern = parent + "/quorvel-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror(pattern.c_str());
        std::exit(1);
    }
    return pattern;
}

bool IsTmpfs(const std::string& dir) {
    struct statfs fs {};
    constexpr long kTmpfsMagic = 0x01021994;
    return ::statfs(dir.c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == kTmpfsMagic;
}

bool FailedInHandler(benchmark::State& state) {
    if (g_lastError.isEmpty()) return false;
    state.SkipWithError(qPrintable(QStringLiteral("error box: ") + g_lastError));
    return true;
}

// A window as the user meets it: shown and active, with the focus in it.
std::unique_ptr<TForm1> ShownForm() {
    auto form = std::make_unique<TForm1>();
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("window did not become active");
    QCoreApplication::processEvents();
    return form;
}

// --- The army file ---

void BM_ReadArmyFile(benchmark::State& state, const std::string* dir) {
    const std::string path = *dir + "/troll.arm";
    army::TArmyRecord rec{};
    try {
        army::WriteArmyFile(path, bench::SampleRecord(0));
        for (auto _ : state) {
            army::ReadArmyFile(path, rec);
            benchmark::DoNotOptimize(rec);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (army::FieldToStr(rec, army::ArmyFields::Name) != "Cave Troll") {
        state.SkipWithError("the file read back is not the one written");
    }
}

// Every iteration replaces an existing file, as a Save does.
void BM_WriteArmyFile(benchmark::State& state, const std::string* dir) {
    const std::string path = *dir + "/troll.arm";
    const army::TArmyRecord rec = bench::SampleRecord(0);
    army::TArmyRecord back{};
    try {
        army::WriteArmyFile(path, rec);
        for (auto _ : state) {
            army::WriteArmyFile(path, rec);
        }
        army::ReadArmyFile(path, back);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (army::FieldToStr(back, army::ArmyFields::Name) != "Cave Troll") {
        state.SkipWithError("the file written does not read back");
    }
}

// --- The window ---

// Shows two records by turns, so every call changes every field. The event loop's work
// between two calls (the repaint) runs outside the timing.
void BM_LoadArmy(benchmark::State& state) {
    auto form = ShownForm();
    const army::TArmyRecord records[] = {bench::SampleRecord(0), bench::SampleRecord(1)};
    int next = 0;
    for (auto _ : state) {
        form->ArmyRec = records[next];
        form->LoadArmy();
        next ^= 1;
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (FailedInHandler(state)) return;
    const QString last = next ? QStringLiteral("Cave Troll") : QStringLiteral("Knight");
    if (form->txtName->text() != last || form->cbRace1->currentText().isEmpty()) {
        state.SkipWithError("the window does not show the record");
    }
}

// Shows the record the window already shows: every field compares equal and stays.
void BM_LoadArmy_Unchanged(benchmark::State& state) {
    auto form = ShownForm();
    form->ArmyRec = bench::SampleRecord(0);
    form->LoadArmy();
    for (auto _ : state) {
        form->ArmyRec = bench::SampleRecord(0);
        form->LoadArmy();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (FailedInHandler(state)) return;
    if (form->txtName->text() != QStringLiteral("Cave Troll")) {
        state.SkipWithError("the window does not show the record");
    }
}

// Every step of a save but the write: the fields into the record, FileStem and SoundMarker.
void BM_CollectArmy(benchmark::State& state) {
    auto form = ShownForm();
    const army::TArmyRecord shown = bench::SampleRecord(0);
    form->ArmyRec = shown;
    form->LoadArmy();
    const std::string path = g_tmpfsDir + "/troll.arm";
    for (auto _ : state) {
        form->CollectArmy(path);
        benchmark::DoNotOptimize(form->ArmyRec);
    }
    const auto a = army::RecordBytes(form->ArmyRec);
    const auto b = army::RecordBytes(shown);
    if (!std::equal(a.begin(), a.end(), b.begin())) {
        state.SkipWithError("collecting the shown record changed it");
    }
}

// One digit typed into the emptied Move field: a key press and release delivered as Qt
// delivers a user's key, through the window's numeric key filter and the change rule. The
// field is emptied, and the event loop run, outside the timing.
void TypeDigit(benchmark::State& state, QLineEdit* edit, bool withRepaint) {
    edit->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    if (!edit->hasFocus()) {
        state.SkipWithError("the field has no keyboard focus");
        return;
    }
    // The same way of typing a letter into the emptied field leaves it empty in the editor's
    // window, which shows that the keys go through its numeric key filter.
    edit->clear();
    QTest::keyClick(edit, Qt::Key_A);
    const bool letterRefused = edit->text().isEmpty();
    for (auto _ : state) {
        state.PauseTiming();
        edit->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QTest::keyClick(edit, Qt::Key_7);
        if (withRepaint) QCoreApplication::processEvents();
    }
    if (FailedInHandler(state)) return;
    if (edit->text() != QStringLiteral("7")) {
        state.SkipWithError(qPrintable(QStringLiteral("the field shows '%1'").arg(edit->text())));
    }
    state.SetLabel(letterRefused ? "a letter is refused" : "a letter is accepted");
}

void BM_TypeDigit(benchmark::State& state) {
    auto form = ShownForm();
    TypeDigit(state, form->edMove, false);
}

// The same, with the repaint of the field that the key caused.
void BM_TypeDigitAndRepaint(benchmark::State& state) {
    auto form = ShownForm();
    TypeDigit(state, form->edMove, true);
}

// The same key into a plain QLineEdit of the floor window: what Qt itself costs.
void BM_TypeDigit_FloorLineEdit(benchmark::State& state) {
    FloorWindow floor;
    floor.show();
    floor.activateWindow();
    if (!QTest::qWaitForWindowActive(&floor)) qWarning("floor window did not become active");
    auto* edit = floor.centralWidget()->findChildren<QLineEdit*>().value(3);  // the Move field
    TypeDigit(state, edit, false);
}

// --- Building the window, beside the floor ---

// Many short repetitions taken in random turns (--benchmark_enable_random_interleaving) give
// each window the same share of a neighbour's changing load; their median is what counts.
constexpr int kBuildRepetitions = 40;

// Construct and destroy; posted events are handled outside the timing.
template <typename Window>
void BuildWindow(benchmark::State& state) {
    for (auto _ : state) {
        {
            Window window;
            benchmark::DoNotOptimize(&window);
        }
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (FailedInHandler(state)) return;
}

void BM_BuildTForm1(benchmark::State& state) {
    BuildWindow<TForm1>(state);
}
void BM_BuildFloorWindow(benchmark::State& state) {
    BuildWindow<FloorWindow>(state);
}

// The floor with one feature of the editor's window added, to tell what that feature costs.
struct FloorWithListStyle : FloorWindow {
    FloorWithListStyle() : FloorWindow({.listStyle = true}) {}
};
struct FloorWithFontLookup : FloorWindow {
    FloorWithFontLookup() : FloorWindow({.fontLookup = true}) {}
};
struct FloorWithWindowIcon : FloorWindow {
    FloorWithWindowIcon() : FloorWindow({.windowIcon = true}) {}
};
void BM_BuildFloorWindow_ListStyle(benchmark::State& state) {
    BuildWindow<FloorWithListStyle>(state);
}
void BM_BuildFloorWindow_FontLookup(benchmark::State& state) {
    BuildWindow<FloorWithFontLookup>(state);
}
void BM_BuildFloorWindow_WindowIcon(benchmark::State& state) {
    BuildWindow<FloorWithWindowIcon>(state);
}

void RegisterAll() {
    auto file = [](const char* name, auto fn, const std::string* dir) {
        benchmark::RegisterBenchmark(name, fn, dir)->UseRealTime()->Unit(benchmark::kMicrosecond);
    };
    file("ReadArmyFile/tmpfs", BM_ReadArmyFile, &g_tmpfsDir);
    file("WriteArmyFile/tmpfs", BM_WriteArmyFile, &g_tmpfsDir);
    if (!g_diskDir.empty()) {
        file("ReadArmyFile/disk", BM_ReadArmyFile, &g_diskDir);
        file("WriteArmyFile/disk", BM_WriteArmyFile, &g_diskDir);
    }
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> window[] = {
        {"LoadArmy", BM_LoadArmy},
        {"LoadArmy_Unchanged", BM_LoadArmy_Unchanged},
        {"CollectArmy", BM_CollectArmy},
        {"TypeDigit", BM_TypeDigit},
        {"TypeDigitAndRepaint", BM_TypeDigitAndRepaint},
        {"TypeDigit_FloorLineEdit", BM_TypeDigit_FloorLineEdit},
    };
    for (const auto& [name, fn] : window) {
        benchmark::RegisterBenchmark(name, fn)->UseRealTime()->Unit(benchmark::kMicrosecond);
    }
    const std::pair<const char*, Function> build[] = {
        {"BuildTForm1", BM_BuildTForm1},
        {"BuildFloorWindow", BM_BuildFloorWindow},
        {"BuildFloorWindow_ListStyle", BM_BuildFloorWindow_ListStyle},
        {"BuildFloorWindow_FontLookup", BM_BuildFloorWindow_FontLookup},
        {"BuildFloorWindow_WindowIcon", BM_BuildFloorWindow_WindowIcon},
    };
    for (const auto& [name, fn] : build) {
        benchmark::RegisterBenchmark(name, fn)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(kBuildRepetitions)
            ->ReportAggregatesOnly(true);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);  // takes out Qt's own options
    QApplication::setApplicationName(QStringLiteral("quorvel-unit-editor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel Unit Editor"));
    framework::SetErrorBoxFunction([](QWidget*, const QString& m) { g_lastError = m; });
    framework::SetBeepFunction([] {});

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    g_tmpfsDir = MakeTempDir("/dev/shm");
    if (!IsTmpfs(g_tmpfsDir)) std::fprintf(stderr, "warning: %s is no tmpfs\n", g_tmpfsDir.c_str());
    if (const char* disk = std::getenv("QUORVEL_BENCH_DISK_DIR"); disk && *disk) {
        std::filesystem::create_directories(disk);
        g_diskDir = MakeTempDir(disk);
    }
    benchmark::AddCustomContext("qt", qVersion());
    benchmark::AddCustomContext("platform", qPrintable(QGuiApplication::platformName()));
    benchmark::AddCustomContext("tmpfs_dir", g_tmpfsDir);
    if (!g_diskDir.empty()) benchmark::AddCustomContext("disk_dir", g_diskDir);

    // One of each built once before timing, so that first-use costs (fonts, style, plugins)
    // fall on neither side of the comparison.
    { TForm1 warmEditor; }
    { FloorWindow warmFloor; }
    QCoreApplication::processEvents();

    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::filesystem::remove_all(g_tmpfsDir);
    if (!g_diskDir.empty()) std::filesystem::remove_all(g_diskDir);
    return 0;
}
