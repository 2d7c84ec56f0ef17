#include "armyfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "errors.h"
#include "posixfile.h"

namespace army {

bool FileExists(const std::string& path) {
    struct stat st {};
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 &&
           !S_ISDIR(st.st_mode);
}

void ReadArmyFile(const std::string& path, TArmyRecord& rec) {
    posix::CheckPathText(path);
    // Refuse anything but a regular file before opening it, and again on what was opened.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) posix::RaiseForPath(errno, path);
    if (!S_ISREG(st.st_mode)) throw IOErrorOfCode(kAccessDenied);

    posix::Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.ok()) posix::RaiseForPath(errno, path);
    if (::fstat(fd.get(), &st) != 0) throw IOErrorOfErrno(errno);
    if (!S_ISREG(st.st_mode)) throw IOErrorOfCode(kAccessDenied);

    std::uint8_t buf[kArmyRecordSize];
    if (posix::ReadFully(fd.get(), buf, sizeof buf) < sizeof buf) {
        throw IOErrorOfCode(kReadBeyondEnd);
    }
    fd.Close();
    std::memcpy(RecordBytes(rec).data(), buf, sizeof buf);
}

}  // namespace army
