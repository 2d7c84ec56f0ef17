// The platform layer on Windows: every Win32 call of the army library, and the error codes each
// one's callers must tell apart, in this one file. Paths are UTF-8 everywhere else and become
// UTF-16 only here, at the calls. Every file is opened in binary, for reads and writes at
// offsets, shared for reading, writing and deleting, so that a file open here may be renamed
// over as on Linux. What Windows has no counterpart of (POSIX owners and permission bits, inode
// flags, a table of locks, io_uring) is answered as a file system without it is answered on
// Linux, or by its nearest kin (the read-only attribute for the write bits, the hidden, system
// and not-indexed attributes for the inode flags). What a replacement keeps that Linux keeps in
// extended attributes, Windows keeps in the security descriptor (the owner and the access lists)
// and in named streams: they are this layer's attributes (File::AttributeNames), so that the
// one copy of a file's identity (fileidentity.cpp) serves both systems.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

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

// From this length on a path gets the "\\?\" prefix: the limit of a folder's path in
// CreateDirectoryW (MAX_PATH less room for an 8.3 name), which the file calls' MAX_PATH exceeds.
constexpr std::size_t kLongPath = MAX_PATH - 12;

// A long path in the form that lifts MAX_PATH: full ("." and ".." resolved, '/' turned into
// '\', which "\\?\" leaves to the caller) and prefixed, "\\?\UNC\" for a share. The
// program's manifest does not claim longPathAware, which only Windows 10 1607 and later honour
// and only where the system's LongPathsEnabled is set: the prefix works everywhere.
std::wstring LongPathOf(const std::wstring& path) {
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD n = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size) return path;
    full.resize(n);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The path as Win32 takes it; "" is the working folder.
std::wstring TextOfPath(const std::string& path) {
    if (path.empty()) return L".";
    std::wstring wide = Wide(path);
    return wide.size() >= kLongPath ? LongPathOf(wide) : wide;
}

// The same for a call that opens or changes the file: a path naming a device of Windows (NUL,
// CON, COM1, aux.arm) is refused before any call opens the device.
std::wstring PathOf(const std::string& path) {
    CheckNotWindowsDevice(path);
    return TextOfPath(path);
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

bool IsWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

// A missing file inside an existing folder is "File not found"; a path whose folder part is
// missing or no folder is "Invalid filename"; anything else as its code maps. A name holding '*' or
// '?', which no Windows file has, is a pattern that matched nothing: no such file, as a missing
// one.
[[noreturn]] void RaiseForPath(DWORD code, const std::string& path) {
    if (code == ERROR_INVALID_NAME && IsWildcard(BaseNameOf(path))) code = ERROR_FILE_NOT_FOUND;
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

// Whether a GetFileInformationByHandleEx class is one the system or the file system does not
// answer at all (as opposed to a failure of this one call).
bool Unanswered(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION ||
           error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_LEVEL ||
           error == ERROR_CALL_NOT_IMPLEMENTED;
}

// The identity of an open file: the 128-bit id of FILE_ID_INFO where the system answers it (the
// ids of ReFS need all 128 bits; NTFS gives its 64-bit index there, widened, with the volume's
// 64-bit serial number), else the 64-bit index of GetFileInformationByHandle with the 32-bit
// serial number (FAT, network shares, Windows before 8). A volume answers the one way or the
// other for all its files, so that one file has one identity. Wine 8 answers FILE_ID_INFO with
// the inode number in the low half, 0 in the high half: only ReFS shows an id of 128 bits.
FileId IdOfHandle(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info) {
    FILE_ID_INFO wide{};
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &wide, sizeof wide)) {
        static_assert(sizeof wide.FileId.Identifier == 16);
        std::uint64_t low = 0, high = 0;  // the identifier's bytes are little-endian
        std::memcpy(&low, wide.FileId.Identifier, sizeof low);
        std::memcpy(&high, wide.FileId.Identifier + sizeof low, sizeof high);
        // A server that answers the class without knowing ids answers 0 for every file.
        if (low != 0 || high != 0) return {wide.VolumeSerialNumber, low, high};
    } else if (const DWORD error = ::GetLastError(); !Unanswered(error)) {
        throw ErrorOfCode(error);
    }
    return {info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, 0};
}

// Windows counts time in steps of 100 ns since 1601-01-01 UTC; these are the steps to 1970.
constexpr std::int64_t kTicksBefore1970 = 116'444'736'000'000'000;

// A Windows time in nanoseconds since 1970-01-01 UTC, held to what 64 bits of them can say
// (the years 1678 to 2262).
std::int64_t NanosecondsOf(std::int64_t ticks) {
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max() / 100;
    return std::clamp(ticks - kTicksBefore1970, -kMost, kMost) * 100;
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
    status.id = IdOfHandle(handle, info);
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
    // The change time is FILE_BASIC_INFO's only; FAT keeps none (0) and gets the write time.
    std::int64_t modified = (static_cast<std::int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                            info.ftLastWriteTime.dwLowDateTime;
    std::int64_t changed = 0;
    if (FILE_BASIC_INFO basic{};
        ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        modified = basic.LastWriteTime.QuadPart;
        changed = basic.ChangeTime.QuadPart;
    }
    status.modifiedNs = NanosecondsOf(modified);
    status.changedNs = NanosecondsOf(changed != 0 ? changed : modified);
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

// Windows refuses to open a read-only file for writing. Wine lets root open one, as it keeps the
// attribute as the Unix permission bits, which deny root nothing: the attribute is checked on
// the open handle too, so that a read-only file is refused for writing wherever this runs.
bool IsReadOnly(HANDLE handle) {
    return (AttributesOf(handle) & FILE_ATTRIBUTE_READONLY) != 0;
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

// The path the open file has now, as the system gives it to reach it again (\\?\C:\...).
std::wstring FullPathOfHandle(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) throw LastError();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(n + 1);
    }
}

// The same as the program spells paths, without "\\?\" ("\\server\share" for a share's), or
// nothing where the system does not tell: the hook of a sync is given it.
std::string PathOfHandle(HANDLE handle) {
    std::wstring full;
    try {
        full = FullPathOfHandle(handle);
    } catch (const InOutError&) {
        return {};
    }
    std::wstring_view path(full);
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        return "\\\\" + Narrow(path.data() + 8, path.size() - 8);
    }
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
    const std::wstring target = PathOf(to);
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
    if (Unanswered(error)) return false;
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
    if (status.id.indexHigh != 0) path += L"-" + std::to_wstring(status.id.indexHigh);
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
    File file = Opener::Make(handle);
    if (IsReadOnly(handle)) return std::nullopt;
    return file;
}

namespace {

// Where a read or write of a synchronous handle starts: `done` bytes after `offset`.
OVERLAPPED OffsetOf(std::int64_t offset, std::size_t done) {
    const auto at = static_cast<std::uint64_t>(offset) + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    return where;
}

// How much of the `size - done` bytes left one ReadFile or WriteFile takes: at most 1 GiB.
DWORD ChunkOf(std::size_t size, std::size_t done) {
    return static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
}

}  // namespace

std::size_t File::ReadAt(std::uint8_t* buf, std::size_t size, std::int64_t offset) const {
    std::size_t got = 0;
    while (got < size) {
        OVERLAPPED where = OffsetOf(offset, got);
        DWORD n = 0;
        if (!::ReadFile(Opener::Of(*this), buf + got, ChunkOf(size, got), &n, &where)) {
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
        OVERLAPPED where = OffsetOf(offset, put);
        DWORD n = 0;
        if (!::WriteFile(Opener::Of(*this), buf + put, ChunkOf(size, put), &n, &where))
            throw LastError();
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

namespace {

// The attribute that stands for the security descriptor: owner, group and access list (and the
// audit list where the process may read it), as a self-relative descriptor. Every other
// attribute is a named stream, by its full name (":name:$DATA"), which always begins with a
// colon, so that the two never meet, and sorts before this name: a replacement's streams are
// written (KeepIdentity copies attributes in the order of their names) while its access list
// is still the one its creator was given, before the replaced file's takes its place.
constexpr std::string_view kSecurityAttribute = "security";

DWORD VolumeFlagsOf(HANDLE handle) {
    DWORD flags = 0;
    if (!::GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        return 0;
    return flags;
}

// Whether the process may read and set audit lists (SACLs): it holds the privilege for them
// (SeSecurityPrivilege, which administrators hold), enabled here, once for the process, since a
// replacement cannot keep an audit list it cannot read. Without it the audit list is neither
// read nor set: a replacement gets the one its folder hands down, as any new file does.
bool MayAudit() {
    static const bool enabled = [] {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                                &token))
            return false;
        TOKEN_PRIVILEGES wanted{};
        wanted.PrivilegeCount = 1;
        wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        bool ok = ::LookupPrivilegeValueW(nullptr, SE_SECURITY_NAME, &wanted.Privileges[0].Luid) &&
                  ::AdjustTokenPrivileges(token, FALSE, &wanted, 0, nullptr, nullptr);
        // AdjustTokenPrivileges succeeds without the privilege too, saying so only here.
        ok = ok && ::GetLastError() == ERROR_SUCCESS;
        ::CloseHandle(token);
        return ok;
    }();
    return enabled;
}

// The same file opened again with `access` for its security descriptor; nothing where the
// process may not (the audit list without the privilege).
std::optional<File> ReopenFor(HANDLE handle, DWORD access) {
    const HANDLE again = ::ReOpenFile(handle, access, kShareAll, kOpenFlags);
    if (again == INVALID_HANDLE_VALUE) return std::nullopt;
    return Opener::Make(again);
}

struct LocalFreer {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

std::string SecurityOf(HANDLE handle) {
    SECURITY_INFORMATION what =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    std::optional<File> audit;
    if (MayAudit()) audit = ReopenFor(handle, READ_CONTROL | ACCESS_SYSTEM_SECURITY);
    if (audit) what |= SACL_SECURITY_INFORMATION;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = ::GetSecurityInfo(audit ? Opener::Of(*audit) : handle, SE_FILE_OBJECT, what,
                                          nullptr, nullptr, nullptr, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) throw ErrorOfCode(error);
    const std::unique_ptr<void, LocalFreer> hold(descriptor);
    const auto* bytes = static_cast<const char*>(descriptor);
    return std::string(bytes, ::GetSecurityDescriptorLength(descriptor));
}

// Whether the Win32 error of a security call says the process may not do it (another owner
// than itself, an audit list without the privilege), as opposed to a failure to report.
bool Forbidden(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_OWNER ||
           error == ERROR_PRIVILEGE_NOT_HELD || error == ERROR_INVALID_PRIMARY_GROUP;
}

// Gives the file the security descriptor `value` (as SecurityOf made it): the owner and group
// where they differ from the file's own (changing them needs WRITE_OWNER, and giving another
// user's ownership a privilege), the access list, protected from inheritance or not as it was,
// and the audit list where `value` holds one. False where the process may not. Wine 8 takes
// the call and keeps nothing of it (it answers an access list made of the Unix permission bits),
// so that only Windows shows a descriptor kept.
bool SetSecurity(HANDLE handle, const std::string& value) {
    // A copy in memory aligned as a descriptor must be.
    std::vector<std::uint64_t> aligned((value.size() + 7) / 8);
    std::memcpy(aligned.data(), value.data(), value.size());
    const PSECURITY_DESCRIPTOR descriptor = aligned.data();
    // Bytes that are no descriptor (SecurityOf makes none such) cannot be given to a file.
    if (value.size() < SECURITY_DESCRIPTOR_MIN_LENGTH || !::IsValidSecurityDescriptor(descriptor) ||
        ::GetSecurityDescriptorLength(descriptor) > value.size())
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    PSID owner = nullptr, group = nullptr;
    BOOL defaulted = FALSE, hasDacl = FALSE, hasSacl = FALSE;
    PACL dacl = nullptr, sacl = nullptr;
    if (!::GetSecurityDescriptorControl(descriptor, &control, &revision) ||
        !::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        !::GetSecurityDescriptorGroup(descriptor, &group, &defaulted) ||
        !::GetSecurityDescriptorDacl(descriptor, &hasDacl, &dacl, &defaulted) ||
        !::GetSecurityDescriptorSacl(descriptor, &hasSacl, &sacl, &defaulted))
        throw LastError();

    SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
    PSID ownNow = nullptr, groupNow = nullptr;
    PSECURITY_DESCRIPTOR now = nullptr;
    const DWORD read = ::GetSecurityInfo(handle, SE_FILE_OBJECT,
                                         OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                                         &ownNow, &groupNow, nullptr, nullptr, &now);
    if (read != ERROR_SUCCESS) throw ErrorOfCode(read);
    const std::unique_ptr<void, LocalFreer> hold(now);
    if (owner && !(ownNow && ::EqualSid(owner, ownNow))) what |= OWNER_SECURITY_INFORMATION;
    if (group && !(groupNow && ::EqualSid(group, groupNow))) what |= GROUP_SECURITY_INFORMATION;
    // A DACL that is not there (no list at all) lets everyone in, and is copied as such.
    const auto setOn = [&](HANDLE on) {
        return ::SetSecurityInfo(on, SE_FILE_OBJECT, what, owner, group, hasDacl ? dacl : nullptr,
                                 nullptr);
    };
    DWORD set = setOn(handle);
    // A file opened for writing only (not by its creator, who was given the rights) is opened
    // again for the rights the change needs, where the file's access list grants them.
    const DWORD rights =
        WRITE_DAC |
        ((what & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION)) != 0 ? WRITE_OWNER : 0);
    if (set == ERROR_ACCESS_DENIED) {
        if (const std::optional<File> again = ReopenFor(handle, READ_CONTROL | rights))
            set = setOn(Opener::Of(*again));
    }
    if (set != ERROR_SUCCESS) {
        if (Forbidden(set)) return false;
        throw ErrorOfCode(set);
    }
    if (!hasSacl) return true;
    const std::optional<File> audit =
        MayAudit() ? ReopenFor(handle, ACCESS_SYSTEM_SECURITY) : std::nullopt;
    if (!audit) return false;
    const DWORD audited =
        ::SetSecurityInfo(Opener::Of(*audit), SE_FILE_OBJECT,
                          SACL_SECURITY_INFORMATION | ((control & SE_SACL_PROTECTED) != 0
                                                           ? PROTECTED_SACL_SECURITY_INFORMATION
                                                           : UNPROTECTED_SACL_SECURITY_INFORMATION),
                          nullptr, nullptr, nullptr, sacl);
    if (audited == ERROR_SUCCESS) return true;
    if (Forbidden(audited)) return false;
    throw ErrorOfCode(audited);
}

// The names of the file's named data streams (":name:$DATA"), the unnamed one, the file's
// bytes, left out. GetFileInformationByHandleEx asks the open file itself, never a path, as
// FindFirstStreamW would, whose path may name another file by then. Wine 8 answers neither
// (ERROR_INVALID_FUNCTION here, ERROR_HANDLE_EOF there), and its volumes say they have no
// streams, so that it never comes here.
std::vector<std::string> StreamNamesOf(HANDLE handle) {
    std::vector<std::uint64_t> buffer(512);  // FILE_STREAM_INFO is aligned to 8 bytes
    for (;;) {
        const auto size = static_cast<DWORD>(buffer.size() * sizeof buffer[0]);
        if (::GetFileInformationByHandleEx(handle, FileStreamInfo, buffer.data(), size)) break;
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) return {};  // not even the unnamed stream
        if (error != ERROR_MORE_DATA || buffer.size() >= (std::size_t{1} << 24)) {
            throw ErrorOfCode(error);
        }
        buffer.resize(buffer.size() * 2);
    }
    std::vector<std::string> names;
    const auto* at = reinterpret_cast<const std::uint8_t*>(buffer.data());
    for (;;) {
        const auto* entry = reinterpret_cast<const FILE_STREAM_INFO*>(at);
        const std::wstring_view name(entry->StreamName, entry->StreamNameLength / sizeof(wchar_t));
        if (name != L"::$DATA" && name.ends_with(L":$DATA")) {
            names.push_back(Narrow(name.data(), name.size()));
        }
        if (entry->NextEntryOffset == 0) break;
        at += entry->NextEntryOffset;
    }
    return names;
}

// Opens the named stream `name` of the open file: through the path the file has now, and
// refused (nothing) where that path names another file by the time it is opened, which a
// stream of the file's own shows by its identity, the file's.
std::optional<File> OpenStream(HANDLE handle, const std::string& name, DWORD access,
                               DWORD disposition) {
    const std::wstring path = FullPathOfHandle(handle) + Wide(name);
    const HANDLE stream = ::CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, kShareAll,
                                        nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stream == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) return std::nullopt;
        throw ErrorOfCode(error);
    }
    File file = Opener::Make(stream);
    if (StatusOfHandle(stream).id != StatusOfHandle(handle).id) return std::nullopt;
    return file;
}

// Whether `name` is a named stream the file may have: a stream's full name, on a volume that
// has named streams (without them a stream's name would name a file of its own, under Wine).
bool MayBeStreamOf(HANDLE handle, const std::string& name) {
    return name.starts_with(':') && name.ends_with(":$DATA") && name != "::$DATA" &&
           (VolumeFlagsOf(handle) & FILE_NAMED_STREAMS) != 0;
}

}  // namespace

// The security descriptor where the volume keeps one (NTFS, ReFS; not FAT), then the named
// streams where the volume has them (NTFS, ReFS). Wine 8 keeps descriptors but has no named
// streams: it lists none, and a name with a stream in it names a file of its own there.
std::vector<std::string> File::AttributeNames() const {
    const HANDLE handle = Opener::Of(*this);
    const DWORD volume = VolumeFlagsOf(handle);
    std::vector<std::string> names;
    if ((volume & FILE_PERSISTENT_ACLS) != 0) names.emplace_back(kSecurityAttribute);
    if ((volume & FILE_NAMED_STREAMS) != 0) {
        for (std::string& name : StreamNamesOf(handle))
            names.push_back(std::move(name));
    }
    return names;
}

std::string File::AttributeValue(const std::string& name) const {
    const HANDLE handle = Opener::Of(*this);
    if (name == kSecurityAttribute) return SecurityOf(handle);
    if (!MayBeStreamOf(handle, name)) throw IOErrorOfCode(kFileNotFound);
    std::optional<File> stream = OpenStream(handle, name, GENERIC_READ, OPEN_EXISTING);
    if (!stream) throw IOErrorOfCode(kAccessDenied);
    std::string value(static_cast<std::size_t>(stream->Status().size), '\0');
    value.resize(stream->ReadAt(reinterpret_cast<std::uint8_t*>(value.data()), value.size()));
    stream->Close();
    return value;
}

bool File::SetAttribute(const std::string& name, const std::string& value) {
    const HANDLE handle = Opener::Of(*this);
    if (name == kSecurityAttribute) return SetSecurity(handle, value);
    if (!MayBeStreamOf(handle, name)) return false;
    std::optional<File> stream = OpenStream(handle, name, GENERIC_WRITE, CREATE_ALWAYS);
    if (!stream) return false;
    stream->WriteAt(reinterpret_cast<const std::uint8_t*>(value.data()), value.size(), 0);
    stream->Close();
    return true;
}

// A file always has a security descriptor where its volume keeps them: it cannot be removed.
bool File::RemoveAttribute(const std::string& name) {
    const HANDLE handle = Opener::Of(*this);
    if (!MayBeStreamOf(handle, name)) return false;
    std::optional<File> stream = OpenStream(handle, name, DELETE, OPEN_EXISTING);
    if (!stream) return false;
    FILE_DISPOSITION_INFO remove{};
    remove.DeleteFile = TRUE;
    const bool removed = ::SetFileInformationByHandle(Opener::Of(*stream), FileDispositionInfo,
                                                      &remove, sizeof remove) != 0;
    stream->Close();
    return removed;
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
    if (handle != INVALID_HANDLE_VALUE) {
        File file = Opener::Make(handle);
        if (IsReadOnly(handle)) return std::nullopt;
        return file;
    }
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
    // The creator of a file is given every access it asks for on the handle it creates it with:
    // changing the security descriptor too, for the identity of a file it replaces.
    const HANDLE handle = Open(path, GENERIC_WRITE | WRITE_DAC | WRITE_OWNER, CREATE_NEW,
                               FILE_FLAG_OPEN_REPARSE_POINT, attributes);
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
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    File file = Opener::Make(handle);
    // A new file created read-only is writable through the handle that created it.
    if (existed && IsReadOnly(handle)) throw ErrorOfCode(ERROR_ACCESS_DENIED);
    return file;
}

File OpenFolder(const std::string& folder) {
    const HANDLE handle = Open(folder, GENERIC_READ, OPEN_EXISTING, kOpenFlags);
    if (handle == INVALID_HANDLE_VALUE) RaiseForPath(::GetLastError(), folder);
    return Opener::Make(handle);
}

// A device's name or a path that is no UTF-8 has no status of a file.
std::optional<FileStatus> StatusOf(const std::string& path) {
    DWORD error = 0;
    try {
        return StatusOfPath(path, false, error);
    } catch (const InOutError&) {
        return std::nullopt;
    }
}

FileStatus StatusOrRaise(const std::string& path) {
    DWORD error = 0;
    if (const std::optional<FileStatus> status = StatusOfPath(path, false, error)) return *status;
    RaiseForPath(error, path);
}

std::optional<FileStatus> LinkStatusOf(const std::string& path) {
    DWORD error = 0;
    try {
        return StatusOfPath(path, true, error);
    } catch (const InOutError&) {
        return std::nullopt;
    }
}

// A loop of symbolic links (or of other reparse points) is a name the system cannot resolve.
bool IsLinkLoop(const InOutError& error) {
    return error.code() == ERROR_CANT_RESOLVE_FILENAME;
}

bool IsMissing(const std::string& path) {
    if (::GetFileAttributesW(TextOfPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool Exists(const std::string& path) {
    return ::GetFileAttributesW(TextOfPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// NTFS and FAT fold case: the last name is spelled as the folder lists it, so that every
// spelling of one file gives one path and a save keeps the file's name. Symbolic links, rare on
// Windows, are not followed here: the path is taken as it is.
std::string ResolveLinks(std::string path) {
    const std::string name = BaseNameOf(path);
    if (name.empty() || name == "." || name == ".." || IsWildcard(path)) return path;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(TextOfPath(path).c_str(), &found);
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
        (void)::DeleteFileW(TextOfPath(path).c_str());
    } catch (const InOutError&) {
        // a path that is no UTF-8 names no file of ours
    }
}

// Replacing is a rename with POSIX semantics where the file system has it (atomic, also while
// readers hold the file open); elsewhere (FAT, exFAT, network shares, Wine) MoveFileExW, which
// replaces in one call that Windows does not promise to be atomic. ReplaceFileW is not used:
// it keeps some of the file's identity by itself, but in several steps, whose failures half-way
// (ERROR_UNABLE_TO_MOVE_REPLACEMENT, ..._2, ERROR_UNABLE_TO_REMOVE_REPLACED) leave the old file
// under another name or none; the identity is kept by hand instead (fileidentity.cpp), and a
// volume without the POSIX rename has its files written in place (File::SetOwner).
void Rename(const std::string& from, const std::string& to) {
    QUORVEL_HOOK(Call::Rename, to);
    if (RenamePosix(from, to)) return;
    if (!::MoveFileExW(PathOf(from).c_str(), PathOf(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw LastError();
    }
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    QUORVEL_HOOK(Call::RenameNoReplace, to);
    if (::MoveFileExW(PathOf(from).c_str(), PathOf(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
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
        if (!path.empty()) (void)::DeleteFileW(PathOf(JoinPath(path, name)).c_str());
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
    const std::wstring pattern = TextOfPath(JoinPath(folder.empty() ? "." : folder, "*"));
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

// ReadDirectoryChangesW on the folder opened for overlapped reads: one read is always pending,
// its event (manual-reset) set when the system has filled the buffer with what changed. Between
// two reads the system queues the changes of the folder's handle itself. A file written in place
// shows as its last write time or size changed.
struct FolderWatch::State {
    HANDLE folder = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped{};
    bool pending = false;
    // 64 KiB: more is refused for a folder on a network share. FILE_NOTIFY_INFORMATION is
    // aligned to a DWORD.
    std::vector<DWORD> buffer = std::vector<DWORD>(64 * 1024 / sizeof(DWORD));

    static constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                     FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

    ~State() {
        // The system writes into the buffer until a read is over: a read cancelled is waited
        // for (one already over leaves nothing to cancel).
        DWORD got = 0;
        if (pending && ::CancelIoEx(folder, &overlapped))
            (void)::GetOverlappedResult(folder, &overlapped, &got, TRUE);
        if (folder != INVALID_HANDLE_VALUE) ::CloseHandle(folder);
        if (event) ::CloseHandle(event);
    }

    // Starts the next read; false where the folder can be watched no more (removed).
    bool Arm() {
        ::ResetEvent(event);
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event;
        pending = ::ReadDirectoryChangesW(folder, buffer.data(),
                                          static_cast<DWORD>(buffer.size() * sizeof(DWORD)), FALSE,
                                          kFilter, nullptr, &overlapped, nullptr) != 0;
        return pending;
    }
};

FolderWatch::FolderWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
FolderWatch::FolderWatch(FolderWatch&&) noexcept = default;
FolderWatch& FolderWatch::operator=(FolderWatch&&) noexcept = default;
FolderWatch::~FolderWatch() = default;

std::optional<FolderWatch> FolderWatch::Open(const std::string& folder) {
    auto state = std::make_unique<State>();
    try {
        state->folder = ::CreateFileW(PathOf(folder).c_str(), FILE_LIST_DIRECTORY, kShareAll,
                                      nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    } catch (const InOutError&) {
        return std::nullopt;  // a device's name, or no UTF-8
    }
    if (state->folder == INVALID_HANDLE_VALUE) return std::nullopt;
    state->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!state->event || !state->Arm()) return std::nullopt;  // a file, not a folder, among them
    return FolderWatch(std::move(state));
}

std::intptr_t FolderWatch::Waitable() const {
    return reinterpret_cast<std::intptr_t>(state_->event);
}

std::vector<FolderChange> FolderWatch::Changes() {
    State& state = *state_;
    if (!state.pending) return {};
    DWORD got = 0;
    const bool read = ::GetOverlappedResult(state.folder, &state.overlapped, &got, FALSE) != 0;
    if (!read && ::GetLastError() == ERROR_IO_INCOMPLETE) return {};  // nothing yet
    std::vector<FolderChange> changes;
    if (!read || got == 0) {
        // More changes than the buffer holds (ERROR_NOTIFY_ENUM_DIR, or success with nothing),
        // or the folder gone.
        changes.push_back({FolderChangeKind::Lost, {}});
    } else {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(state.buffer.data());
        for (std::size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(bytes + at);
            std::string name = Narrow(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            switch (entry->Action) {
                case FILE_ACTION_ADDED:
                case FILE_ACTION_RENAMED_NEW_NAME:
                    changes.push_back({FolderChangeKind::Added, std::move(name)});
                    break;
                case FILE_ACTION_REMOVED:
                case FILE_ACTION_RENAMED_OLD_NAME:
                    changes.push_back({FolderChangeKind::Removed, std::move(name)});
                    break;
                case FILE_ACTION_MODIFIED:
                    changes.push_back({FolderChangeKind::Written, std::move(name)});
                    break;
                default:
                    changes.push_back({FolderChangeKind::Lost, {}});
                    break;
            }
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
    // A folder that cannot be read again is watched no more: its event is left unset.
    if (!state.Arm()) ::ResetEvent(state.event);
    return changes;
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        if (handle_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
        id_ = other.id_;
        handle_ = other.handle_;
        other.handle_ = kNone;
    }
    return *this;
}

ProcessHandle::~ProcessHandle() {
    if (handle_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// SYNCHRONIZE only, to wait for its end: the least access to ask of another program's process.
std::optional<ProcessHandle> ProcessHandle::Open(long id) {
    if (id <= 0) return std::nullopt;
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (!process) return std::nullopt;
    return ProcessHandle(id, reinterpret_cast<std::intptr_t>(process));
}

// A process is set (signalled) once it ended.
bool ProcessHandle::Running() const {
    if (handle_ == kNone) return false;
    return ::WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), 0) == WAIT_TIMEOUT;
}

std::wstring Win32Path(const std::string& path) {
    return PathOf(path);
}

std::string Utf8Of(const wchar_t* text, std::size_t length) {
    return Narrow(text, length);
}

}  // namespace army::platform
