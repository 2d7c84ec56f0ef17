/*
 * Reads army records from files, all or nothing. ReadArmyFile refuses anything but a regular file,
 * checking it before opening a named path and again on the opened handle. It reads kArmyRecordSize
 * bytes into a local buffer and only then copies them into the record. ReadListedArmyFiles reads
 * many files of one folder in one platform call and returns an identity only for those read whole,
 * leaving every other one to ReadArmyFile. ConfirmSharedIdentities then replaces listed identities
 * that collide with the identity each file reports itself.
 */
#include "armyfile.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "errors.h"
#include "paths.h"
#include "platform.h"

namespace army {

bool FileExists(const std::string& path) {
    // A path holding a NUL byte is reported as absent without asking the system.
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
    // A listed regular file is opened without following links; when that gives no file, the
    // named-path check below runs instead.
    if (listed == Listed::RegularFile) file = platform::OpenForReadingNoLink(path);
    if (!file) {
        // Refuse anything but a regular file before opening it, and again on what was opened.
        if (platform::StatusOrRaise(path).kind != platform::FileKind::Regular) {
            throw IOErrorOfCode(kAccessDenied);
        }
        file = platform::OpenForReading(path);
    }
    const platform::FileStatus status = file->Status();
    // Checked on the handle, so a file swapped for something else after the first check is still
    // refused.
    if (status.kind != platform::FileKind::Regular) throw IOErrorOfCode(kAccessDenied);

    std::uint8_t buf[kArmyRecordSize];
    // A short file, say of 100 bytes, throws here, before the record is touched.
    if (file->ReadAt(buf, sizeof buf) < sizeof buf) throw IOErrorOfCode(kReadBeyondEnd);
    file->Close();
    std::memcpy(RecordBytes(rec).data(), buf, sizeof buf);
    // The identity comes from the opened file's own status, so a link yields the file it leads to.
    return status.id;
}

std::vector<std::optional<platform::FileId>> ReadListedArmyFiles(
    const std::string& folder, const std::vector<std::string>& names,
    const std::vector<std::uint64_t>& indexes, std::vector<TArmyRecord>& recs) {
    std::vector<std::optional<platform::FileId>> ids(names.size());
    recs.resize(names.size());
    // A path ReadArmyFile refuses for its text is left to it, which says so.
    if (!HoldsNoControl(folder)) return ids;
    std::vector<std::string> batch;
    std::vector<std::size_t> of;
    batch.reserve(names.size());
    of.reserve(names.size());
    // `of` maps a batch position back to its index in names: names {a, b holding a control
    // character, c} give batch {a, c} and of {0, 2}.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!HoldsNoControl(names[i])) continue;
        batch.push_back(names[i]);
        of.push_back(i);
    }
    std::vector<std::uint8_t> bytes(batch.size() * kArmyRecordSize);
    const std::optional<platform::FolderRead> read =
        platform::ReadFileStarts(folder, batch, kArmyRecordSize, bytes.data());
    // With no batch read available, every slot stays empty and each file falls back to
    // ReadArmyFile.
    if (!read) return ids;
    for (std::size_t k = 0; k < batch.size(); ++k) {
        if (!read->whole[k]) continue;
        std::memcpy(RecordBytes(recs[of[k]]).data(), bytes.data() + k * kArmyRecordSize,
                    kArmyRecordSize);
        // Only the listings of Linux tell indexes, inode numbers of 64 bits: no high half.
        ids[of[k]] = platform::FileId{read->device, indexes[of[k]], 0};
    }
    return ids;
}

void ConfirmSharedIdentities(std::vector<platform::FileId>& ids, const std::vector<bool>& listed,
                             const std::function<std::string(std::size_t)>& pathOf) {
    std::map<platform::FileId, std::size_t> names;
    for (const platform::FileId& id : ids)
        ++names[id];
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Only listed ids that another entry shares are looked at again; when the status fails,
        // the listed id stays.
        if (!listed[i] || names[ids[i]] < 2) continue;
        if (const std::optional<platform::FileStatus> own = platform::StatusOf(pathOf(i))) {
            ids[i] = own->id;
        }
    }
}

}  // namespace army
