// What the file tests share: records of a known pattern, real files and folders, operations
// run in a child process (as root or as nobody), and a fixture with a fresh folder under /tmp
// and tmpfs mounts of its own.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "armyfile.h"
#include "errors.h"
#include "outcome.h"
#include "record.h"

namespace army::filetest {

// ---- Bytes and records ---------------------------------------------------------------------

// `size` bytes of a pattern in which two seeds differ at every position.
inline std::string PatternBytes(unsigned seed, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed) & 0xff);
    return bytes;
}

inline TArmyRecord PatternRecord(unsigned seed) {
    const std::string bytes = PatternBytes(seed, kArmyRecordSize);
    TArmyRecord rec;
    std::copy(bytes.begin(), bytes.end(), RecordBytes(rec).begin());
    return rec;
}

inline std::string BytesOf(const TArmyRecord& rec) {
    const auto bytes = RecordBytes(rec);
    return std::string(bytes.begin(), bytes.end());
}

// What the file holds before a save, and what the save writes.
inline constexpr unsigned kOldSeed = 1;
inline constexpr unsigned kNewSeed = 2;

// ---- Outcomes ------------------------------------------------------------------------------

inline std::string ReadOutcome(const std::string& path, TArmyRecord& rec) {
    return Outcome([&] { ReadArmyFile(path, rec); });
}

inline std::string WriteOutcome(const std::string& path, const TArmyRecord& rec) {
    return Outcome([&] { WriteArmyFile(path, rec); });
}

// ---- Files ---------------------------------------------------------------------------------

// Set-up steps throw on failure, which fails the test with the reason.
inline void Check(bool ok, const std::string& what) {
    if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

inline void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        Check(out.good(), "write " + path);
    }
    Check(::chmod(path.c_str(), mode) == 0, "chmod " + path);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Check(in.good(), "open " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string MakeDir(const std::string& path, mode_t mode = 0755) {
    Check(::mkdir(path.c_str(), 0700) == 0, "mkdir " + path);
    Check(::chmod(path.c_str(), mode) == 0, "chmod " + path);
    return path;
}

inline void MakeLink(const std::string& target, const std::string& link) {
    Check(::symlink(target.c_str(), link.c_str()) == 0, "symlink " + link);
}

inline struct stat StatOf(const std::string& path) {
    struct stat st {};
    Check(::stat(path.c_str(), &st) == 0, "stat " + path);
    return st;
}

inline struct stat LstatOf(const std::string& path) {
    struct stat st {};
    Check(::lstat(path.c_str(), &st) == 0, "lstat " + path);
    return st;
}

inline std::string LinkText(const std::string& link) {
    char buf[4096];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    Check(n >= 0, "readlink " + link);
    return std::string(buf, static_cast<std::size_t>(n));
}

// The names in a directory, sorted; a temporary file left behind shows up here.
inline std::vector<std::string> EntriesOf(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ---- The unprivileged user -----------------------------------------------------------------

inline uid_t NobodyUid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

inline gid_t NobodyGid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_gid : 65534;
}

inline gid_t NogroupGid() {
    const group* gr = ::getgrnam("nogroup");
    return gr ? gr->gr_gid : NobodyGid();
}

// ---- Running an operation in a child process -----------------------------------------------

enum class As { Root, Nobody };

struct ChildResult {
    std::string outcome;  // as Outcome() gives it, or why the child gave none
    std::string payload;  // the record's bytes after a read
};

inline void WriteAll(int fd, const std::string& text) {
    std::size_t put = 0;
    while (put < text.size()) {
        const ssize_t n = ::write(fd, text.data() + put, text.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        put += static_cast<std::size_t>(n);
    }
}

// Runs `op` in a forked child, as root or as nobody:nogroup without supplementary groups, and
// returns what it returned. The child reports through a pipe; one that has not finished within
// `timeout` is killed, so an operation that blocks fails the test instead of hanging it.
inline ChildResult RunInChild(As as, const std::function<ChildResult()>& op,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const uid_t uid = NobodyUid();
    const gid_t gid = NobodyGid();
    int fds[2];
    if (::pipe(fds) != 0) return {std::string("pipe: ") + std::strerror(errno), ""};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {std::string("fork: ") + std::strerror(errno), ""};
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string message;
        if (as == As::Nobody && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                                 ::setresuid(uid, uid, uid) != 0)) {
            message = std::string("dropping privileges: ") + std::strerror(errno) + "\n";
        } else {
            ChildResult result;
            try {
                result = op();
            } catch (const std::exception& e) {
                result.outcome = std::string("unexpected exception: ") + e.what();
            }
            message = result.outcome + "\n" + result.payload;
        }
        WriteAll(fds[1], message);
        ::_exit(0);
    }
    ::close(fds[1]);

    std::string text;
    bool timed_out = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd pfd{fds[0], POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            timed_out = true;
            break;
        }
        char buf[1024];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (timed_out) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);

    if (timed_out) return {"timed out: the operation blocked", ""};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {"child ended abnormally, status " + std::to_string(status), ""};
    }
    const std::size_t newline = text.find('\n');
    if (newline == std::string::npos) return {"child reported nothing", ""};
    return {text.substr(0, newline), text.substr(newline + 1)};
}

// Sets the umask for one scope.
class UmaskScope {
  public:
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;
    ~UmaskScope() { ::umask(old_); }

  private:
    mode_t old_;
};

// ---- Fixture -------------------------------------------------------------------------------

// Every test gets a fresh directory under /tmp, open to the unprivileged user for lookups; the
// file systems mounted in it are unmounted and the whole tree is removed afterwards.
class ArmyFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/armyfile-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr) << std::strerror(errno);
        dir_ = pattern;
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0) << std::strerror(errno);
    }

    void TearDown() override {
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
            EXPECT_EQ(::umount2(it->c_str(), MNT_DETACH), 0)
                << "umount " << *it << ": " << std::strerror(errno);
        }
        if (dir_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        EXPECT_FALSE(ec) << "removing " << dir_ << ": " << ec.message();
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Mounts a tmpfs on `path` (created here); returns 0 or the errno of mount(2).
    int MountTmpfs(const std::string& path, const char* options) {
        MakeDir(path);
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, options) != 0) return errno;
        mounts_.push_back(path);
        Check(::chmod(path.c_str(), 0755) == 0, "chmod " + path);
        return 0;
    }

    std::string dir_;
    std::vector<std::string> mounts_;
};

#define MOUNT_OR_SKIP(call, what)                                                             \
    do {                                                                                      \
        const int mount_err = (call);                                                         \
        if (mount_err == EPERM) {                                                             \
            GTEST_SKIP() << "mount(2) is not permitted here (EPERM), so " << what             \
                         << " cannot be set up";                                              \
        }                                                                                     \
        ASSERT_EQ(mount_err, 0) << what << ": mount(2) failed: " << std::strerror(mount_err); \
    } while (0)

}  // namespace army::filetest
