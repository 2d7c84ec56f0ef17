// The platform layer on Windows: every Win32 call of the army library, and the error codes each
// one's callers must tell apart, in this one file. Paths are UTF-8 everywhere else and become
// UTF-16 only here, at the calls. Every file is opened in binary, for reads and writes at
// offsets, shared for reading, writing and deleting, so that a file open here may be renamed
// over as on Linux. What Windows has no counterpart of (owners, extended attributes, a table of
// locks, io_uring) is answered as a file system without it is answered on Linux.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "errors.h"
#include "platform.h"
#include "platformhooks.h"

namespace army::platform {

// A File keeps a Win32 handle in its int: Windows hands out handles that fit in 32 bits and may
// be truncated and extended again (HandleToLong, LongToHandle), so that the interface stays one
// for both systems.
struct Opener {
    static File Make(HANDLE handle) { return File(HandleToLong(handle)); }
    static HANDLE Of(const File& file) { return LongToHandle(file.handle_); }
};

namespace {

// The one byte every writer locks: far beyond any record, so that a lock never stops a reader
// of the data, as the advisory lock on Linux never does.
constexpr DWORD kLockOffsetHigh = 0x40000000;

// Shared every way, as a POSIX file is: a file open here may be read, written, renamed over and
// removed by others meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Folders open too (as open(2) opens them for reading), so that the caller sees what it opened.
constexpr DWORD kOpenFlags = FILE_FLAG_BACKUP_SEMANTICS;

// The attributes a file's owner sets that a replacement keeps, as Flags() reports them. The
// archive bit is the backup tools' mark of a changed file and is left to the system.
constexpr DWORD kOwnerAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) throw IOErrorOfCode(kInvalidFilename);  // no UTF-8
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                          wide.data(), size);
    return wide;
}

std::string Narrow(const wchar_t* text, std::size_t length) {
    if (length == 0) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                           nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), narrow.data(), size, nullptr,
                          nullptr);
    return narrow;
}

// The path as Win32 takes it; "" is the working folder.
std::wstring PathOf(const std::string& path) {
    return path.empty() ? std::wstring(L".") : Wide(path);
}

// The failure a Win32 error code stands for. Windows' own codes for a missing file, a missing
// folder, too many open files and a refused access are the very codes of errors.h.
InOutError ErrorOfCode(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
            return IOErrorOfCode(kFileNotFound);
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
        case ERROR_BAD_PATHNAME:
            return IOErrorOfCode(kInvalidFilename);
        case ERROR_TOO_MANY_OPEN_FILES:
            return IOErrorOfCode(kTooManyOpenFiles);
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return IOErrorOfCode(kAccessDenied);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return IOErrorOfCode(kDiskFull);
        default:
            return InOutError(static_cast<int>(code), "I/O error " + std::to_string(code));
    }
}

InOutError LastError() {
    return ErrorOfCode(::GetLastError());
}

// A missing file inside an existing folder is "File not found"; a path whose folder part is
// missing or no folder is "Invalid filename"; anything else as its code maps.
[[noreturn]] void RaiseForPath(DWORD code, const std::string& path) {
    if (code == ERROR_FILE_NOT_FOUND) {
        const auto folder = path.empty() ? std::nullopt : StatusOf(ParentOf(path));
        if (!folder || folder->kind != FileKind::Directory) throw IOErrorOfCode(kInvalidFilename);
    }
    throw ErrorOfCode(code);
}

HANDLE Open(const std::string& path, DWORD access, DWORD disposition, DWORD flags,
            DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    return ::CreateFileW(PathOf(path).c_str(), access | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                         disposition, attributes | flags, nullptr);
}

// Permission bits as Windows has them: everyone may write unless the file is read-only.
std::uint32_t ModeOfAttributes(DWORD attributes) {
    const std::uint32_t all = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0777 : 0666;
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? all & ~0222u : all;
}

FileKind KindOfAttributes(DWORD attributes, DWORD reparseTag) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && reparseTag == IO_REPARSE_TAG_SYMLINK)
        return FileKind::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::Directory;
    return FileKind::Regular;
}

// The status of an open handle; `asLink` where a symbolic link itself was opened.
FileStatus StatusOfHandle(HANDLE handle, bool asLink = false) {
    FileStatus status;
    switch (::GetFileType(handle)) {
        case FILE_TYPE_DISK:
            break;
        case FILE_TYPE_CHAR:
            status.kind = FileKind::CharacterDevice;
            return status;
        case FILE_TYPE_PIPE:
            status.kind = FileKind::Fifo;
            return status;
        default:
            if (::GetLastError() != NO_ERROR) throw LastError();
            return status;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) throw LastError();
    status.id = {info.dwVolumeSerialNumber,
                 (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    DWORD tag = 0;
    if (asLink && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FILE_ATTRIBUTE_TAG_INFO tagInfo{};
        if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tagInfo, sizeof tagInfo))
            tag = tagInfo.ReparseTag;
    }
    status.kind = KindOfAttributes(info.dwFileAttributes, tag);
    status.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                            info.nFileSizeLow);
    status.links = info.nNumberOfLinks;
    status.mode = ModeOfAttributes(info.dwFileAttributes);
    return status;
}

// The status of what the path names, a symbolic link followed unless `asLink`; the Win32 error
// where it cannot be had.
std::optional<FileStatus> StatusOfPath(const std::string& path, bool asLink, DWORD& error) {
    const HANDLE handle =
        Open(path, 0, OPEN_EXISTING, kOpenFlags | (asLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0));
    if (handle == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        return std::nullopt;
    }
    const File open = Opener::Make(handle);  // closed on every way out
    try {
        return StatusOfHandle(handle, asLink);
    } catch (const InOutError&) {
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
}

DWORD AttributesOf(HANDLE handle) {
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info))
        throw LastError();
    return info.FileAttributes;
}

// Sets a file's attributes, its times left as they are; false where the file system refuses.
bool SetAttributes(HANDLE handle, DWORD attributes) {
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)) return false;
    if (info.FileAttributes == attributes) return true;
    info.CreationTime.QuadPart = info.LastAccessTime.QuadPart = 0;  // 0: left as they are
    info.LastWriteTime.QuadPart = info.ChangeTime.QuadPart = 0;
    info.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return ::SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info) != 0;
}

// The path an open file is open under, as the system tells: the hook of a sync is given it.
std::string PathOfHandle(HANDLE handle) {
    wchar_t buf[MAX_PATH * 4];
    const DWORD n = ::GetFinalPathNameByHandleW(handle, buf, static_cast<DWORD>(std::size(buf)),
                                                FILE_NAME_NORMALIZED);
    if (n == 0 || n >= std::size(buf)) return {};
    std::wstring_view path(buf, n);
    if (path.starts_with(L"\\\\?\\")) path.remove_prefix(4);
    return Narrow(path.data(), path.size());
}

// The rename of Windows 10 1607 that takes flags; mingw-w64 declares it only for a later
// _WIN32_WINNT than the one of Windows 10.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Renames over an existing file with POSIX semantics: one atomic step, even while the file
// replaced is open (NTFS on Windows 10 1607 and later). False where the system or the file
// system has no such rename, for the caller's fallback.
bool RenamePosix(const std::string& from, const std::string& to) {
    const HANDLE handle = Open(from, DELETE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) RaiseForPath(::GetLastError(), from);
    const File open = Opener::Make(handle);
    const std::wstring target = Wide(to);
    const std::size_t size = sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t);
    const auto buffer = std::make_unique<std::uint8_t[]>(size);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.get());
    info->Flags = FILE_RENAME_FLAG_POSIX_SEMANTICS | FILE_RENAME_FLAG_REPLACE_IF_EXISTS;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), info->FileName);
    info->FileName[target.size()] = L'\0';
    if (::SetFileInformationByHandle(handle, kFileRenameInfoEx, info, static_cast<DWORD>(size)))
        return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
        error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED)
        return false;
    throw ErrorOfCode(error);
}

// Windows locks no folder: a folder's lock is the lock of a file of its own in the temporary
// folder, named for the folder's identity, held open as long as the folder's File. These are
// those files, by the folder's handle.
std::mutex folderLocksMutex;
std::map<int, HANDLE> folderLocks;

// The handle whose byte is locked for `file`: the file itself, or its folder's lock file.
HANDLE LockHandleOf(int key, HANDLE handle) {
    const FileStatus status = StatusOfHandle(handle);
    if (status.kind != FileKind::Directory) return handle;
    const std::lock_guard<std::mutex> hold(folderLocksMutex);
    if (const auto found = folderLocks.find(key); found != folderLocks.end()) return found->second;
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(static_cast<DWORD>(std::size(temp)), temp);
    if (n == 0 || n > MAX_PATH) throw LastError();
    std::wstring path = std::wstring(temp, n) + L"quorvel-folder-locks";
    (void)::CreateDirectoryW(path.c_str(), nullptr);
    path += L"\\" + std::to_wstring(status.id.device) + L"-" + std::to_wstring(status.id.index);
    const HANDLE lock = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock == INVALID_HANDLE_VALUE) throw LastError();
    folderLocks.emplace(key, lock);
    return lock;
}

// Closes a handle, and the lock file of a folder's handle with it.
BOOL CloseWithLock(int key) {
    {
        const std::lock_guard<std::mutex> hold(folderLocksMutex);
        if (const auto found = folderLocks.find(key); found != folderLocks.end()) {
            ::CloseHandle(found->second);
            folderLocks.erase(found);
        }
    }
    return ::CloseHandle(LongToHandle(key));
}

bool IsWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

}  // namespace

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0) (void)CloseWithLock(handle_);
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

File::~File() {
    if (handle_ >= 0) (void)CloseWithLock(handle_);
}

void File::Close() {
    const int handle = handle_;
    handle_ = -1;
    if (!CloseWithLock(handle)) throw LastError();
}

FileStatus File::Status() const {
    return StatusOfHandle(Opener::Of(*this));
}

std::optional<File> File::Reopen() const {
    const HANDLE handle =
        ::ReOpenFile(Opener::Of(*this), GENERIC_READ | GENERIC_WRITE, kShareAll, kOpenFlags);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    return Opener::Make(handle);
}

std::size_t File::ReadAt(std::uint8_t* buf, std::size_t size, std::int64_t offset) const {
    std::size_t got = 0;
    while (got < size) {
        const auto at = static_cast<std::uint64_t>(offset) + got;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        const auto want = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(Opener::Of(*this), buf + got, want, &n, &where)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            throw LastError();
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

void File::WriteAt(const std::uint8_t* buf, std::size_t size, std::int64_t offset) {
    QUORVEL_HOOK(Call::WriteAt);
    std::size_t put = 0;
    while (put < size) {
        const auto at = static_cast<std::uint64_t>(offset) + put;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        const auto want = static_cast<DWORD>(std::min<std::size_t>(size - put, 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(Opener::Of(*this), buf + put, want, &n, &where)) throw LastError();
        if (n == 0) throw IOErrorOfCode(kDiskFull);
        put += n;
    }
}

void File::Sync() {
    QUORVEL_HOOK(Call::Sync, PathOfHandle(Opener::Of(*this)));
    if (!::FlushFileBuffers(Opener::Of(*this))) throw LastError();
}

void File::Truncate(std::int64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (!::SetFileInformationByHandle(Opener::Of(*this), FileEndOfFileInfo, &end, sizeof end))
        throw LastError();
}

namespace {

// Takes the lock byte; false where `wait` is false and another holds it in a mode that excludes.
bool LockByte(HANDLE handle, bool shared, bool wait) {
    OVERLAPPED where{};
    where.OffsetHigh = kLockOffsetHigh;
    const DWORD flags =
        (shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK) | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (::LockFileEx(handle, flags, 0, 1, 0, &where)) return true;
    const DWORD error = ::GetLastError();
    if (!wait && (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)) return false;
    throw ErrorOfCode(error);
}

}  // namespace

void File::Lock(bool shared) {
    (void)LockByte(LockHandleOf(handle_, Opener::Of(*this)), shared, true);
}

bool File::TryLock(bool shared) {
    return LockByte(LockHandleOf(handle_, Opener::Of(*this)), shared, false);
}

namespace {

// The volume flag of a file system whose renames take POSIX semantics (NTFS on Windows 10 1607
// and later); mingw-w64 does not name it.
constexpr DWORD kSupportsPosixRename = 0x00000400;

// Whether a file on this handle's volume can take the place of a file that is open (held by
// this program's lock among others): only with a POSIX rename. Elsewhere (FAT, Wine) the rename
// over an open file is refused.
bool ReplacesOpenFiles(HANDLE handle) {
    DWORD flags = 0;
    if (!::GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        return false;
    return (flags & kSupportsPosixRename) != 0;
}

}  // namespace

// Windows files have no owner and group of the POSIX kind: Status() reports 0 for both, and only
// that is kept. A file system where a new file cannot replace an open one keeps no identity of a
// replacement at all: false there, so that the file is written in place, as on Linux a file
// system that keeps no owner is.
bool File::SetOwner(std::uint32_t owner, std::uint32_t group) {
    return owner == 0 && group == 0 && ReplacesOpenFiles(Opener::Of(*this));
}

// The write bits are the read-only attribute; the other bits have no counterpart and are kept
// as they are.
bool File::SetMode(std::uint32_t mode) {
    const HANDLE handle = Opener::Of(*this);
    const DWORD attributes = AttributesOf(handle);
    const DWORD wanted = (mode & 0200) != 0 ? attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}
                                            : attributes | FILE_ATTRIBUTE_READONLY;
    return SetAttributes(handle, wanted);
}

// The attributes an owner sets (hidden, system, not indexed) stand for the inode flags.
std::uint32_t File::Flags() const {
    return AttributesOf(Opener::Of(*this)) & kOwnerAttributes;
}

bool File::SetFlags(std::uint32_t flags) {
    const HANDLE handle = Opener::Of(*this);
    const DWORD attributes = AttributesOf(handle);
    return SetAttributes(handle, (attributes & ~kOwnerAttributes) | (flags & kOwnerAttributes));
}

// No attribute pins a file on Windows: a read-only file is refused for writing before.
bool FlagsPinFile(std::uint32_t) {
    return false;
}

// Extended attributes of the Linux kind: none, as on a file system that keeps none.
std::vector<std::string> File::AttributeNames() const {
    return {};
}

std::string File::AttributeValue(const std::string&) const {
    throw IOErrorOfCode(kFileNotFound);
}

bool File::SetAttribute(const std::string&, const std::string&) {
    return false;
}

bool File::RemoveAttribute(const std::string&) {
    return false;
}

File OpenForReading(const std::string& path) {
    const HANDLE handle = Open(path, GENERIC_READ, OPEN_EXISTING, kOpenFlags);
    if (handle == INVALID_HANDLE_VALUE) RaiseForPath(::GetLastError(), path);
    return Opener::Make(handle);
}

std::optional<File> OpenForReadingNoLink(const std::string& path) {
    const HANDLE handle =
        Open(path, GENERIC_READ, OPEN_EXISTING, kOpenFlags | FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) RaiseForPath(::GetLastError(), path);
    File file = Opener::Make(handle);
    if (StatusOfHandle(handle, true).kind == FileKind::Link) return std::nullopt;
    return file;
}

std::optional<File> OpenForWriting(const std::string& path) {
    const HANDLE handle = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, kOpenFlags);
    if (handle != INVALID_HANDLE_VALUE) return Opener::Make(handle);
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
        error == ERROR_SHARING_VIOLATION) {
        return std::nullopt;
    }
    RaiseForPath(error, path);
}

std::optional<File> CreateNew(const std::string& path, std::uint32_t mode) {
    QUORVEL_HOOK(Call::CreateNew, path);
    const DWORD attributes = (mode & 0200) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    const HANDLE handle =
        Open(path, GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT, attributes);
    if (handle != INVALID_HANDLE_VALUE) return Opener::Make(handle);
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED) return std::nullopt;
    RaiseForPath(error, path);
}

File OpenOrCreate(const std::string& path, std::uint32_t mode) {
    QUORVEL_HOOK(Call::OpenOrCreate, path);
    const DWORD attributes = (mode & 0200) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    const HANDLE handle = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS,
                               FILE_FLAG_OPEN_REPARSE_POINT, attributes);
    if (handle == INVALID_HANDLE_VALUE) RaiseForPath(::GetLastError(), path);
    return Opener::Make(handle);
}

File OpenFolder(const std::string& folder) {
    const HANDLE handle = Open(folder, GENERIC_READ, OPEN_EXISTING, kOpenFlags);
    if (handle == INVALID_HANDLE_VALUE) RaiseForPath(::GetLastError(), folder);
    return Opener::Make(handle);
}

std::optional<FileStatus> StatusOf(const std::string& path) {
    DWORD error = 0;
    return StatusOfPath(path, false, error);
}

FileStatus StatusOrRaise(const std::string& path) {
    DWORD error = 0;
    if (const std::optional<FileStatus> status = StatusOfPath(path, false, error)) return *status;
    RaiseForPath(error, path);
}

std::optional<FileStatus> LinkStatusOf(const std::string& path) {
    DWORD error = 0;
    return StatusOfPath(path, true, error);
}

bool IsMissing(const std::string& path) {
    if (::GetFileAttributesW(PathOf(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool Exists(const std::string& path) {
    return ::GetFileAttributesW(PathOf(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// NTFS and FAT fold case: the last name is spelled as the folder lists it, so that every
// spelling of one file gives one path and a save keeps the file's name. Symbolic links, rare on
// Windows, are not followed here: the path is taken as it is.
std::string ResolveLinks(std::string path) {
    const std::string name = BaseNameOf(path);
    if (name.empty() || name == "." || name == ".." || IsWildcard(path)) return path;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(PathOf(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return path;
    ::FindClose(search);
    const std::string stored = Narrow(found.cFileName, std::wcslen(found.cFileName));
    if (stored == name) return path;
    return path.substr(0, path.size() - name.size()) + stored;
}

Removed RemoveFile(const std::string& path) {
    if (::DeleteFileW(PathOf(path).c_str())) return Removed::Yes;
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Removed::Missing;
    if (error == ERROR_ACCESS_DENIED) return Removed::Refused;
    throw ErrorOfCode(error);
}

void RemoveQuietly(const std::string& path) noexcept {
    try {
        (void)::DeleteFileW(PathOf(path).c_str());
    } catch (const InOutError&) {
        // a path that is no UTF-8 names no file of ours
    }
}

// Replacing is a rename with POSIX semantics where the file system has it (atomic, also while
// readers hold the file open); elsewhere (FAT, Wine) MoveFileExW, which replaces in one call
// that Windows does not promise to be atomic.
void Rename(const std::string& from, const std::string& to) {
    QUORVEL_HOOK(Call::Rename, to);
    if (RenamePosix(from, to)) return;
    if (!::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw LastError();
    }
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    QUORVEL_HOOK(Call::RenameNoReplace, to);
    if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
    throw ErrorOfCode(error);
}

// A rename on Windows lasts once MoveFileExW returns with MOVEFILE_WRITE_THROUGH: there is no
// folder to sync.
void SyncFolder(const std::string&) noexcept {}

std::uint32_t NewFileMode() {
    return 0666;
}

// Windows has no limit of open files of the POSIX kind, only the memory handles take.
std::optional<std::uint64_t> RaiseOpenFileLimit() {
    return std::numeric_limits<std::uint64_t>::max();
}

long ProcessId() {
    return static_cast<long>(::GetCurrentProcessId());
}

// Windows counts handles of every kind, not files: the count is not known.
std::optional<std::size_t> OpenFileCount() {
    return std::nullopt;
}

// Windows tells nobody who holds a byte-range lock.
std::vector<LockOwner> LockOwnersOf(FileId) {
    return {};
}

std::vector<std::vector<long>> LockingProcessesOf(const std::vector<FileId>& files) {
    return std::vector<std::vector<long>>(files.size());
}

void RemoveInFolderQuietly(const File& folder, const std::string& name) noexcept {
    try {
        const std::string path = PathOfHandle(Opener::Of(folder));
        if (!path.empty()) (void)::DeleteFileW(Wide(JoinPath(path, name)).c_str());
    } catch (const InOutError&) {
        // a name that is no UTF-8 names no file of ours
    }
}

unsigned UsableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 1;
    return static_cast<unsigned>(std::max(1, std::popcount(static_cast<std::uint64_t>(process))));
}

namespace {

// Why a folder could not be listed that is missing or no folder, as Linux says it: "Invalid
// filename" where the path is, or leads through, something that is no folder, "File not found"
// where it leads nowhere. Windows reports both as a path not found.
InOutError NoFolderAt(const std::string& folder) {
    for (std::string path = folder;;) {
        if (const std::optional<FileStatus> status = StatusOf(path)) {
            return IOErrorOfCode(status->kind == FileKind::Directory ? kFileNotFound
                                                                     : kInvalidFilename);
        }
        const std::string parent = ParentOf(path);
        if (parent == path) return IOErrorOfCode(kFileNotFound);
        path = parent;
    }
}

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& folder) {
    const std::wstring pattern = PathOf(JoinPath(folder.empty() ? "." : folder, "*"));
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                           FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return {};  // not even "." (a drive's root)
        if (error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY) throw NoFolderAt(folder);
        throw ErrorOfCode(error);
    }
    const std::unique_ptr<void, BOOL (*)(HANDLE)> hold(search, ::FindClose);
    std::vector<FolderEntry> entries;
    do {
        const std::string name = Narrow(found.cFileName, std::wcslen(found.cFileName));
        if (name == "." || name == "..") continue;
        const FileKind kind = KindOfAttributes(found.dwFileAttributes, found.dwReserved0);
        entries.push_back({name, kind, 0});
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    if (error != ERROR_NO_MORE_FILES) throw ErrorOfCode(error);
    return entries;
}

// No system call opens and reads many files at once: each file is read by itself.
std::optional<FolderRead> ReadFileStarts(const std::string&, const std::vector<std::string>&,
                                         std::size_t, std::uint8_t*) {
    return std::nullopt;
}

void RaiseMissing(const std::string& path) {
    RaiseForPath(ERROR_FILE_NOT_FOUND, path);
}

}  // namespace army::platform
