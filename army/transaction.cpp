#include "transaction.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "armyfolder.h"
#include "errors.h"
#include "posixfile.h"

namespace army {

using posix::Fd;

// One file of the transaction. `fd` is open and locked while the entry is held; a verified
// entry keeps only what it read and opens and locks its file again when it is written.
struct ArmyTransaction::Entry {
    std::string path;    // as the caller named it, for messages
    std::string target;  // the file finally named (symbolic links followed)
    Fd fd;
    bool held = false;
    bool writable = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    // Of a verified entry: the 64-bit FNV-1a of the record read, which the file must still
    // give at the commit (eight bytes an entry instead of 252, for batches of 100,000 files).
    std::optional<std::uint64_t> readHash;
    std::optional<std::vector<std::uint8_t>> staged;
    bool wholeFile = false;
    // Set while committing.
    bool inPlace = false;
    bool tempMade = false;
    dev_t tempDev = 0;
    ino_t tempIno = 0;
};

namespace {

// Locks of this many descriptors stay free for everything else the process opens.
constexpr std::size_t kDescriptorReserve = 256;
// More locks than this are never held at once, whatever the limit.
constexpr rlim_t kHeldLockCap = rlim_t{1} << 20;
// A process that already holds locks waits this long for one more, then gives up: two batches
// locking the same files in different orders would otherwise wait for each other for ever.
constexpr auto kLockPatience = std::chrono::seconds(10);

constexpr char kTempSuffix[] = ".quorvel-new";

std::uint64_t Fnv1a(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string TempPathOf(const std::string& target) {
    return posix::ParentOf(target) + "/." + posix::BaseNameOf(target) + kTempSuffix;
}

InOutError Refused(const std::string& why) {
    return InOutError(kAccessDenied, why);
}

InOutError Changed() {
    return Refused("changed by another program since it was read");
}

std::size_t DefaultHeldLocks() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return kDescriptorReserve;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    const auto open = static_cast<std::size_t>(std::min(limit.rlim_cur, kHeldLockCap));
    return open > 2 * kDescriptorReserve ? open - kDescriptorReserve : open / 2;
}

// Takes the exclusive lock. A process holding no other lock can wait for ever without ever
// waiting in a circle; one that holds others waits at most kLockPatience. While the lock is
// held elsewhere, `wait` (when given) is told so about every 50 ms, and may give the wait up.
void LockExclusive(int fd, bool holdingOthers, const std::string& path = {},
                   const ArmyTransaction::LockWait* wait = nullptr) {
    if (!holdingOthers && !(wait && *wait)) {
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) throw IOErrorOfErrno(errno);
        }
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) throw IOErrorOfErrno(errno);
        if (holdingOthers && std::chrono::steady_clock::now() >= deadline) {
            throw Refused("locked by another program for too long; try again");
        }
        if (wait && *wait && pause.count() >= 50 && !(*wait)(path)) {
            throw Refused("cancelled while it was locked by another program");
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

struct LockedFile {
    Fd fd;
    struct stat st {};
    bool writable = false;
};

// Opens the regular file at `target` for writing (for reading where it may not be written, so
// that the refusal can wait for the commit) without following into a device or FIFO.
Fd OpenRegular(const std::string& target, bool& writable) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) posix::RaiseForPath(errno, target);
    if (!S_ISREG(st.st_mode)) throw IOErrorOfCode(kAccessDenied);
    constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    writable = true;
    Fd fd(::open(target.c_str(), O_RDWR | kFlags));
    if (!fd.ok() && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
        writable = false;
        fd = Fd(::open(target.c_str(), O_RDONLY | kFlags));
    }
    if (!fd.ok()) posix::RaiseForPath(errno, target);
    return fd;
}

// Locks the file the path names, again and again until the path still names the locked file
// once the lock is held (a writer that renamed a new file over it meanwhile leaves the old one
// locked). `refuse` sees each candidate before it is locked: a second lock on a file this
// process holds would wait for ever. Returns nothing when the path names no file.
template <typename Refuse>
std::optional<LockedFile> LockPath(const std::string& path, std::string& target, bool holding,
                                   const Refuse& refuse,
                                   const ArmyTransaction::LockWait* wait = nullptr) {
    for (;;) {
        target = posix::ResolveLinks(path);
        struct stat named {};
        if (::stat(target.c_str(), &named) != 0 && errno == ENOENT &&
            ::access(posix::ParentOf(target).c_str(), F_OK) == 0) {
            return std::nullopt;
        }
        LockedFile locked;
        locked.fd = OpenRegular(target, locked.writable);
        if (::fstat(locked.fd.get(), &locked.st) != 0) throw IOErrorOfErrno(errno);
        if (!S_ISREG(locked.st.st_mode)) throw IOErrorOfCode(kAccessDenied);
        refuse(locked.st);
        LockExclusive(locked.fd.get(), holding, target, wait);
        if (::stat(target.c_str(), &named) != 0 || !posix::SameFile(named, locked.st)) continue;
        // The file may have been written while this process waited.
        if (::fstat(locked.fd.get(), &locked.st) != 0) throw IOErrorOfErrno(errno);
        return locked;
    }
}

void CheckRule(TargetRule rule, const std::string& target, const struct stat& st) {
    if (rule != TargetRule::ArmyFileOnly) return;
    const std::string name = posix::BaseNameOf(target);
    if (name == kArmyExtension) {
        throw Refused(
            "not an army file (its name is only the extension .arm); use the window "
            "for such a file");
    }
    if (!IsArmyFileName(name)) {
        throw Refused(
            "not an army file (its name does not end in .arm); use the window for such "
            "a file");
    }
    const auto size = static_cast<long long>(st.st_size);
    const long long record = kArmyRecordSize;
    if (size > record) {
        throw Refused("is " + std::to_string(size) + " bytes, not " + std::to_string(record) +
                      ": writing it would cut its last " + std::to_string(size - record) +
                      " bytes; use the window for such a file");
    }
    if (size < record) {
        throw Refused("is " + std::to_string(size) + " bytes, not " + std::to_string(record) +
                      ": it holds no whole army record; use the window for such a file");
    }
}

// The names of the extended attributes of `fd`, each ending in NUL.
std::string AttributeNames(int fd) {
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0 && (errno == ENOTSUP || errno == ENOSYS)) return {};
        if (size < 0) throw IOErrorOfErrno(errno);
        if (size == 0) return {};
        std::string names(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) return names.substr(0, static_cast<std::size_t>(got));
        if (errno != ERANGE) throw IOErrorOfErrno(errno);
    }
}

std::string AttributeValue(int fd, const char* name) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) throw IOErrorOfErrno(errno);
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) return value.substr(0, static_cast<std::size_t>(got));
        if (errno != ERANGE) throw IOErrorOfErrno(errno);
    }
}

template <typename Each>
void ForEachName(const std::string& names, const Each& each) {
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        each(names.c_str() + at);
    }
}

std::set<std::string> NameSet(const std::string& names) {
    std::set<std::string> set;
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        set.emplace(names.c_str() + at);
    }
    return set;
}

// Makes the temporary file's extended attributes (ACLs among them) those of the old file: the
// ones it inherited from its folder go, the old file's are copied. False where one cannot be.
bool CopyAttributes(int from, int to) {
    const std::set<std::string> wanted = NameSet(AttributeNames(from));
    for (const std::string& name : NameSet(AttributeNames(to))) {
        if (!wanted.contains(name) && ::fremovexattr(to, name.c_str()) != 0) return false;
    }
    for (const std::string& name : wanted) {
        const std::string value = AttributeValue(from, name.c_str());
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}

// Gives the temporary file the old file's owner, group, attributes and permission bits (the
// bits last, as a change of owner may clear some). False where the process may not.
bool KeepIdentity(int from, int to, const struct stat& old) {
    if (::fchown(to, old.st_uid, old.st_gid) != 0) {
        if (errno == EPERM || errno == EINVAL) return false;
        throw IOErrorOfErrno(errno);
    }
    if (!CopyAttributes(from, to)) return false;
    if (::fchmod(to, old.st_mode & 07777) != 0) throw IOErrorOfErrno(errno);
    return true;
}

// Removes a temporary file left behind by an earlier save; false where the folder refuses it.
bool RemoveStaleTemp(const std::string& temp) {
    if (::unlink(temp.c_str()) == 0 || errno == ENOENT) return true;
    if (errno == EACCES || errno == EPERM) return false;
    throw IOErrorOfErrno(errno);
}

void RemoveTemp(ArmyTransaction::Entry& e) {
    if (!e.tempMade) return;
    (void)::unlink(TempPathOf(e.target).c_str());
    e.tempMade = false;
}

// Writes the entry's new bytes to its temporary file with the target's identity, synced and
// closed. False where the replacement could not keep the identity or the folder takes no new
// file: the entry is then written in place.
bool WriteTemp(ArmyTransaction::Entry& e, int target, const struct stat& old) {
    const std::string temp = TempPathOf(e.target);
    if (!RemoveStaleTemp(temp)) return false;
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.ok() && (errno == EACCES || errno == EPERM)) return false;
    if (!fd.ok()) posix::RaiseForPath(errno, e.target);
    e.tempMade = true;
    const std::vector<std::uint8_t>& bytes = *e.staged;
    posix::WriteFully(fd.get(), bytes.data(), bytes.size(), 0);
    if (!KeepIdentity(target, fd.get(), old)) {
        RemoveTemp(e);
        return false;
    }
    posix::Sync(fd.get());
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw IOErrorOfErrno(errno);
    e.tempDev = st.st_dev;
    e.tempIno = st.st_ino;
    fd.Close();
    return true;
}

// The locked file must still be the one the entry read, under its name, with its record.
void CheckUnchanged(const ArmyTransaction::Entry& e, const LockedFile& locked) {
    if (locked.st.st_dev != e.dev || locked.st.st_ino != e.ino || locked.st.st_size != e.size) {
        throw Changed();
    }
    if (!e.readHash) return;
    std::array<std::uint8_t, kArmyRecordSize> now{};
    if (posix::ReadFully(locked.fd.get(), now.data(), now.size()) != now.size() ||
        Fnv1a(now) != *e.readHash) {
        throw Changed();
    }
}

// The temporary file of a verified entry must still be the one this transaction wrote.
void CheckTempIsOurs(const ArmyTransaction::Entry& e) {
    struct stat st {};
    if (::lstat(TempPathOf(e.target).c_str(), &st) != 0 || st.st_dev != e.tempDev ||
        st.st_ino != e.tempIno) {
        throw Refused("its temporary file was changed by another program");
    }
}

void WriteInPlace(const ArmyTransaction::Entry& e, int fd) {
    const std::vector<std::uint8_t>& bytes = *e.staged;
    posix::WriteFully(fd, bytes.data(), bytes.size(), 0);
    if (e.wholeFile && e.size > static_cast<off_t>(bytes.size()) &&
        ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
        throw IOErrorOfErrno(errno);
    }
    posix::Sync(fd);
}

std::vector<std::string> PathsOf(const std::vector<ArmyTransaction::Entry*>& entries,
                                 std::size_t from, std::size_t to) {
    std::vector<std::string> paths;
    paths.reserve(to - from);
    for (std::size_t i = from; i < to; ++i)
        paths.push_back(entries[i]->path);
    return paths;
}

std::string Summary(const std::string& reason, std::size_t replaced, std::size_t all) {
    if (replaced == 0) return reason + " (nothing was written)";
    return reason + " (" + std::to_string(replaced) + " of " + std::to_string(all) +
           " files were replaced before this failure)";
}

}  // namespace

std::string Fingerprint(const TArmyRecord& rec) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(RecordBytes(rec))));
    return text;
}

TransactionError::TransactionError(std::string path, int code, std::string reason,
                                   std::vector<std::string> replaced,
                                   std::vector<std::string> notReplaced)
    : std::runtime_error(Summary(reason, replaced.size(), replaced.size() + notReplaced.size())),
      path_(std::move(path)),
      code_(code),
      reason_(std::move(reason)),
      replaced_(std::move(replaced)),
      notReplaced_(std::move(notReplaced)) {}

ArmyTransaction::ArmyTransaction() : ArmyTransaction(DefaultHeldLocks()) {}

ArmyTransaction::ArmyTransaction(std::size_t heldLocks) : heldLocks_(heldLocks) {}

ArmyTransaction::~ArmyTransaction() = default;

std::size_t ArmyTransaction::heldLocks() const {
    return heldLocks_;
}

// The held entries are the first ones and keep their locks until their rename; counting them
// all may overestimate, which only makes a lock wait with patience where it could wait for ever.
bool ArmyTransaction::HoldsLocks() const {
    return std::min(entries_.size(), heldLocks_) > 0;
}

std::size_t ArmyTransaction::AddLocked(const std::string& path, TargetRule rule) {
    posix::CheckPathText(path);
    auto entry = std::make_unique<Entry>();
    entry->path = path;
    const auto refuseTaken = [&](const struct stat& st) {
        const auto other = entryOfFile_.find({st.st_dev, st.st_ino});
        if (other != entryOfFile_.end()) {
            throw Refused("the same file as " + entries_[other->second]->path +
                          "; name each file once");
        }
    };
    std::optional<LockedFile> locked =
        LockPath(path, entry->target, HoldsLocks(), refuseTaken, &lockWait_);
    if (!locked) posix::RaiseForPath(ENOENT, entry->target);
    CheckRule(rule, entry->target, locked->st);
    entry->fd = std::move(locked->fd);
    entry->writable = locked->writable;
    entry->dev = locked->st.st_dev;
    entry->ino = locked->st.st_ino;
    entry->size = locked->st.st_size;
    entry->held = entries_.size() < heldLocks_;
    entryOfFile_.emplace(std::pair{entry->dev, entry->ino}, entries_.size());
    entries_.push_back(std::move(entry));
    return entries_.size() - 1;
}

void ArmyTransaction::DropLastEntry() {
    entryOfFile_.erase({entries_.back()->dev, entries_.back()->ino});
    entries_.pop_back();
}

void ArmyTransaction::DropEntries() {
    entryOfFile_.clear();
    entries_.clear();
}

std::size_t ArmyTransaction::Read(const std::string& path, TargetRule rule, TArmyRecord& rec) {
    const std::size_t index = AddLocked(path, rule);
    Entry& e = *entries_[index];
    std::array<std::uint8_t, kArmyRecordSize> bytes{};
    try {
        if (posix::ReadFully(e.fd.get(), bytes.data(), bytes.size()) < bytes.size()) {
            throw IOErrorOfCode(kReadBeyondEnd);
        }
    } catch (const InOutError&) {
        DropLastEntry();
        throw;
    }
    if (!e.held) {
        e.readHash = Fnv1a(bytes);
        e.fd = Fd();
    }
    std::copy(bytes.begin(), bytes.end(), RecordBytes(rec).begin());
    return index;
}

void ArmyTransaction::Stage(std::size_t entry, const TArmyRecord& rec) {
    const auto bytes = RecordBytes(rec);
    entries_.at(entry)->staged.emplace(bytes.begin(), bytes.end());
}

// The steps of Commit() on one entry, each with the entry's file locked: first its temporary
// file (or the decision to write in place), then its replacement.
namespace {

// The entry's file, locked: the held descriptor, or a verified entry's file locked again and
// checked against what was read.
LockedFile Relock(ArmyTransaction::Entry& e, bool holding) {
    LockedFile locked;
    if (e.held) {
        locked.fd = std::move(e.fd);
        if (::fstat(locked.fd.get(), &locked.st) != 0) throw IOErrorOfErrno(errno);
        struct stat named {};
        if (::stat(e.target.c_str(), &named) != 0 || !posix::SameFile(named, locked.st)) {
            throw Changed();
        }
    } else {
        std::string target;
        std::optional<LockedFile> again =
            LockPath(e.path, target, holding, [](const struct stat&) {});
        if (!again || target != e.target) throw Changed();
        locked = std::move(*again);
    }
    CheckUnchanged(e, locked);
    return locked;
}

void Prepare(ArmyTransaction::Entry& e, bool holding) {
    LockedFile locked = Relock(e, holding);
    if (!e.writable) throw IOErrorOfCode(kAccessDenied);
    e.inPlace = locked.st.st_nlink > 1 || !WriteTemp(e, locked.fd.get(), locked.st);
    if (e.held) e.fd = std::move(locked.fd);
}

void Replace(ArmyTransaction::Entry& e, bool holding) {
    LockedFile locked = Relock(e, holding);
    if (e.inPlace) {
        WriteInPlace(e, locked.fd.get());
        return;
    }
    if (!e.held) CheckTempIsOurs(e);
    if (::rename(TempPathOf(e.target).c_str(), e.target.c_str()) != 0) {
        throw IOErrorOfErrno(errno);
    }
    e.tempMade = false;
}

}  // namespace

void ArmyTransaction::Commit() {
    std::vector<Entry*> staged;
    for (const auto& e : entries_) {
        if (e->staged) staged.push_back(e.get());
    }
    const auto fail = [&](std::size_t at, const InOutError& err, std::size_t replaced) {
        for (Entry* e : staged)
            RemoveTemp(*e);
        TransactionError failed(staged[at]->path, err.code(), err.what(),
                                PathsOf(staged, 0, replaced),
                                PathsOf(staged, replaced, staged.size()));
        DropEntries();
        return failed;
    };
    for (std::size_t i = 0; i < staged.size(); ++i) {
        try {
            Prepare(*staged[i], HoldsLocks());
        } catch (const InOutError& err) {
            throw fail(i, err, 0);
        }
    }
    std::set<std::string> folders;
    for (std::size_t i = 0; i < staged.size(); ++i) {
        try {
            Replace(*staged[i], HoldsLocks());
        } catch (const InOutError& err) {
            throw fail(i, err, i);
        }
        folders.insert(posix::ParentOf(staged[i]->target));
    }
    DropEntries();
    for (const std::string& folder : folders)
        posix::SyncDirectory(folder);
}

namespace {

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The temporary file of a new target, open and locked: while the target does not exist, the
// lock on its temporary file keeps two saves of it apart. One that is no plain file of its
// own (a link to another file) is removed first, never written.
Fd LockNewTemp(const std::string& temp, const std::string& target) {
    for (;;) {
        Fd fd(::open(temp.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (!fd.ok()) posix::RaiseForPath(errno, target);
        LockExclusive(fd.get(), false);
        struct stat own {};
        struct stat named {};
        if (::fstat(fd.get(), &own) != 0) throw IOErrorOfErrno(errno);
        if (::lstat(temp.c_str(), &named) != 0 || !posix::SameFile(own, named)) continue;
        if (S_ISREG(own.st_mode) && own.st_nlink == 1) return fd;
        if (!RemoveStaleTemp(temp)) throw IOErrorOfCode(kAccessDenied);
    }
}

// Renames without replacing a file that appeared meanwhile; false when one did.
bool RenameNew(const std::string& temp, const std::string& target) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throw IOErrorOfErrno(errno);
    // A file system without the no-replace rename.
    if (::rename(temp.c_str(), target.c_str()) != 0) throw IOErrorOfErrno(errno);
    return true;
}

// Saves to a path that names no file yet; false when a file appeared there meanwhile.
bool SaveNewFile(const std::string& target, std::span<const std::uint8_t> bytes) {
    const std::string temp = TempPathOf(target);
    Fd fd = LockNewTemp(temp, target);
    bool renamed = false;
    try {
        if (::ftruncate(fd.get(), 0) != 0) throw IOErrorOfErrno(errno);
        posix::WriteFully(fd.get(), bytes.data(), bytes.size(), 0);
        if (::fchmod(fd.get(), NewFileMode()) != 0) throw IOErrorOfErrno(errno);
        posix::Sync(fd.get());
        renamed = RenameNew(temp, target);
    } catch (const InOutError&) {
        (void)::unlink(temp.c_str());
        throw;
    }
    if (!renamed) {
        (void)::unlink(temp.c_str());
        return false;
    }
    fd.Close();
    posix::SyncDirectory(posix::ParentOf(target));
    return true;
}

}  // namespace

void ArmyTransaction::Save(const std::string& path, std::span<const std::uint8_t> bytes,
                           bool wholeFile) {
    posix::CheckPathText(path);
    for (;;) {
        ArmyTransaction transaction(1);
        std::size_t index = 0;
        try {
            index = transaction.AddLocked(path, TargetRule::AnyFile);
        } catch (const InOutError& e) {
            if (e.code() != kFileNotFound) throw;
            if (SaveNewFile(posix::ResolveLinks(path), bytes)) return;
            continue;
        }
        Entry& e = *transaction.entries_[index];
        e.staged.emplace(bytes.begin(), bytes.end());
        e.wholeFile = wholeFile;
        try {
            transaction.Commit();
        } catch (const TransactionError& failed) {
            throw InOutError(failed.code(), failed.reason());
        }
        return;
    }
}

void WriteArmyFile(const std::string& path, const TArmyRecord& rec) {
    ArmyTransaction::Save(path, RecordBytes(rec), false);
}

void WriteFileSafely(const std::string& path, std::span<const std::uint8_t> bytes) {
    ArmyTransaction::Save(path, bytes, true);
}

}  // namespace army
