/*
 * Wraps POSIX calls so that each failure is thrown as an error built from its errno or a fixed
 * code. Fd owns one descriptor, ReadFully and WriteFully retry partial and interrupted transfers
 * at an offset, and ResolveLinks follows symbolic links, applying RaiseForPath's rules for a
 * missing file or folder.
 */
#include "posixfile.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "errors.h"

namespace army::posix {

namespace {

// Symbolic links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

void Fd::Close() {
    // fd_ is cleared first, so the destructor never closes the number again, even when close fails
    // and this throws.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw IOErrorOfErrno(errno);
}

void CheckPathText(const std::string& path) {
    const bool control = std::any_of(path.begin(), path.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes 0x00 to 0x1f and 0x7f are refused; bytes 0x80 and above pass.
        return u < 0x20 || u == 0x7f;
    });
    if (control) {
        throw InOutError(kInvalidFilename, "Invalid filename: the name holds a control character");
    }
}

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // "a.arm" gives ".", "/a.arm" gives "/", and "dir/a.arm" gives "dir".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void RaiseForPath(int err, const std::string& path) {
    // An empty path, or one whose parent is no existing directory, turns ENOENT into the
    // invalid-filename code.
    if (err == ENOENT && (path.empty() || !IsDirectory(ParentOf(path)))) {
        throw IOErrorOfCode(kInvalidFilename);
    }
    throw IOErrorOfErrno(err);
}

std::size_t ReadFully(int fd, std::uint8_t* buf, std::size_t size, off_t offset) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, buf + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw IOErrorOfErrno(errno);
        // End of file stops the loop, and the short count returned lets the caller see it.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void WriteFully(int fd, const std::uint8_t* buf, std::size_t size, off_t offset) {
    std::size_t put = 0;
    while (put < size) {
        const ssize_t n = ::pwrite(fd, buf + put, size - put, offset + static_cast<off_t>(put));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw IOErrorOfErrno(errno);
        // A zero count would repeat forever, so it is reported as a full disk.
        if (n == 0) throw IOErrorOfCode(kDiskFull);
        put += static_cast<std::size_t>(n);
    }
}

void Sync(int fd) {
    if (::fsync(fd) != 0) throw IOErrorOfErrno(errno);
}

std::string ResolveLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        // EINVAL means the path is no link, and ENOENT that nothing exists there; either way the
        // path is final.
        if (n < 0 && (errno == EINVAL || errno == ENOENT)) return path;
        if (n < 0) RaiseForPath(errno, path);
        if (static_cast<std::size_t>(n) == sizeof buf) throw IOErrorOfErrno(ENAMETOOLONG);
        std::string link(buf, static_cast<std::size_t>(n));
        // A relative link is resolved from the link's folder: "d/l" holding "x" becomes "d/x".
        path = link.front() == '/' ? link : ParentOf(path) + "/" + link;
    }
    throw IOErrorOfErrno(ELOOP);
}

void SyncDirectory(const std::string& dir) {
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.ok()) (void)::fsync(fd.get());
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace army::posix
