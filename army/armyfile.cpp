#include "armyfile.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "errors.h"
#include "platform.h"

namespace army {

bool FileExists(const std::string& path) {
    if (path.find('\0') != std::string::npos) return false;
    const std::optional<platform::FileStatus> status = platform::StatusOf(path);
    return status && status->kind != platform::FileKind::Directory;
}

void ReadArmyFile(const std::string& path, TArmyRecord& rec) {
    ReadArmyFile(path, rec, Listed::Unknown);
}

platform::FileId ReadArmyFile(const std::string& path, TArmyRecord& rec, Listed listed) {
    CheckPathText(path);
    std::optional<platform::File> file;
    if (listed == Listed::RegularFile) file = platform::OpenForReadingNoLink(path);
    if (!file) {
        // Refuse anything but a regular file before opening it, and again on what was opened.
        if (platform::StatusOrRaise(path).kind != platform::FileKind::Regular) {
            throw IOErrorOfCode(kAccessDenied);
        }
        file = platform::OpenForReading(path);
    }
    const platform::FileStatus status = file->Status();
    if (status.kind != platform::FileKind::Regular) throw IOErrorOfCode(kAccessDenied);

    std::uint8_t buf[kArmyRecordSize];
    if (file->ReadAt(buf, sizeof buf) < sizeof buf) throw IOErrorOfCode(kReadBeyondEnd);
    file->Close();
    std::memcpy(RecordBytes(rec).data(), buf, sizeof buf);
    return status.id;
}

}  // namespace army
