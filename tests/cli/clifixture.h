// What every test of quorvel-arm shares: the real program run as a user runs it, on real files
// in a temporary folder of the test's own, and the records those files hold.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "record.h"
#include "tablerows.h"

namespace clitest {

namespace fs = std::filesystem;
namespace af = army::ArmyFields;

// ---- Running programs ----------------------------------------------------------------------

struct Result {
    int status = -1;  // the exit status; -1 when the program could not start or was killed
    std::string out;
    std::string err;
};

// Runs a program with the arguments and waits for it; standard output and error go to files in
// `scratch`, so that neither pipe can fill up and block the program. Standard input is the
// file `in`, or /dev/null.
Result RunProgram(std::vector<std::string> argv, const fs::path& scratch,
                  const std::string& in = "");
// Runs quorvel-arm with the arguments, as RunProgram does.
Result RunArm(const std::vector<std::string>& args, const fs::path& scratch,
              const std::string& in = "");
// Starts a program without waiting for it; its output is discarded. -1 when it cannot start.
pid_t Start(std::vector<std::string> argv);

// While it lives, programs this test starts do not check for leaks at their exit: a program
// traced by strace cannot be, and AddressSanitizer's leak check then fails the run.
class NoLeakCheckUnderTrace {
  public:
    NoLeakCheckUnderTrace();
    ~NoLeakCheckUnderTrace();
    NoLeakCheckUnderTrace(const NoLeakCheckUnderTrace&) = delete;
    NoLeakCheckUnderTrace& operator=(const NoLeakCheckUnderTrace&) = delete;

  private:
    std::optional<std::string> before_;
};
// Waits for a started program: its exit status, or -1 when it was killed.
int ExitStatus(pid_t pid);

// ---- Files and records ---------------------------------------------------------------------

std::string Bytes(const army::TArmyRecord& rec);
void WriteFile(const fs::path& path, const std::string& bytes);
std::string ReadFile(const fs::path& path);

// A record the editor could have written: the name and strength given, every list at "none".
army::TArmyRecord Unit(const std::string& name, int strength);
// A record the editor could never have written: values outside every list and above their
// limits, stray bytes after text terminators, code page characters and lone CR and LF.
army::TArmyRecord Odd();
// A roster that sets Strength in every one of the files.
std::string StrengthRoster(const std::vector<std::string>& cells, int strength);

// ---- The fixture ---------------------------------------------------------------------------

// Each test gets a fresh folder under /tmp, removed after it.
class CliTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Runs quorvel-arm; `in` names the file for standard input.
    Result Arm(const std::vector<std::string>& args, const std::string& in = "");
    // The path of `name` in the test's folder.
    std::string P(const std::string& name) const;

    fs::path dir_;
};

// A table test: one row of a table of cases per test, so that each fails and reruns on its own.
// Each row names itself (letters, digits and '_'), which GoogleTest puts at the end of the test's
// name.
template <typename Row>
class CliTableTest : public CliTest, public ::testing::WithParamInterface<Row> {};

// Rows of tables named and printed by their `name`; a file that keeps its rows in an unnamed
// namespace says `using clitest::PrintTo;` there.
using tablerows::PrintTo;
using tablerows::RowName;

}  // namespace clitest
