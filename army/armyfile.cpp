#include "armyfile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "errors.h"

namespace army {

namespace {

// Symbolic links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;

// A file descriptor closed on every path; Close() reports the close's own failure.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    void Close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw IOErrorOfErrno(errno);
    }

  private:
    int fd_;
};

constexpr char kTempPrefix[] = ".quorvel-save-";

// A fresh "XXXXXX" for a temporary name, from the letters and digits mkostemp uses.
std::string RandomSuffix() {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Names only need to differ (a taken one is skipped), not to be unpredictable: linkat never
    // follows or replaces what is already there.
    thread_local std::mt19937_64 engine{
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                                   (static_cast<std::int64_t>(::getpid()) << 32))};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string suffix(6, 'X');
    for (char& c : suffix)
        c = kChars[pick(engine)];
    return suffix;
}

// A new temporary file in `dir` that is removed unless Commit() was called. Where the file
// system allows it, the file is made without a name (O_TMPFILE) and only Link(), right before
// the rename, gives it one, so a process killed while writing it leaves nothing behind; else it
// is made under its name at once (mkostemp). Either name is ".quorvel-save-XXXXXX". On failure
// ok() is false and errno tells why.
class TempFile {
  public:
    explicit TempFile(const std::string& dir) : dir_(dir) {
        fd_ = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            // Naming it later goes through /proc; without /proc it is made with a name.
            struct stat st {};
            if (::stat(ProcPath().c_str(), &st) == 0) return;
            ::close(fd_);
        } else if (errno != EOPNOTSUPP && errno != EISDIR) {
            return;  // a failure mkostemp would meet too; EISDIR: a kernel without O_TMPFILE
        }
        path_ = dir + "/" + kTempPrefix + "XXXXXX";
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0) path_.clear();
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Gives a file made without a name a fresh temporary name; a named one keeps its own.
    void Link() {
        if (!path_.empty()) return;
        constexpr int kAttempts = 100;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::string name = dir_ + "/" + kTempPrefix + RandomSuffix();
            if (::linkat(AT_FDCWD, ProcPath().c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                path_ = std::move(name);
                return;
            }
            if (errno != EEXIST) throw IOErrorOfErrno(errno);
        }
        throw IOErrorOfErrno(EEXIST);
    }
    // The name, once there is one.
    const std::string& path() const { return path_; }
    void Close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw IOErrorOfErrno(errno);
    }
    void Commit() { path_.clear(); }

  private:
    std::string ProcPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

    std::string dir_;
    std::string path_;
    int fd_ = -1;
};

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A missing file inside an existing directory is "File not found"; a path whose directory part
// is missing or no directory is "Invalid filename".
[[noreturn]] void RaiseForPath(int err, const std::string& path) {
    if (err == ENOENT && (path.empty() || !IsDirectory(ParentOf(path)))) {
        throw IOErrorOfCode(kInvalidFilename);
    }
    throw IOErrorOfErrno(err);
}

// Reads until `size` bytes arrived or the file ended; returns how many arrived.
std::size_t ReadFully(int fd, std::uint8_t* buf, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buf + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw IOErrorOfErrno(errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// Writes all bytes at `offset`; a write that stops short means the disk is full.
void WriteFully(int fd, const std::uint8_t* buf, std::size_t size, off_t offset) {
    std::size_t put = 0;
    while (put < size) {
        const ssize_t n = ::pwrite(fd, buf + put, size - put, offset + static_cast<off_t>(put));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw IOErrorOfErrno(errno);
        if (n == 0) throw IOErrorOfCode(kDiskFull);
        put += static_cast<std::size_t>(n);
    }
}

void Sync(int fd) {
    if (::fsync(fd) != 0) throw IOErrorOfErrno(errno);
}

// The file a path finally names: symbolic links are followed until a path that is no link,
// which may not exist yet (a link to a file still to be created).
std::string ResolveLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n < 0 && (errno == EINVAL || errno == ENOENT)) return path;
        if (n < 0) RaiseForPath(errno, path);
        if (static_cast<std::size_t>(n) == sizeof buf) throw IOErrorOfErrno(ENAMETOOLONG);
        std::string link(buf, static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : ParentOf(path) + "/" + link;
    }
    throw IOErrorOfErrno(ELOOP);
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Gives the new file the old one's owner and group where the process may set them (a failure
// leaves the process's own), then its permission bits (after the owner, which may clear them).
void CopyOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (::fchmod(fd, old.st_mode & 07777) != 0) throw IOErrorOfErrno(errno);
}

// Where no new file may be made beside the target, the target itself is rewritten.
void WriteInPlace(int fd, std::span<const std::uint8_t> bytes) {
    WriteFully(fd, bytes.data(), bytes.size(), 0);
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) throw IOErrorOfErrno(errno);
    Sync(fd);
}

void SyncDirectory(const std::string& dir) {
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.ok()) (void)::fsync(fd.get());
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void ReadArmyFile(const std::string& path, TArmyRecord& rec) {
    // Refuse anything but a regular file before opening it, and again on what was opened.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) RaiseForPath(errno, path);
    if (!S_ISREG(st.st_mode)) throw IOErrorOfCode(kAccessDenied);

    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.ok()) RaiseForPath(errno, path);
    if (::fstat(fd.get(), &st) != 0) throw IOErrorOfErrno(errno);
    if (!S_ISREG(st.st_mode)) throw IOErrorOfCode(kAccessDenied);

    std::uint8_t buf[kArmyRecordSize];
    if (ReadFully(fd.get(), buf, sizeof buf) < sizeof buf) throw IOErrorOfCode(kReadBeyondEnd);
    fd.Close();
    std::memcpy(RecordBytes(rec).data(), buf, sizeof buf);
}

void WriteArmyFile(const std::string& path, const TArmyRecord& rec) {
    WriteFileSafely(path, RecordBytes(rec));
}

void WriteFileSafely(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string target = ResolveLinks(path);

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) RaiseForPath(errno, target);
    if (exists && !S_ISREG(old.st_mode)) throw IOErrorOfCode(kAccessDenied);

    // An existing file must be writable itself, or it is refused untouched. Opening it for
    // writing (without truncating) asks exactly that.
    Fd existing(exists ? ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1);
    if (exists && !existing.ok()) RaiseForPath(errno, target);

    const std::string dir = ParentOf(target);
    TempFile tmp(dir);
    if (!tmp.ok()) {
        const int err = errno;
        if (exists && (err == EACCES || err == EPERM)) {
            WriteInPlace(existing.get(), bytes);
            existing.Close();
            return;
        }
        RaiseForPath(err, target);
    }

    WriteFully(tmp.fd(), bytes.data(), bytes.size(), 0);
    if (exists) {
        CopyOwnerAndMode(tmp.fd(), old);
    } else if (::fchmod(tmp.fd(), NewFileMode()) != 0) {
        throw IOErrorOfErrno(errno);
    }
    Sync(tmp.fd());
    tmp.Link();
    tmp.Close();
    if (::rename(tmp.path().c_str(), target.c_str()) != 0) throw IOErrorOfErrno(errno);
    tmp.Commit();
    SyncDirectory(dir);
}

}  // namespace army
