// The platform layer's calls that the roster makes of it, on both systems (on Windows under Wine
// in the cross build): a file's times, the loop of symbolic links, the watch on a folder and the
// handle of a process. Real files in a fresh folder, and real processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "errors.h"
#include "platform.h"
#include "utf8files.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace army::platform {

// How a change prints where a test fails.
void PrintTo(const FolderChange& change, std::ostream* out) {
    static const char* const kKinds[] = {"Added", "Removed", "Written", "Lost"};
    *out << kKinds[static_cast<int>(change.kind)] << " '" << change.name << "'";
}

namespace {

namespace fs = std::filesystem;
using Kind = FolderChangeKind;

using utf8files::PathOf;
using utf8files::TextOf;
using utf8files::WriteFile;

// Writes over the file's first bytes, keeping its size and its entry: as a hex editor writes.
void WriteInPlace(const std::string& path, const std::string& bytes) {
    std::fstream out(PathOf(path), std::ios::binary | std::ios::in | std::ios::out);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write in place " + path);
}

FileStatus StatusOrFail(const std::string& path) {
    const std::optional<FileStatus> status = StatusOf(path);
    if (!status) throw std::runtime_error("no status of " + path);
    return *status;
}

// Long enough for a machine that runs many tests at once; a test that passes waits far less.
constexpr int kPatienceMs = 60'000;

class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        const fs::path dir =
            fs::temp_directory_path() / ("platform-" + std::to_string(ProcessId()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        dir_ = TextOf(dir);
    }

    void TearDown() override {
        std::error_code ec;
        fs::remove_all(PathOf(dir_), ec);
        EXPECT_FALSE(ec) << "removing " << dir_ << ": " << ec.message();
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

// ---- Times ---------------------------------------------------------------------------------

// A modification time set by hand is read back to the nanosecond from the path, the link's own
// status and the open file; the change time is the system's own, a separate one (when the time
// was set: now, years later). A write makes the modification time new again, and the change
// time with it.
TEST_F(PlatformTest, StatusGivesWhenTheFileWasWrittenAndChanged) {
    const std::string path = Path("unit.arm");
    WriteFile(path, "old bytes");
    // 2001-02-03 04:05:06 UTC, in whole seconds, which every file system keeps.
    constexpr std::int64_t kSet = 981'173'106;
    const auto set = std::chrono::sys_seconds(std::chrono::seconds(kSet));
    fs::last_write_time(PathOf(path), std::chrono::file_clock::from_sys(set));

    const FileStatus before = StatusOrFail(path);
    EXPECT_EQ(before.modifiedNs, kSet * 1'000'000'000);
    EXPECT_GT(before.changedNs, before.modifiedNs);
    const std::optional<FileStatus> own = LinkStatusOf(path);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->modifiedNs, before.modifiedNs);
    EXPECT_EQ(own->changedNs, before.changedNs);
    EXPECT_EQ(OpenForReading(path).Status().modifiedNs, before.modifiedNs);

    std::optional<File> file = OpenForWriting(path);
    ASSERT_TRUE(file);
    const std::string bytes = "new";
    file->WriteAt(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0);
    file->Close();
    const FileStatus after = StatusOrFail(path);
    EXPECT_GT(after.modifiedNs, before.modifiedNs);
    EXPECT_GE(after.changedNs, before.changedNs);
    EXPECT_GE(after.changedNs, after.modifiedNs);
    EXPECT_EQ(after.id, before.id);
}

// ---- Links ---------------------------------------------------------------------------------

// Makes `link` a symbolic link to `target` (a name in its folder); why it could not, or "".
// std::filesystem makes none on Windows: there the Win32 call does, which Windows 10 answers
// without privilege in developer mode only.
std::string MakeLink(const std::string& target, const std::string& link) {
#ifdef _WIN32
    // Wine 8 makes the link, and then opens it neither as a link nor through it (a missing file
    // either way): only Windows shows what its links do.
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        return "Wine opens no symbolic link it makes";
    const std::wstring from = PathOf(link).wstring(), to = PathOf(target).wstring();
    if (::CreateSymbolicLinkW(from.c_str(), to.c_str(),
                              SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return "";
    return "CreateSymbolicLinkW error " + std::to_string(::GetLastError());
#else
    std::error_code ec;
    fs::create_symlink(PathOf(target), PathOf(link), ec);
    return ec ? ec.message() : "";
#endif
}

// A loop of symbolic links names no file, and its failure says so; a link to a missing file is
// a missing file, no loop. Windows gives symbolic links only to a process it lets make them.
TEST_F(PlatformTest, LoopOfLinksIsToldFromALinkToNothing) {
    if (const std::string why = MakeLink("b", Path("a")); !why.empty())
        GTEST_SKIP() << "symbolic links cannot be tried here: " << why;
    ASSERT_EQ(MakeLink("a", Path("b")), "");
    ASSERT_EQ(MakeLink("missing", Path("dangling")), "");
    struct Case {
        std::string name;
        bool loop;
    };
    for (const Case& c : {Case{"a", true}, Case{"dangling", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(StatusOf(Path(c.name)));
        const std::optional<FileStatus> own = LinkStatusOf(Path(c.name));
        ASSERT_TRUE(own);
        EXPECT_EQ(own->kind, FileKind::Link);
        try {
            (void)StatusOrRaise(Path(c.name));
            ADD_FAILURE() << "a status of " << c.name;
        } catch (const InOutError& e) {
            EXPECT_EQ(IsLinkLoop(e), c.loop) << e.what();
            if (!c.loop) {
                EXPECT_EQ(e.code(), kFileNotFound) << e.what();
            }
        }
    }
}

// ---- Folder watch --------------------------------------------------------------------------

// Whether the watch's waitable is ready within `ms` milliseconds.
bool WaitReady(const FolderWatch& watch, int ms) {
#ifdef _WIN32
    const auto event = reinterpret_cast<HANDLE>(watch.Waitable());
    return ::WaitForSingleObject(event, static_cast<DWORD>(ms)) == WAIT_OBJECT_0;
#else
    pollfd wait{static_cast<int>(watch.Waitable()), POLLIN, 0};
    return ::poll(&wait, 1, ms) == 1;
#endif
}

// Waits until the watch has reported each of `expected`, in their order, among whatever else it
// reports meanwhile; returns all it reported. A waitable that is ready always has changes to
// give, so that an event loop woken by it is never woken for nothing, again and again.
std::vector<FolderChange> WaitForChanges(FolderWatch& watch,
                                         const std::vector<FolderChange>& expected) {
    std::vector<FolderChange> seen;
    std::size_t found = 0;
    while (found < expected.size()) {
        if (!WaitReady(watch, kPatienceMs)) {
            ADD_FAILURE() << "no more changes came; missing: "
                          << ::testing::PrintToString(expected[found]);
            break;
        }
        const std::vector<FolderChange> changes = watch.Changes();
        EXPECT_FALSE(changes.empty()) << "ready, with no change to give";
        for (const FolderChange& change : changes) {
            seen.push_back(change);
            if (found < expected.size() && change == expected[found]) ++found;
        }
    }
    return seen;
}

// What another program does in the folder, one step after the other on one watch, and what the
// watch reports of it. Each step's changes name files no other step reports, so that a change
// that comes late is never taken for the next step's.
TEST_F(PlatformTest, WatchReportsFilesAddedWrittenInPlaceRenamedAndRemoved) {
    // Before the watch: a file of which only the write is seen, and a folder files move from
    // and to.
    WriteFile(Path("kept.arm"), "kept bytes");
    const std::string elsewhere = Path("elsewhere");
    fs::create_directory(PathOf(elsewhere));
    std::optional<FolderWatch> watch = FolderWatch::Open(dir_);
    ASSERT_TRUE(watch);
    EXPECT_FALSE(WaitReady(*watch, 0));

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<FolderChange> expected;
    };
    const std::vector<Step> steps = {
        {"created and written",
         [&] { WriteFile(Path("new.arm"), "new bytes"); },
         {{Kind::Added, "new.arm"}, {Kind::Written, "new.arm"}}},
        {"written in place",
         [&] { WriteInPlace(Path("kept.arm"), "KEPT"); },
         {{Kind::Written, "kept.arm"}}},
        {"renamed",
         [&] { fs::rename(PathOf(Path("kept.arm")), PathOf(Path("renamed.arm"))); },
         {{Kind::Removed, "kept.arm"}, {Kind::Added, "renamed.arm"}}},
        {"moved in from another folder",
         [&] {
             WriteFile(elsewhere + "/in.arm", "in bytes");
             fs::rename(PathOf(elsewhere + "/in.arm"), PathOf(Path("in.arm")));
         },
         {{Kind::Added, "in.arm"}}},
        {"moved out to another folder",
         [&] { fs::rename(PathOf(Path("in.arm")), PathOf(elsewhere + "/in.arm")); },
         {{Kind::Removed, "in.arm"}}},
        {"a folder made",
         [&] { fs::create_directory(PathOf(Path("sub.arm"))); },
         {{Kind::Added, "sub.arm"}}},
        {"a folder removed",
         [&] { fs::remove(PathOf(Path("sub.arm"))); },
         {{Kind::Removed, "sub.arm"}}},
        {"removed", [&] { fs::remove(PathOf(Path("new.arm"))); }, {{Kind::Removed, "new.arm"}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const std::vector<FolderChange> seen = WaitForChanges(*watch, step.expected);
        for (const FolderChange& change : seen)
            EXPECT_NE(change.kind, Kind::Lost) << "nothing was lost of so few changes";
    }
}

// More changes at once than the system keeps for the watch: the watch says it lost count, and
// goes on watching. Linux keeps max_queued_events of them; Windows as many as its 64 KiB buffer
// holds between two reads (some 700 of these names).
TEST_F(PlatformTest, WatchSaysWhenItLostCountAndGoesOn) {
#ifdef _WIN32
    const int count = 1500;
#else
    int count = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> count;
    ASSERT_GT(count, 0);
    count += 100;
#endif
    std::optional<FolderWatch> watch = FolderWatch::Open(dir_);
    ASSERT_TRUE(watch);
    for (int i = 0; i < count; ++i)
        WriteFile(Path("a unit with a long name, number " + std::to_string(i) + ".arm"), "");
    (void)WaitForChanges(*watch, {{Kind::Lost, {}}});
    WriteFile(Path("after.arm"), "after");
    (void)WaitForChanges(*watch, {{Kind::Added, "after.arm"}});
}

// What names no folder that can be watched gives no watch.
TEST_F(PlatformTest, WatchIsRefusedWhereThereIsNoFolder) {
    WriteFile(Path("file.arm"), "bytes");
    for (const char* name : {"missing", "file.arm"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(FolderWatch::Open(Path(name)));
    }
}

// ---- Processes -----------------------------------------------------------------------------

// A child process of this test that does nothing until it is ended: on Linux a fork that waits
// for a signal, on Windows this program started suspended.
class Child {
  public:
    Child() {
#ifdef _WIN32
        wchar_t self[MAX_PATH];
        const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        if (n == 0 || n == MAX_PATH) throw std::runtime_error("no path of this program");
        std::wstring command = L"\"" + std::wstring(self, n) + L"\" --gtest_list_tests";
        STARTUPINFOW start{};
        start.cb = sizeof start;
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                              nullptr, nullptr, &start, &info_))
            throw std::runtime_error("cannot start " + std::to_string(::GetLastError()));
        ::CloseHandle(info_.hThread);
#else
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("cannot fork");
        if (pid_ == 0) {
            for (;;)
                ::pause();
        }
#endif
    }
    ~Child() {
        End();
        Collect();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    long Id() const {
#ifdef _WIN32
        return static_cast<long>(info_.dwProcessId);
#else
        return static_cast<long>(pid_);
#endif
    }

    // Ends the process, without waiting for it.
    void End() {
#ifdef _WIN32
        if (info_.hProcess) (void)::TerminateProcess(info_.hProcess, 1);
#else
        if (pid_ > 0) (void)::kill(pid_, SIGKILL);
#endif
    }

    // Waits for the ended process and lets go of it: on Linux its exit status collected, on
    // Windows the handle its start gave closed.
    void Collect() {
#ifdef _WIN32
        if (!info_.hProcess) return;
        (void)::WaitForSingleObject(info_.hProcess, INFINITE);
        ::CloseHandle(info_.hProcess);
        info_.hProcess = nullptr;
#else
        if (pid_ <= 0) return;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
#endif
    }

  private:
#ifdef _WIN32
    PROCESS_INFORMATION info_{};
#else
    pid_t pid_ = -1;
#endif
};

// Whether `running` becomes false within the patience, checked every few milliseconds.
bool EndsInTime(const ProcessHandle& process) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (process.Running()) {
        if (std::chrono::steady_clock::now() > until) return false;
#ifdef _WIN32
        ::Sleep(5);
#else
        ::usleep(5000);
#endif
    }
    return true;
}

// A handle of a running process says it runs until it ended, then that it ended: before its
// exit status is collected, and after, when its id may go to another process. This process
// itself runs; an id no process has gives no handle.
TEST(ProcessHandleTest, SaysWhetherTheProcessRunsAndOutlivesIt) {
    Child child;
    const long id = child.Id();
    std::optional<ProcessHandle> handle = ProcessHandle::Open(id);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->Id(), id);
    EXPECT_TRUE(handle->Running());
    child.End();
    EXPECT_TRUE(EndsInTime(*handle)) << "still running, ended long ago";
    child.Collect();
    EXPECT_FALSE(handle->Running());
    // A handle moved keeps naming the process.
    const ProcessHandle moved = std::move(*handle);
    EXPECT_FALSE(moved.Running());
    EXPECT_EQ(moved.Id(), id);

    const std::optional<ProcessHandle> self = ProcessHandle::Open(ProcessId());
    ASSERT_TRUE(self);
    EXPECT_TRUE(self->Running());
    EXPECT_FALSE(ProcessHandle::Open(1L << 30));  // beyond the ids either system gives
}

}  // namespace
}  // namespace army::platform
