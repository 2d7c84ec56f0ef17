/*
 * Test helpers that run the program under test as a child process and build the record and CSV
 * inputs the tests feed it. RunProgram and RunArm redirect the child's stdin to a given file and
 * its stdout and stderr to files in a scratch directory, wait for it, then read both files back
 * into a Result. Start and ExitStatus split launching and reaping, so a test can act while the
 * child runs. CliTest gives each test a fresh temporary directory with a scratch subdirectory.
 * NoLeakCheckUnderTrace changes ASAN_OPTIONS for its lifetime, and children spawned meanwhile
 * inherit it through environ.
 */
#include "clifixture.h"
#include "record.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace clitest {

namespace {

// Reads until read returns 0 at end of file or a negative value on error, so an error ends the
// text early rather than throwing.
std::string Slurp(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    return text;
}

}  // namespace

// The strings in argv back the char pointers in cargv, so argv must outlive the spawn call, which
// is why it is taken by value.
Result RunProgram(std::vector<std::string> argv, const fs::path& scratch, const std::string& in) {
    std::vector<char*> cargv;
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const std::string outPath = (scratch / "stdout").string();
    const std::string errPath = (scratch / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // An empty in gives the child /dev/null as stdin, so it sees immediate end of input.
    posix_spawn_file_actions_addopen(&actions, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY,
                                     0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    Result r;
    // posix_spawnp searches PATH when cargv[0] has no slash, unlike Start.
    const int spawned = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // On spawn failure the default-constructed Result is returned with nothing waited on or read.
    if (spawned != 0) return r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal reports -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const int out = ::open(outPath.c_str(), O_RDONLY);
    const int err = ::open(errPath.c_str(), O_RDONLY);
    r.out = Slurp(out);
    r.err = Slurp(err);
    ::close(out);
    ::close(err);
    return r;
}

Result RunArm(const std::vector<std::string>& args, const fs::path& scratch,
              const std::string& in) {
    // The program path from QUORVEL_ARM becomes argv[0], ahead of the test's arguments.
    std::vector<std::string> argv{QUORVEL_ARM};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, scratch, in);
}

// Only stdout and stderr go to /dev/null; stdin is inherited. The caller must pass the pid to
// ExitStatus to reap the child.
pid_t Start(std::vector<std::string> argv) {
    std::vector<char*> cargv;
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Blocks until the child ends; -1 means it did not exit normally.
int ExitStatus(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Bytes(const army::TArmyRecord& rec) {
    const auto b = army::RecordBytes(rec);
    return std::string(b.begin(), b.end());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds a record with a name, strength and fixed filler, setting the text fields to "none".
army::TArmyRecord Unit(const std::string& name, int strength) {
    army::TArmyRecord rec{};
    army::StrToField(rec, af::Name, name);
    army::StrToField(rec, af::Description, "A unit");
    for (const army::ArmyField& f : {af::Race, af::SecondRace, af::MoveBonus1, af::MoveBonus2,
                                     af::MoveBonus3, af::MoveBonus4, af::CombatTerrain}) {
        army::StrToField(rec, f, "none");
    }
    army::PutNumber(rec, af::Strength, strength);
    army::PutNumber(rec, af::MoveSound, 1);
    army::PutNumber(rec, af::Sounds, 1);
    army::PutNumber(rec, af::SoundMarker, 5);
    army::StrToField(rec, af::FileStem, "stem");
    return rec;
}

// Every byte is first set from its position, so bytes the field helpers leave untouched hold
// varied values instead of zeros.
army::TArmyRecord Odd() {
    army::TArmyRecord rec{};
    for (std::size_t i = 0; i < army::kArmyRecordSize; ++i) {
        army::RecordBytes(rec)[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    army::StrToField(rec, af::Name, "Caf\xE9 \x80\x81");
    army::StrToField(rec, af::Description, "a,\"b\"\r\nc\rd\ne\xA0");
    army::FieldBytes(rec, af::Description)[40] = 'x';  // after the terminator
    army::StrToField(rec, af::Race, "goblin");
    army::StrToField(rec, af::SecondRace, "");
    army::StrToField(rec, af::CombatTerrain, "MNTNS");
    // Writes a byte inside CombatTerrain after the shorter string stored in it.
    army::FieldBytes(rec, af::CombatTerrain)[7] = 'q';
    army::PutNumber(rec, af::Strength, 12);
    army::PutNumber(rec, af::Cost, 20000);
    army::PutNumber(rec, af::SpecialCode, 7);
    army::PutNumber(rec, af::Facing, 9);
    army::PutNumber(rec, af::MoveSound, 0);
    return rec;
}

// Cells are inserted unquoted; {"a.arm"} with 5 gives "File,Strength\r\na.arm,5\r\n".
std::string StrengthRoster(const std::vector<std::string>& cells, int strength) {
    std::string csv = "File,Strength\r\n";
    for (const std::string& cell : cells)
        csv += cell + "," + std::to_string(strength) + "\r\n";
    return csv;
}

void CliTest::SetUp() {
    char pattern[] = "/tmp/quorvel-arm-test-XXXXXX";
    // mkdtemp fills in the XXXXXX in place; on failure the assertion ends SetUp and the test is
    // not run.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "scratch");
}

void CliTest::TearDown() {
    fs::remove_all(dir_);
}

// Captured stdout and stderr go under scratch, so they do not clash with files named through P.
Result CliTest::Arm(const std::vector<std::string>& args, const std::string& in) {
    return RunArm(args, dir_ / "scratch", in);
}

std::string CliTest::P(const std::string& name) const {
    return (dir_ / name).string();
}

NoLeakCheckUnderTrace::NoLeakCheckUnderTrace() {
    // Keeps any existing value so that "halt_on_error=1" becomes "halt_on_error=1:detect_leaks=0".
    if (const char* options = std::getenv("ASAN_OPTIONS")) before_ = options;
    const std::string options = (before_ ? *before_ + ":" : std::string()) + "detect_leaks=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
}

NoLeakCheckUnderTrace::~NoLeakCheckUnderTrace() {
    // Restores the saved value, or removes the variable if it was unset before.
    if (before_) {
        ::setenv("ASAN_OPTIONS", before_->c_str(), 1);
    } else {
        ::unsetenv("ASAN_OPTIONS");
    }
}

}  // namespace clitest
