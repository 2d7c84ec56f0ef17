// The CSV import of quorvel-arm. Each input is parsed by csv::Parse directly, and is the content
// of a roster given to cli::Import, in a directory of this process's own on a tmpfs (/dev/shm,
// or $QUORVEL_FUZZ_TMP) holding two valid army files, a.arm and b.arm, that the roster may name;
// their bytes are put back after every input. Besides no crash and no sanitizer report:
//  - csv::Parse either throws csv::ParseError or gives rows that csv::Record writes as a text
//    csv::Parse reads back to the same cells;
//  - a dry run of cli::Import returns 0 or 1 and changes no army file;
//  - cli::Import returns 0 or 1, and when it returns 1 no army file was changed.
// A roster naming any path with a '/' is parsed but not imported, so that an import can only ever
// write the files of its own directory. Import's messages on standard error and a dry run's account
// on standard output are discarded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "csv.h"
#include "record.h"

namespace {

namespace af = army::ArmyFields;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_csv_import: %s\n", what.c_str());
    std::abort();
}

// A stream buffer that swallows everything.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct Workspace {
    std::string dir;
    std::string roster;
    std::vector<std::pair<std::string, std::string>> files;  // path, bytes
};

Workspace* workspace = nullptr;

std::string RecordOf(std::string_view name, std::string_view race, unsigned strength,
                     unsigned opaque) {
    army::TArmyRecord rec{};
    army::StrToField(rec, af::Name, name);
    army::StrToField(rec, af::Description, "Line one\r\nLine two");
    army::StrToField(rec, af::Race, race);
    army::StrToField(rec, af::CombatTerrain, "desertdk");
    army::PutNumber(rec, af::Strength, strength);
    army::PutNumber(rec, af::Move, 16);
    army::PutNumber(rec, af::Cost, 120);
    army::PutNumber(rec, af::SpecialCode, 0x1A);
    army::PutNumber(rec, af::MoveSound, 2);
    army::PutNumber(rec, af::Sounds, 3);
    for (std::uint8_t& b : army::FieldBytes(rec, af::Opaque2))
        b = static_cast<std::uint8_t>(opaque++);
    army::FieldBytes(rec, af::Opaque1)[0] = 0xA5;
    const auto bytes = army::RecordBytes(rec);
    return std::string(bytes.begin(), bytes.end());
}

void WriteWhole(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("open " + path + ": " + std::strerror(errno));
    std::size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("write " + path + ": " + std::strerror(errno));
        put += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string ReadWhole(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void RemoveWorkspace() {
    if (!workspace) return;
    std::error_code ec;
    std::filesystem::remove_all(workspace->dir, ec);
}

void CheckParseRoundTrip(std::string_view text) {
    std::vector<csv::Row> rows;
    try {
        rows = csv::Parse(text);
    } catch (const csv::ParseError&) {
        return;
    }
    std::string written;
    for (const csv::Row& row : rows)
        written += csv::Record(row.cells);
    std::vector<csv::Row> again;
    try {
        again = csv::Parse(written);
    } catch (const csv::ParseError& e) {
        Fail(std::string("a written CSV does not parse: ") + e.what());
    }
    if (again.size() != rows.size()) Fail("a written CSV reads back with another number of rows");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (again[i].cells != rows[i].cells) Fail("a written CSV reads back with other cells");
    }
}

// Whether every cell stays inside the workspace when taken as a path (no '/' at all).
bool NamesOnlyLocalFiles(std::string_view text) {
    try {
        for (const csv::Row& row : csv::Parse(text)) {
            for (const std::string& cell : row.cells) {
                if (cell.find('/') != std::string::npos) return false;
            }
        }
    } catch (const csv::ParseError&) {
        // Import refuses it before naming any file.
    }
    return true;
}

void CheckUnchanged(const std::string& what) {
    for (const auto& [path, bytes] : workspace->files) {
        if (ReadWhole(path) != bytes) Fail(what + " changed " + path);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static NullBuffer nothing;
    std::cerr.rdbuf(&nothing);
    std::cout.rdbuf(&nothing);

    const char* base = std::getenv("QUORVEL_FUZZ_TMP");
    std::string pattern = std::string(base && *base ? base : "/dev/shm") + "/csv-import-XXXXXX";
    if (!::mkdtemp(pattern.data())) Fail("mkdtemp " + pattern + ": " + std::strerror(errno));
    workspace = new Workspace{pattern, pattern + "/roster.csv", {}};
    workspace->files = {
        {pattern + "/a.arm", RecordOf("Knight", "human", 5, 1)},
        {pattern + "/b.arm", RecordOf("Wolf Rider", "orc", 3, 100)},
    };
    std::atexit(RemoveWorkspace);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckParseRoundTrip(text);
    if (!NamesOnlyLocalFiles(text)) return 0;

    for (const auto& [path, bytes] : workspace->files)
        WriteWhole(path, bytes);
    WriteWhole(workspace->roster, text);

    const int dry = cli::Import(workspace->roster, true);
    if (dry != 0 && dry != 1) Fail("a dry run returned " + std::to_string(dry));
    CheckUnchanged("a dry run");
    const int status = cli::Import(workspace->roster, false);
    if (status != 0 && status != 1) Fail("Import returned " + std::to_string(status));
    if (status == 1) CheckUnchanged("a refused import");
    return 0;
}
