// The arguments of `quorvel-arm set`, split into files and Field=Value pairs as the command
// splits them (cli::SplitSetArguments), and the pairs applied to a record in memory as the
// command applies them to each file (cli::ApplyOrReport); no file is read or written. The first
// byte of an input picks the record (all zeros, a unit the editor could have written, or all
// 0xFF: a value the window cannot show in every field); the rest is the arguments, separated by
// NUL bytes, as a command line's arguments are. Besides no crash and no sanitizer report:
//  - a split that succeeds gives at least one file and one pair; each pair's name is not empty
//    and holds no '=', and name=value is the argument it came from; every argument but "--" is
//    a file or a pair, files first;
//  - a refused value changes no byte of the record;
//  - an accepted value changes no byte outside its field, and the value the field then shows,
//    given again, is accepted, changes nothing, and gives the record from before the same bytes.
// The messages of refused values on standard error are discarded.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commandfields.h"
#include "edits.h"
#include "fieldcatalogue.h"
#include "record.h"
#include "setarguments.h"

namespace {

namespace af = army::ArmyFields;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_set_arguments: %s\n", what.c_str());
    std::abort();
}

class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

army::TArmyRecord BaseRecord(std::uint8_t choice) {
    army::TArmyRecord rec{};
    switch (choice % 3) {
        case 0:
            break;
        case 1:
            army::StrToField(rec, af::Name, "Knight");
            army::StrToField(rec, af::Description, "Line one\r\nLine two");
            army::StrToField(rec, af::Race, "human");
            army::StrToField(rec, af::CombatTerrain, "plains");
            army::PutNumber(rec, af::Strength, 5);
            army::PutNumber(rec, af::Move, 16);
            army::PutNumber(rec, af::Cost, 120);
            army::PutNumber(rec, af::SpecialCode, 0x01);
            army::PutNumber(rec, af::MoveSound, 2);
            army::PutNumber(rec, af::Sounds, 3);
            break;
        default:
            std::ranges::fill(army::RecordBytes(rec), 0xFF);
    }
    return rec;
}

std::vector<std::string> Arguments(std::string_view text) {
    std::vector<std::string> args;
    if (text.empty()) return args;
    for (std::size_t at = 0;;) {
        const std::size_t end = std::min(text.find('\0', at), text.size());
        args.emplace_back(text.substr(at, end - at));
        if (end == text.size()) break;
        at = end + 1;
    }
    return args;
}

void CheckSplit(const std::vector<std::string>& args, const cli::SetArguments& split) {
    if (split.files.empty() || split.values.empty()) Fail("a split without a file or a pair");
    std::vector<std::string> given;  // the arguments as the split accounts for them
    for (const std::string& a : args) {
        if (a != "--") given.push_back(a);
    }
    std::vector<std::string> rebuilt = split.files;
    for (const auto& [name, value] : split.values) {
        if (name.empty() || name.find('=') != std::string::npos) Fail("a pair's name: " + name);
        rebuilt.push_back(name + "=" + value);
    }
    // A file named "--" after "--" is one argument "--" given and one taken as a file.
    std::erase(rebuilt, std::string("--"));
    if (rebuilt != given) Fail("the split does not account for the arguments in order");
}

bool SameBytes(const army::TArmyRecord& a, const army::TArmyRecord& b) {
    return std::ranges::equal(army::RecordBytes(a), army::RecordBytes(b));
}

bool SameOutside(const army::TArmyRecord& a, const army::TArmyRecord& b, const army::ArmyField& f) {
    const auto x = army::RecordBytes(a);
    const auto y = army::RecordBytes(b);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if ((i < f.offset || i >= f.offset + f.width) && x[i] != y[i]) return false;
    }
    return true;
}

void CheckApply(army::TArmyRecord& rec, const cli::EditField& field, const std::string& value) {
    const army::TArmyRecord before = rec;
    if (!cli::ApplyOrReport(rec, field, value, "fuzz")) {
        if (!SameBytes(rec, before)) Fail(std::string(field.column) + ": a refused value wrote");
        return;
    }
    if (!SameOutside(rec, before, field.field)) {
        Fail(std::string(field.column) + ": a value changed bytes outside its field");
    }
    const std::string shown = army::ShowValue(rec, field).text;
    army::TArmyRecord again = rec;
    if (!cli::ApplyOrReport(again, field, shown, "fuzz") || !SameBytes(again, rec)) {
        Fail(std::string(field.column) + ": the shown value '" + shown + "' changes the record");
    }
    army::TArmyRecord fresh = before;
    if (!cli::ApplyOrReport(fresh, field, shown, "fuzz") || !SameBytes(fresh, rec)) {
        Fail(std::string(field.column) + ": '" + value + "' is shown as '" + shown +
             "', which given instead stores other bytes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static NullBuffer nothing;
    std::cerr.rdbuf(&nothing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    army::TArmyRecord rec = BaseRecord(data[0]);
    const std::vector<std::string> args =
        Arguments(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const auto split = cli::SplitSetArguments(args);
    const auto* set = std::get_if<cli::SetArguments>(&split);
    if (!set) return 0;
    CheckSplit(args, *set);
    for (const auto& [name, value] : set->values) {
        if (const cli::EditField* field = cli::FindEditField(name)) CheckApply(rec, *field, value);
    }
    return 0;
}
