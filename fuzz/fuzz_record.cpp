// Any 252 bytes as a record shown in the window (TForm1::LoadArmy) and collected again as a save
// collects it before the write (TForm1::CollectArmy). Input shorter than a record is padded with
// zeros, longer input is cut after 252 bytes. Besides no crash and no sanitizer report:
//  - the bytes the window does not map (Opaque1, Opaque2) are unchanged;
//  - the derived fields are as a save to ".../fuzz.arm" derives them (FileStem "fuzz",
//    SoundMarker 5 exactly when Sounds is not 0);
//  - CollectArmy throws nothing (a shown record holds only integers in its numeric fields);
//  - a collected record shown and collected again gives the same bytes (the window's rules
//    settle after one round).
// One window serves every input (making one costs more than the rest of a run). The only state
// showing a record keeps from before, the race lists' selection when the stored race is empty,
// is put back to that of a new window first; every other field LoadArmy sets outright.
#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "derive.h"
#include "framework.h"
#include "frmMain.h"
#include "record.h"

namespace {

namespace af = army::ArmyFields;

const std::string kSavePath = "/tmp/x/fuzz.arm";

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_record: %s\n", what);
    std::abort();
}

bool SameField(const army::TArmyRecord& a, const army::TArmyRecord& b, const army::ArmyField& f) {
    const auto x = army::FieldBytes(a, f);
    const auto y = army::FieldBytes(b, f);
    return std::equal(x.begin(), x.end(), y.begin());
}

bool SameRecord(const army::TArmyRecord& a, const army::TArmyRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void Collect(TForm1& form) {
    try {
        form.CollectArmy(kSavePath);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_record: CollectArmy after LoadArmy threw: %s\n", e.what());
        std::abort();
    }
}

}  // namespace

// Fontconfig keeps what it allocates while Qt loads a font for the first time, unreachable: not
// the project's memory, and not a finding.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    (void)argc;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program's name, none of libFuzzer's options.
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    static QApplication app(qtArgc, qtArgv);
    // No modal box, beep or dialog ever opens; a message shown through the hook is no crash.
    framework::SetErrorBoxFunction([](QWidget*, const QString&) {});
    framework::SetBeepFunction([] {});
    framework::SetFileDialogFunction([](QFileDialog&) { return std::optional<QString>(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    army::TArmyRecord input{};
    if (size > 0) {
        std::memcpy(army::RecordBytes(input).data(), data, std::min(size, army::kArmyRecordSize));
    }

    static TForm1 form;
    form.cbRace1->setCurrentIndex(0);
    form.cbRace2->setCurrentIndex(0);
    form.ArmyRec = input;
    form.LoadArmy();
    Collect(form);
    const army::TArmyRecord once = form.ArmyRec;

    if (!SameField(once, input, af::Opaque1)) Fail("Opaque1 changed");
    if (!SameField(once, input, af::Opaque2)) Fail("Opaque2 changed");
    army::TArmyRecord derived = once;
    army::DeriveSavedFields(derived, kSavePath);
    if (!SameRecord(derived, once)) Fail("FileStem or SoundMarker is not as a save derives it");
    if (army::FieldToStr(once, af::FileStem) != "fuzz") Fail("FileStem is not \"fuzz\"");

    form.LoadArmy();
    Collect(form);
    if (!SameRecord(form.ArmyRec, once)) Fail("a collected record changed when shown again");
    return 0;
}
