// The operating system as the army library uses it: every system call the library makes goes
// through this one interface, implemented once per platform (platform_posix.cpp for Linux), so
// that the rest of army/ is plain C++. Failures are thrown as InOutError with the message the
// system's error maps to, except where a function's result says what happened.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "paths.h"

namespace army {
class InOutError;
}

namespace army::platform {

// Which file an open file or a path is: the same identity is the same file, whatever its name.
// The index is 128 bits wide, as Windows gives it on ReFS (FILE_ID_INFO): `index` its low half,
// `indexHigh` its high half, 0 where the system's index has 64 bits (an inode number on Linux,
// the file index of NTFS and FAT).
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    std::uint64_t indexHigh = 0;
    auto operator<=>(const FileId&) const = default;
};

enum class FileKind { Regular, Directory, Fifo, Socket, CharacterDevice, BlockDevice, Link, Other };

struct FileStatus {
    FileId id;
    FileKind kind = FileKind::Other;
    std::int64_t size = 0;
    std::uint64_t links = 0;  // hard links
    std::uint32_t mode = 0;   // the permission bits, set-id and sticky bits among them
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    // Nanoseconds since 1970-01-01 UTC: when the content was last written (`modifiedNs`), and
    // when the content or the file's status was last changed (`changedNs`: a write, a new
    // permission, link or name, a time set by hand), which no program sets back. Linux: st_mtim
    // and st_ctim; Windows: LastWriteTime and ChangeTime, in steps of 100 ns.
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
};

// An open file, closed on every path; Close() reports the close's own failure.
class File {
  public:
    File() = default;
    File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();
    bool IsOpen() const { return handle_ >= 0; }
    void Close();

    FileStatus Status() const;
    // The same file opened again for reading and writing, a second open file of its own (not
    // sharing this one's lock); nothing where it cannot be.
    std::optional<File> Reopen() const;
    // Reads from `offset` until `size` bytes arrived or the file ended; returns how many arrived.
    std::size_t ReadAt(std::uint8_t* buf, std::size_t size, std::int64_t offset = 0) const;
    // Writes all bytes at `offset`; a write that stops short means the disk is full.
    void WriteAt(const std::uint8_t* buf, std::size_t size, std::int64_t offset);
    void Sync();
    void Truncate(std::int64_t size);

    // The advisory lock every writer of army files takes, exclusive on a file it replaces and
    // shared or exclusive on a folder it writes in: Lock() waits for it, TryLock() returns false
    // at once while another holds it in a mode that excludes this one.
    void Lock(bool shared = false);
    bool TryLock(bool shared = false);

    // Identity. SetOwner and SetMode return false where the process may not give the file that
    // owner or those bits, or the file system keeps none (FAT through FUSE).
    bool SetOwner(std::uint32_t owner, std::uint32_t group);
    bool SetMode(std::uint32_t mode);
    // The inode flags chattr(1) sets (no-dump, no-atime, immutable, ...): the ones a file's owner
    // may change, 0 where the file system has none. SetFlags returns false where the process may
    // not set them or the file system does not take them.
    std::uint32_t Flags() const;
    bool SetFlags(std::uint32_t flags);
    // Extended attributes (ACLs among them); none where the file system has none. Setting and
    // removing return false where the process may not.
    std::vector<std::string> AttributeNames() const;
    std::string AttributeValue(const std::string& name) const;
    bool SetAttribute(const std::string& name, const std::string& value);
    bool RemoveAttribute(const std::string& name);

  private:
    friend struct Opener;
    friend void RemoveInFolderQuietly(const File& folder, const std::string& name) noexcept;
    explicit File(int handle) : handle_(handle) {}
    int handle_ = -1;
};

// Whether inode flags (File::Flags) forbid replacing the file by another: an immutable or
// append-only file must stay the very file it is.
bool FlagsPinFile(std::uint32_t flags);

// Opening. None of them follows into a device or FIFO's blocking open, or makes a terminal
// the process's own.
// For reading.
File OpenForReading(const std::string& path);
// For reading, the path itself and never a symbolic link it may have become: nothing where it
// is a link (or a loop of links in its folders), so that the caller looks at it as a path.
std::optional<File> OpenForReadingNoLink(const std::string& path);
// For reading and writing; nothing where writing is refused (no permission, a read-only file
// system, a running program), so that the caller may open it for reading instead.
std::optional<File> OpenForWriting(const std::string& path);
// A new file of the given permission bits that must not exist yet, never through a symbolic
// link; nothing where the folder takes no new file.
std::optional<File> CreateNew(const std::string& path, std::uint32_t mode);
// For reading and writing, created when missing, never through a symbolic link.
File OpenOrCreate(const std::string& path, std::uint32_t mode);
// A folder, for its lock, its status and syncing it; "" is the working folder.
File OpenFolder(const std::string& folder);

// The status of what a path names, symbolic links followed; nothing where it cannot be had.
std::optional<FileStatus> StatusOf(const std::string& path);
// The same, raising why it cannot be had (a missing file as RaiseMissing).
FileStatus StatusOrRaise(const std::string& path);
// The status of the path itself, a symbolic link not followed; nothing where it cannot be had.
std::optional<FileStatus> LinkStatusOf(const std::string& path);
// Whether a failure of StatusOrRaise or of an open says that the path leads through a loop of
// symbolic links, and so names no file.
bool IsLinkLoop(const InOutError& error);
// Whether the path names nothing at all (and not that it could not be looked at).
bool IsMissing(const std::string& path);
bool Exists(const std::string& path);

// The file a path finally names: symbolic links are followed until a path that is no link,
// which may not exist yet (a link to a file still to be created). Where the folder's file system
// folds case (exFAT, FAT), the last name is then spelled as the folder lists it, so that every
// spelling of one file gives one path: one lock, one identity, and a save that keeps the name.
std::string ResolveLinks(std::string path);

enum class Removed { Yes, Missing, Refused };
// Removes a file; Refused where the folder does not allow it; other failures are thrown.
Removed RemoveFile(const std::string& path);
// Removes a file where it can, reporting nothing: for a temporary file on a failure's path.
void RemoveQuietly(const std::string& path) noexcept;
// Renames over whatever `to` names.
void Rename(const std::string& from, const std::string& to);
// Renames without replacing a file that exists at `to`; false when one does. A file system
// without such a rename gets a plain rename.
bool RenameNoReplace(const std::string& from, const std::string& to);
// Syncs a folder, so that renames in it last; a failure is no failure of the save, whose files
// are already complete under their names.
void SyncFolder(const std::string& folder) noexcept;

// The permission bits a new file gets: 0666 less the process's umask.
std::uint32_t NewFileMode();
// Raises the process's limit of open files as far as it may and returns it (the largest value
// for no limit); nothing where it cannot be known.
std::optional<std::uint64_t> RaiseOpenFileLimit();

// This process's id.
long ProcessId();

// How many files the process has open now, those it inherited among them; nothing where it
// cannot be known.
std::optional<std::size_t> OpenFileCount();

// The processes that hold an advisory lock on the file, as the system tells (nothing where it
// does not): the process id and its program's name.
struct LockOwner {
    long process = 0;
    std::string program;
};
std::vector<LockOwner> LockOwnersOf(FileId file);
// The processes that hold a lock on each of `files`, from one reading of the system's table of
// locks (which holds every lock of the system, so that reading it costs), without the programs'
// names.
std::vector<std::vector<long>> LockingProcessesOf(const std::vector<FileId>& files);

// Removes the file `name` in the open folder, wherever the folder has been moved meanwhile,
// reporting nothing: for temporary files on a failure's path.
void RemoveInFolderQuietly(const File& folder, const std::string& name) noexcept;

// The processors the process may run on (as `taskset` limits them), at least 1.
unsigned UsableProcessors();

// A folder's entries, "." and ".." left out, in the order the system lists them. `kind` is
// what the listing tells without looking at the file: a symbolic link is Link, and Other may be
// anything.
struct FolderEntry {
    std::string name;
    FileKind kind = FileKind::Other;
    // The file's index on its device as the listing tells it (the inode number on Linux), 0
    // where the listing does not tell it (Windows, whose file indexes may have 128 bits).
    std::uint64_t index = 0;
};
std::vector<FolderEntry> ListFolder(const std::string& folder);

// The first `size` bytes of several files of one folder, read at once where the system lets one
// request open, read and close many files (io_uring): each file is opened for reading without
// following a link and without blocking, read from its start into its `size` bytes of `out`,
// and closed. `whole` says of each name whether all `size` bytes arrived; `device` is the
// folder's device. Nothing where the system has no such way or refuses it: the caller then reads
// each file by itself, as it reads a file not read whole here, and so learns why.
struct FolderRead {
    std::vector<bool> whole;
    std::uint64_t device = 0;
};
std::optional<FolderRead> ReadFileStarts(const std::string& folder,
                                         const std::vector<std::string>& names, std::size_t size,
                                         std::uint8_t* out);

// A watch on one folder: its entries added, removed and renamed, and its files written (not
// those of its subfolders). The system queues what happens; the caller waits on Waitable() with
// its event loop and then takes the queue with Changes().
enum class FolderChangeKind {
    Added,    // a file or folder created under `name`, or renamed or moved to it
    Removed,  // removed, or renamed or moved away from `name`
    // The file's content written: on Linux when a writer closes it, on Windows when the system
    // tells (a write that changes the size at once, others mostly when the writer flushes or
    // closes the file).
    Written,
    // The system lost count (more changes than it queues, the folder itself removed or moved
    // away): anything in the folder may have changed. `name` is empty.
    Lost,
};
struct FolderChange {
    FolderChangeKind kind = FolderChangeKind::Lost;
    std::string name;
    bool operator==(const FolderChange&) const = default;
};
class FolderWatch {
  public:
    // Watches the folder; nothing where it cannot be watched (missing, no folder, not readable,
    // the system's number of watches reached).
    static std::optional<FolderWatch> Open(const std::string& folder);
    FolderWatch(FolderWatch&&) noexcept;
    FolderWatch& operator=(FolderWatch&&) noexcept;
    ~FolderWatch();

    // What to wait on: on Linux a descriptor, readable while changes wait (poll, a socket
    // notifier); on Windows the handle of an event, set while changes wait (the wait functions,
    // an event notifier). It stays the same for the watch's life.
    std::intptr_t Waitable() const;
    // The changes queued since the last call, in the order they happened; none where none
    // waits. It never waits, and leaves Waitable() unready until more changes come.
    std::vector<FolderChange> Changes();

  private:
    struct State;
    explicit FolderWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// A process known by a handle of its own: on Linux a pidfd, on Windows a process handle (which
// also keeps the id from going to another process while it is open). A process id is given to
// another process once its process ended; the handle still names the ended one, so that a
// process that took the id over is never taken for it.
class ProcessHandle {
  public:
    // The process that runs as `id` now; nothing where none does, or where the system gives no
    // handle of it (Linux before 5.3, another user's process on Windows).
    static std::optional<ProcessHandle> Open(long id);
    ProcessHandle(ProcessHandle&& other) noexcept : id_(other.id_), handle_(other.handle_) {
        other.handle_ = kNone;
    }
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    ~ProcessHandle();

    long Id() const { return id_; }
    // Whether the process still runs: false once it ended, even while its parent has not yet
    // collected its exit status.
    bool Running() const;

  private:
    static constexpr std::intptr_t kNone = -1;
    ProcessHandle(long id, std::intptr_t handle) : id_(id), handle_(handle) {}
    long id_ = 0;
    std::intptr_t handle_ = kNone;
};

// The failure of a path that names nothing: "File not found" inside an existing folder,
// "Invalid filename" where its folder part is missing or no folder.
[[noreturn]] void RaiseMissing(const std::string& path);

#ifdef _WIN32
// Windows only, for the program's own calls of the C library and of Win32: a UTF-8 path as the
// Win32 calls take it (see platform_win32.cpp), and UTF-16 text as UTF-8.
std::wstring Win32Path(const std::string& path);
std::string Utf8Of(const wchar_t* text, std::size_t length);
#endif

#ifdef QUORVEL_PLATFORM_HOOKS
// Test builds only: a function run at the start of the layer's calls that change files, given
// the call and its path (empty for a call on an open file, but for Sync, which is given the path
// the file is open under), which may act (create the file another program would create at that
// very moment) or throw (a failure the system would report there). Faults that a system-call
// tracer cannot place precisely are placed here. A transaction syncs its temporary files on
// several threads, so the hook of a Sync may run on any of them, and several at once.
enum class Call { CreateNew, OpenOrCreate, Sync, Rename, RenameNoReplace, WriteAt };
using Hook = std::function<void(Call call, const std::string& path)>;
void SetHook(Hook hook);  // an empty one removes it
#endif

}  // namespace army::platform
