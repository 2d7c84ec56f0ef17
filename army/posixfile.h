// Small POSIX helpers shared by the reading and writing of army files: a descriptor closed on
// every path, whole reads and writes, and the path rules every file operation applies. Each
// failure is thrown as InOutError with the message its errno maps to.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace army::posix {

// A file descriptor closed on every path; Close() reports the close's own failure.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    void Close();

  private:
    int fd_;
};

// Refuses a path holding a NUL or another control character, which the C calls would cut or a
// message would show garbled: "Invalid filename: the name holds a control character".
void CheckPathText(const std::string& path);

std::string ParentOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

// A missing file inside an existing directory is "File not found"; a path whose directory part
// is missing or no directory is "Invalid filename"; anything else as its errno maps.
[[noreturn]] void RaiseForPath(int err, const std::string& path);

// Reads from `offset` until `size` bytes arrived or the file ended; returns how many arrived.
std::size_t ReadFully(int fd, std::uint8_t* buf, std::size_t size, off_t offset = 0);

// Writes all bytes at `offset`; a write that stops short means the disk is full.
void WriteFully(int fd, const std::uint8_t* buf, std::size_t size, off_t offset);

void Sync(int fd);

// The file a path finally names: symbolic links are followed until a path that is no link,
// which may not exist yet (a link to a file still to be created).
std::string ResolveLinks(std::string path);

// Syncs a directory, so that renames in it last; a failure is no failure of the save, whose
// files are already complete under their names.
void SyncDirectory(const std::string& dir);

// The same file (device and inode).
bool SameFile(const struct stat& a, const struct stat& b);

}  // namespace army::posix
