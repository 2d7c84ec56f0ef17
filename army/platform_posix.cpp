// The platform layer on Linux: every system call of the army library, and the errno values
// each one's callers must tell apart, in this one file.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <poll.h>
#include <sched.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#ifdef QUORVEL_HAVE_URING
#include <liburing.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "errors.h"
#include "platform.h"
#include "platformhooks.h"

namespace army::platform {

struct Opener {
    static File Make(int fd) { return File(fd); }
};

namespace {

// Symbolic links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;

constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A missing file inside an existing directory is "File not found"; a path whose directory part
// is missing or no directory is "Invalid filename"; anything else as its errno maps.
[[noreturn]] void RaiseForPath(int err, const std::string& path) {
    if (err == ENOENT) {
        const auto folder = path.empty() ? std::nullopt : StatusOf(ParentOf(path));
        if (!folder || folder->kind != FileKind::Directory) throw IOErrorOfCode(kInvalidFilename);
    }
    throw IOErrorOfErrno(err);
}

FileKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    if (S_ISFIFO(mode)) return FileKind::Fifo;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    if (S_ISCHR(mode)) return FileKind::CharacterDevice;
    if (S_ISBLK(mode)) return FileKind::BlockDevice;
    if (S_ISLNK(mode)) return FileKind::Link;
    return FileKind::Other;
}

std::int64_t NanosecondsOf(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStatus StatusOfStat(const struct stat& st) {
    FileStatus status;
    status.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), 0};
    status.kind = KindOfMode(st.st_mode);
    status.size = st.st_size;
    status.links = st.st_nlink;
    status.mode = st.st_mode & 07777;
    status.owner = st.st_uid;
    status.group = st.st_gid;
    status.modifiedNs = NanosecondsOf(st.st_mtim);
    status.changedNs = NanosecondsOf(st.st_ctim);
    return status;
}

// Whether a failure to set ownership, permission bits, attributes or flags means the process
// may not, or the file system keeps no such thing: FAT through FUSE answers ENOSYS, others
// ENOTSUP or EOPNOTSUPP, where a file system with owners answers EPERM.
bool CannotSet(int err) {
    return err == EPERM || err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP;
}

// Whether FS_IOC_GETFLAGS failed because the file system has no inode flags.
bool HasNoFlags(int err) {
    return err == ENOTTY || err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP;
}

// The flags chattr(1) shows that the kernel lets a file's owner change; the rest (extents,
// inline data, encryption) are the file system's own and never copied.
constexpr std::uint32_t kOwnerFlags = FS_FL_USER_MODIFIABLE;

// The name with every ASCII letter's case turned, or the name itself where it has none.
std::string SwappedCase(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// The key under which a case-folding file system finds a name: ASCII letters in lower case.
// Other characters compare as their bytes (a file system's Unicode folding is not modelled).
std::string FoldedCase(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// The names of folders looked up on a case-folding file system, listed once and kept while the
// folder's modification and change times stay the same, so that a batch of thousands of files
// in one folder lists it once. A name the kept listing lacks lists the folder again.
class FolderSpellings {
  public:
    // The name as the folder lists it of the file `name` names there; `name` itself where the
    // folder lists it so or lists no name that folds to it.
    std::string Spelling(const std::string& folder, const std::string& name) {
        struct stat st {};
        if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return name;
        const std::lock_guard<std::mutex> hold(mutex_);
        Listing& listing = listings_[folder];
        const bool current = listing.listed && listing.modified.tv_sec == st.st_mtim.tv_sec &&
                             listing.modified.tv_nsec == st.st_mtim.tv_nsec &&
                             listing.changed.tv_sec == st.st_ctim.tv_sec &&
                             listing.changed.tv_nsec == st.st_ctim.tv_nsec;
        if (current) {
            if (const std::optional<std::string> found = listing.Find(name)) return *found;
        }
        if (listings_.size() > kFoldersKept) {
            listings_.clear();
            return Relist(listings_[folder], folder, st).Find(name).value_or(name);
        }
        return Relist(listing, folder, st).Find(name).value_or(name);
    }

  private:
    static constexpr std::size_t kFoldersKept = 64;

    struct Listing {
        bool listed = false;
        timespec modified{};
        timespec changed{};
        std::set<std::string> names;
        std::map<std::string, std::vector<std::string>> byFolded;

        std::optional<std::string> Find(const std::string& name) const {
            if (names.contains(name)) return name;
            const auto it = byFolded.find(FoldedCase(name));
            if (it == byFolded.end()) return std::nullopt;
            // Two names that fold alike are two files: the folder tells spellings apart.
            if (it->second.size() != 1) return name;
            return it->second.front();
        }
    };

    static Listing& Relist(Listing& listing, const std::string& folder, const struct stat& st) {
        listing = Listing();
        try {
            for (FolderEntry& entry : ListFolder(folder)) {
                listing.byFolded[FoldedCase(entry.name)].push_back(entry.name);
                listing.names.insert(std::move(entry.name));
            }
        } catch (const InOutError&) {
            return listing;  // an unlistable folder: names are used as given
        }
        listing.listed = true;
        listing.modified = st.st_mtim;
        listing.changed = st.st_ctim;
        return listing;
    }

    std::mutex mutex_;
    std::map<std::string, Listing> listings_;
};

// The path of an existing file spelled as its folder lists it. Only where the name spelled with
// its letters' case turned names a file too (always so on a case-folding file system, rarely on
// others) is the folder's listing consulted; elsewhere this costs one stat call.
std::string StoredSpelling(const std::string& path) {
    const std::string name = BaseNameOf(path);
    const std::string swapped = SwappedCase(name);
    if (swapped == name || name == "." || name == "..") return path;
    const std::string folder = ParentOf(path);
    struct stat st {};
    if (::stat((folder + "/" + swapped).c_str(), &st) != 0) return path;
    static FolderSpellings spellings;
    const std::string stored = spellings.Spelling(folder, name);
    return stored == name ? path : folder + "/" + stored;
}

#ifdef QUORVEL_PLATFORM_HOOKS
// The path an open file was opened under, as the system tells: the hook of a sync is given it,
// so that a test can fail the sync of one file of a batch synced on several threads.
std::string PathOfHandle(int fd) {
    char buf[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}
#endif

}  // namespace

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0) ::close(handle_);
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

File::~File() {
    if (handle_ >= 0) ::close(handle_);
}

void File::Close() {
    const int fd = handle_;
    handle_ = -1;
    if (::close(fd) != 0) throw IOErrorOfErrno(errno);
}

FileStatus File::Status() const {
    struct stat st {};
    if (::fstat(handle_, &st) != 0) throw IOErrorOfErrno(errno);
    return StatusOfStat(st);
}

std::optional<File> File::Reopen() const {
    const std::string self = "/proc/self/fd/" + std::to_string(handle_);
    const int fd = ::open(self.c_str(), O_RDWR | kOpenFlags);
    if (fd < 0) return std::nullopt;
    return File(fd);
}

std::size_t File::ReadAt(std::uint8_t* buf, std::size_t size, std::int64_t offset) const {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(handle_, buf + got, size - got,
                                  static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw IOErrorOfErrno(errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void File::WriteAt(const std::uint8_t* buf, std::size_t size, std::int64_t offset) {
    QUORVEL_HOOK(Call::WriteAt);
    std::size_t put = 0;
    while (put < size) {
        const ssize_t n = ::pwrite(handle_, buf + put, size - put,
                                   static_cast<off_t>(offset) + static_cast<off_t>(put));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw IOErrorOfErrno(errno);
        if (n == 0) throw IOErrorOfCode(kDiskFull);
        put += static_cast<std::size_t>(n);
    }
}

void File::Sync() {
    QUORVEL_HOOK(Call::Sync, PathOfHandle(handle_));
    if (::fsync(handle_) != 0) throw IOErrorOfErrno(errno);
}

void File::Truncate(std::int64_t size) {
    if (::ftruncate(handle_, static_cast<off_t>(size)) != 0) throw IOErrorOfErrno(errno);
}

void File::Lock(bool shared) {
    while (::flock(handle_, shared ? LOCK_SH : LOCK_EX) != 0) {
        if (errno != EINTR) throw IOErrorOfErrno(errno);
    }
}

bool File::TryLock(bool shared) {
    if (::flock(handle_, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) throw IOErrorOfErrno(errno);
    return false;
}

bool File::SetOwner(std::uint32_t owner, std::uint32_t group) {
    if (::fchown(handle_, owner, group) == 0) return true;
    if (CannotSet(errno)) return false;
    throw IOErrorOfErrno(errno);
}

bool File::SetMode(std::uint32_t mode) {
    if (::fchmod(handle_, static_cast<mode_t>(mode & 07777)) == 0) return true;
    if (CannotSet(errno)) return false;
    throw IOErrorOfErrno(errno);
}

std::uint32_t File::Flags() const {
    int flags = 0;
    if (::ioctl(handle_, FS_IOC_GETFLAGS, &flags) == 0) {
        return static_cast<std::uint32_t>(flags) & kOwnerFlags;
    }
    if (HasNoFlags(errno)) return 0;
    throw IOErrorOfErrno(errno);
}

bool File::SetFlags(std::uint32_t flags) {
    int current = 0;
    if (::ioctl(handle_, FS_IOC_GETFLAGS, &current) != 0) {
        if (HasNoFlags(errno)) return (flags & kOwnerFlags) == 0;
        throw IOErrorOfErrno(errno);
    }
    const auto now = static_cast<std::uint32_t>(current);
    int wanted = static_cast<int>((now & ~kOwnerFlags) | (flags & kOwnerFlags));
    if (wanted == current) return true;
    if (::ioctl(handle_, FS_IOC_SETFLAGS, &wanted) != 0) {
        if (CannotSet(errno) || HasNoFlags(errno)) return false;
        throw IOErrorOfErrno(errno);
    }
    // A file system may take the call and keep only some of the flags: what it kept counts.
    return Flags() == (flags & kOwnerFlags);
}

bool FlagsPinFile(std::uint32_t flags) {
    return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

std::vector<std::string> File::AttributeNames() const {
    std::string names;
    for (;;) {
        const ssize_t size = ::flistxattr(handle_, nullptr, 0);
        if (size < 0 && (errno == ENOTSUP || errno == ENOSYS)) return {};
        if (size < 0) throw IOErrorOfErrno(errno);
        if (size == 0) return {};
        names.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(handle_, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) throw IOErrorOfErrno(errno);
    }
    std::vector<std::string> list;
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        list.emplace_back(names.c_str() + at);
    }
    return list;
}

std::string File::AttributeValue(const std::string& name) const {
    for (;;) {
        const ssize_t size = ::fgetxattr(handle_, name.c_str(), nullptr, 0);
        if (size < 0) throw IOErrorOfErrno(errno);
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(handle_, name.c_str(), value.data(), value.size());
        if (got >= 0) return value.substr(0, static_cast<std::size_t>(got));
        if (errno != ERANGE) throw IOErrorOfErrno(errno);
    }
}

bool File::SetAttribute(const std::string& name, const std::string& value) {
    return ::fsetxattr(handle_, name.c_str(), value.data(), value.size(), 0) == 0;
}

bool File::RemoveAttribute(const std::string& name) {
    return ::fremovexattr(handle_, name.c_str()) == 0;
}

File OpenForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
    if (fd < 0) RaiseForPath(errno, path);
    return Opener::Make(fd);
}

std::optional<File> OpenForReadingNoLink(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | kOpenFlags);
    if (fd >= 0) return Opener::Make(fd);
    if (errno == ELOOP) return std::nullopt;
    RaiseForPath(errno, path);
}

std::optional<File> OpenForWriting(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | kOpenFlags);
    if (fd >= 0) return Opener::Make(fd);
    if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY) {
        return std::nullopt;
    }
    RaiseForPath(errno, path);
}

std::optional<File> CreateNew(const std::string& path, std::uint32_t mode) {
    QUORVEL_HOOK(Call::CreateNew, path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd >= 0) return Opener::Make(fd);
    if (errno == EACCES || errno == EPERM) return std::nullopt;
    RaiseForPath(errno, path);
}

File OpenOrCreate(const std::string& path, std::uint32_t mode) {
    QUORVEL_HOOK(Call::OpenOrCreate, path);
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | kOpenFlags, static_cast<mode_t>(mode));
    if (fd < 0) RaiseForPath(errno, path);
    return Opener::Make(fd);
}

std::optional<FileStatus> StatusOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return StatusOfStat(st);
}

FileStatus StatusOrRaise(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) RaiseForPath(errno, path);
    return StatusOfStat(st);
}

std::optional<FileStatus> LinkStatusOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return StatusOfStat(st);
}

bool IsLinkLoop(const InOutError& error) {
    return error.code() == ELOOP;
}

bool IsMissing(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

std::string ResolveLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n < 0 && errno == EINVAL) return StoredSpelling(path);
        if (n < 0 && errno == ENOENT) return path;
        if (n < 0) RaiseForPath(errno, path);
        if (static_cast<std::size_t>(n) == sizeof buf) throw IOErrorOfErrno(ENAMETOOLONG);
        std::string link(buf, static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : ParentOf(path) + "/" + link;
    }
    throw IOErrorOfErrno(ELOOP);
}

Removed RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return Removed::Yes;
    if (errno == ENOENT) return Removed::Missing;
    if (errno == EACCES || errno == EPERM) return Removed::Refused;
    throw IOErrorOfErrno(errno);
}

void RemoveQuietly(const std::string& path) noexcept {
    (void)::unlink(path.c_str());
}

void Rename(const std::string& from, const std::string& to) {
    QUORVEL_HOOK(Call::Rename, to);
    if (::rename(from.c_str(), to.c_str()) != 0) throw IOErrorOfErrno(errno);
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    QUORVEL_HOOK(Call::RenameNoReplace, to);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throw IOErrorOfErrno(errno);
    // A file system without the no-replace rename.
    Rename(from, to);
    return true;
}

void SyncFolder(const std::string& folder) noexcept {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

std::uint32_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::optional<std::uint64_t> RaiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur;
}

unsigned UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                                  ::closedir);
    if (!dir) throw IOErrorOfErrno(errno);
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const FileKind kind = entry->d_type == DT_DIR   ? FileKind::Directory
                              : entry->d_type == DT_REG ? FileKind::Regular
                              : entry->d_type == DT_LNK ? FileKind::Link
                                                        : FileKind::Other;
        entries.push_back({std::string(name), kind, static_cast<std::uint64_t>(entry->d_ino)});
    }
    if (errno != 0) throw IOErrorOfErrno(errno);
    return entries;
}

File OpenFolder(const std::string& folder) {
    const std::string path = folder.empty() ? "." : folder;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | kOpenFlags);
    if (fd < 0) RaiseForPath(errno, path);
    return Opener::Make(fd);
}

long ProcessId() {
    return static_cast<long>(::getpid());
}

std::optional<std::size_t> OpenFileCount() {
    try {
        // The listing holds one more descriptor of its own while it reads.
        const std::size_t listed = ListFolder("/proc/self/fd").size();
        return listed > 0 ? listed - 1 : 0;
    } catch (const InOutError&) {
        return std::nullopt;
    }
}

namespace {

// Calls found(i, pid) for each lock on files[i] that /proc/locks lists, read in one pass.
template <typename Found>
void ScanLocks(const std::vector<FileId>& files, Found found) {
    const std::unique_ptr<FILE, int (*)(FILE*)> locks(::fopen("/proc/locks", "re"), ::fclose);
    if (!locks) return;
    static thread_local char buffer[1 << 16];  // few reads of a table that may be long
    std::setvbuf(locks.get(), buffer, _IOFBF, sizeof buffer);
    // Lines such as "1: FLOCK  ADVISORY  WRITE 1234 08:01:1234567 0 EOF", the device in hex;
    // a waiting lock is marked "->" and held by nobody yet.
    char line[256];
    while (::fgets(line, sizeof line, locks.get())) {
        char kind[16], mode[16], access[16];
        long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &pid,
                        &major, &minor, &inode) != 7) {
            continue;
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto dev = static_cast<dev_t>(files[i].device);
            if (inode == files[i].index && major == ::major(dev) && minor == ::minor(dev)) {
                found(i, pid);
            }
        }
    }
}

}  // namespace

std::vector<LockOwner> LockOwnersOf(FileId file) {
    std::vector<LockOwner> owners;
    ScanLocks({file}, [&](std::size_t, long pid) {
        std::string program = "another program";
        const std::string comm = "/proc/" + std::to_string(pid) + "/comm";
        if (const std::unique_ptr<FILE, int (*)(FILE*)> f(::fopen(comm.c_str(), "re"), ::fclose);
            f) {
            char name[64] = {};
            if (::fgets(name, sizeof name, f.get())) {
                program = name;
                while (!program.empty() && program.back() == '\n')
                    program.pop_back();
            }
        }
        owners.push_back({pid, program});
    });
    return owners;
}

std::vector<std::vector<long>> LockingProcessesOf(const std::vector<FileId>& files) {
    std::vector<std::vector<long>> processes(files.size());
    ScanLocks(files, [&](std::size_t i, long pid) { processes[i].push_back(pid); });
    return processes;
}

void RemoveInFolderQuietly(const File& folder, const std::string& name) noexcept {
    (void)::unlinkat(folder.handle_, name.c_str(), 0);
}

void RaiseMissing(const std::string& path) {
    RaiseForPath(ENOENT, path);
}

// One inotify instance with one watch on the folder. A file written in place is seen when its
// writer closes it (IN_CLOSE_WRITE), once for all its writes; IN_MODIFY would report each.
struct FolderWatch::State {
    int fd = -1;
    ~State() {
        if (fd >= 0) ::close(fd);
    }
};

FolderWatch::FolderWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
FolderWatch::FolderWatch(FolderWatch&&) noexcept = default;
FolderWatch& FolderWatch::operator=(FolderWatch&&) noexcept = default;
FolderWatch::~FolderWatch() = default;

std::optional<FolderWatch> FolderWatch::Open(const std::string& folder) {
    auto state = std::make_unique<State>();
    state->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state->fd < 0) return std::nullopt;
    constexpr std::uint32_t kEvents =
        IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_ONLYDIR;
    if (::inotify_add_watch(state->fd, folder.empty() ? "." : folder.c_str(), kEvents) < 0)
        return std::nullopt;
    return FolderWatch(std::move(state));
}

std::intptr_t FolderWatch::Waitable() const {
    return state_->fd;
}

std::vector<FolderChange> FolderWatch::Changes() {
    std::vector<FolderChange> changes;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(state_->fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EAGAIN: the queue is empty
        for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            // The name is padded with zeros to the event's length.
            const std::string name(buffer + at + sizeof event,
                                   ::strnlen(buffer + at + sizeof event, event.len));
            at += sizeof event + event.len;
            if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
                changes.push_back({FolderChangeKind::Added, name});
            } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
                changes.push_back({FolderChangeKind::Removed, name});
            } else if ((event.mask & IN_CLOSE_WRITE) != 0) {
                changes.push_back({FolderChangeKind::Written, name});
            } else {
                // IN_Q_OVERFLOW, or IN_IGNORED: the watch ended with the folder (removed, its
                // file system unmounted).
                changes.push_back({FolderChangeKind::Lost, {}});
            }
        }
    }
    return changes;
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        if (handle_ != kNone) ::close(static_cast<int>(handle_));
        id_ = other.id_;
        handle_ = other.handle_;
        other.handle_ = kNone;
    }
    return *this;
}

ProcessHandle::~ProcessHandle() {
    if (handle_ != kNone) ::close(static_cast<int>(handle_));
}

std::optional<ProcessHandle> ProcessHandle::Open(long id) {
    if (id <= 0) return std::nullopt;
    // The system call itself: the C library's header of Debian 12 declares it without C linkage.
    const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0u);
    if (fd < 0) return std::nullopt;  // the descriptor is made close-on-exec
    return ProcessHandle(id, fd);
}

// A pidfd is readable once its process ended.
bool ProcessHandle::Running() const {
    if (handle_ == kNone) return false;
    pollfd wait{static_cast<int>(handle_), POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&wait, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        return ready == 0;
    }
}

}  // namespace army::platform

namespace army::platform {

#ifdef QUORVEL_HAVE_URING

namespace {

// The files one ring opens, reads and closes at a time: each has a slot of the ring's own file
// table, so that its read and close name the file its open made.
constexpr unsigned kRingFiles = 64;
// Three requests per file: open, read, close.
constexpr unsigned kRingEntries = 4 * kRingFiles;

// One thread's ring, made at its first use. Where the system refuses io_uring (an old kernel,
// a sandbox that forbids it), `ready` stays false and every read goes the one-file way.
class Ring {
  public:
    Ring() {
        // One thread submits and waits: the kernel then runs completions on that thread.
        unsigned flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
        if (::io_uring_queue_init(kRingEntries, &ring_, flags) != 0) {
            flags = 0;
            if (::io_uring_queue_init(kRingEntries, &ring_, flags) != 0) return;
        }
        made_ = true;
        ready_ = ::io_uring_register_files_sparse(&ring_, kRingFiles) == 0;
    }
    ~Ring() {
        if (made_) ::io_uring_queue_exit(&ring_);
    }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    bool Ready() const { return ready_; }

    // Opens, reads and closes the files `names[first..end)` of the folder open as `folder`,
    // their bytes into `out`; false where the ring failed as a whole (then nothing of it is to be
    // trusted). The bytes arrive in the ring's own buffer, so that a request a failed ring leaves
    // in flight never writes into memory the caller has let go.
    bool Read(int folder, const std::vector<std::string>& names, std::size_t first, std::size_t end,
              std::size_t size, std::uint8_t* out, std::vector<bool>& whole) {
        const auto count = static_cast<unsigned>(end - first);
        buffer_.resize(kRingFiles * size);
        for (unsigned k = 0; k < count; ++k) {
            io_uring_sqe* open = ::io_uring_get_sqe(&ring_);
            io_uring_sqe* read = ::io_uring_get_sqe(&ring_);
            io_uring_sqe* close = ::io_uring_get_sqe(&ring_);
            if (!open || !read || !close) return Broken();
            // A file in the ring's own table has no descriptor, so no O_CLOEXEC (refused).
            ::io_uring_prep_openat_direct(open, folder, names[first + k].c_str(),
                                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, k);
            open->flags |= IOSQE_IO_LINK;  // a failed open cancels the read
            open->user_data = 0;
            ::io_uring_prep_read(read, static_cast<int>(k), buffer_.data() + k * size,
                                 static_cast<unsigned>(size), 0);
            // The close follows the read whatever the read gave, so that no slot stays open.
            read->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
            read->user_data = k + 1;
            ::io_uring_prep_close_direct(close, k);
            close->user_data = 0;
        }
        std::vector<bool> read(count, false);
        unsigned pending = 3 * count;
        // Mostly one call submits them all and waits for all their completions.
        int submitted = ::io_uring_submit_and_wait(&ring_, pending);
        while (::io_uring_sq_ready(&ring_) > 0) {
            if (submitted < 0 && submitted != -EINTR && submitted != -EAGAIN) return Broken();
            submitted = ::io_uring_submit(&ring_);
        }
        while (pending > 0) {
            io_uring_cqe* cqe = nullptr;
            const int got = ::io_uring_wait_cqe_nr(&ring_, &cqe, pending);
            if (got == -EINTR) continue;
            if (got < 0) return Broken();
            unsigned head = 0, seen = 0;
            io_uring_for_each_cqe(&ring_, head, cqe) {
                ++seen;
                if (cqe->user_data != 0) {
                    read[cqe->user_data - 1] =
                        cqe->res >= 0 && static_cast<std::size_t>(cqe->res) == size;
                }
            }
            ::io_uring_cq_advance(&ring_, seen);
            pending -= std::min(pending, seen);
        }
        for (unsigned k = 0; k < count; ++k) {
            if (!read[k]) continue;
            std::memcpy(out + (first + k) * size, buffer_.data() + k * size, size);
            whole[first + k] = true;
        }
        return true;
    }

  private:
    // A ring that failed as a whole is not used again by its thread.
    bool Broken() {
        ready_ = false;
        return false;
    }

    io_uring ring_{};
    std::vector<std::uint8_t> buffer_;
    bool made_ = false;
    bool ready_ = false;
};

}  // namespace

std::optional<FolderRead> ReadFileStarts(const std::string& folder,
                                         const std::vector<std::string>& names, std::size_t size,
                                         std::uint8_t* out) {
    thread_local Ring ring;
    if (!ring.Ready()) return std::nullopt;
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | kOpenFlags);
    if (fd < 0) return std::nullopt;
    const File open = Opener::Make(fd);  // closed on every way out
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    FolderRead read;
    read.whole.assign(names.size(), false);
    read.device = static_cast<std::uint64_t>(st.st_dev);
    for (std::size_t first = 0; first < names.size(); first += kRingFiles) {
        const std::size_t end = std::min(names.size(), first + kRingFiles);
        if (!ring.Read(fd, names, first, end, size, out, read.whole)) return std::nullopt;
    }
    return read;
}

#else

std::optional<FolderRead> ReadFileStarts(const std::string&, const std::vector<std::string>&,
                                         std::size_t, std::uint8_t*) {
    return std::nullopt;
}

#endif

}  // namespace army::platform
