// Saving one file: a replacement written beside it with its identity, or a write in place; and
// the save of one whole file (WriteArmyFile), also of a file that does not exist yet.
#include "safesave.h"

#include <utility>

#include "armyfile.h"
#include "armyfilename.h"
#include "errors.h"
#include "fileidentity.h"
#include "filelock.h"
#include "transaction.h"

namespace army {

namespace {

// Removes a temporary file left behind by an earlier save; false where the folder refuses it.
bool RemoveStale(const std::string& temp) {
    return platform::RemoveFile(temp) != platform::Removed::Refused;
}

// The temporary file of a new target, open and locked: while the target does not exist, the
// lock on its temporary file keeps two saves of it apart. One that is no plain file of its
// own (a link to another file) is removed first, never written.
platform::File LockNewTemp(const std::string& temp) {
    for (;;) {
        platform::File file = platform::OpenOrCreate(temp, 0600);
        LockExclusive(file);
        const platform::FileStatus own = file.Status();
        const std::optional<platform::FileStatus> named = platform::LinkStatusOf(temp);
        if (!named || named->id != own.id) continue;
        if (own.kind == platform::FileKind::Regular && own.links == 1) return file;
        if (!RemoveStale(temp)) throw IOErrorOfCode(kAccessDenied);
    }
}

// Saves to a path that names no file yet; false when a file appeared there meanwhile.
bool SaveNewFile(const std::string& target, std::span<const std::uint8_t> bytes) {
    const std::string temp = TempPathOf(target);
    platform::File file = LockNewTemp(temp);
    bool renamed = false;
    try {
        file.Truncate(0);
        file.WriteAt(bytes.data(), bytes.size(), 0);
        // A file system without permission bits (FAT) keeps the file as it made it.
        (void)file.SetMode(platform::NewFileMode());
        file.Sync();
        renamed = platform::RenameNoReplace(temp, target);
    } catch (const InOutError&) {
        platform::RemoveQuietly(temp);
        throw;
    }
    if (!renamed) {
        platform::RemoveQuietly(temp);
        return false;
    }
    file.Close();
    platform::SyncFolder(ParentOf(target));
    return true;
}

// A save of one whole file through a transaction of its own. A path that names no file yet
// gets a new file, with the temporary file locked in place of the missing target.
void Save(const std::string& path, std::span<const std::uint8_t> bytes, bool cut) {
    CheckPathText(path);
    for (;;) {
        ArmyTransaction transaction(1);
        std::size_t entry = 0;
        try {
            entry = transaction.Lock(path, TargetRule::AnyFile);
        } catch (const InOutError& e) {
            if (e.code() != kFileNotFound) throw;
            if (SaveNewFile(platform::ResolveLinks(path), bytes)) return;
            continue;
        }
        transaction.Stage(entry, bytes, cut);
        try {
            transaction.Commit();
        } catch (const TransactionError& failed) {
            throw InOutError(failed.code(), failed.reason());
        }
        return;
    }
}

}  // namespace

std::optional<Replacement> WriteReplacement(const std::string& target,
                                            std::span<const std::uint8_t> bytes,
                                            const platform::File& old,
                                            const platform::FileStatus& oldStatus) {
    const std::string temp = TempPathOf(target);
    if (!RemoveStale(temp)) return std::nullopt;
    std::optional<platform::File> file = platform::CreateNew(temp, 0600);
    if (!file) return std::nullopt;
    try {
        file->WriteAt(bytes.data(), bytes.size(), 0);
        if (!KeepIdentity(old, *file, oldStatus)) {
            platform::RemoveQuietly(temp);
            return std::nullopt;
        }
        const platform::FileId id = file->Status().id;
        return Replacement{std::move(*file), id};
    } catch (const InOutError&) {
        platform::RemoveQuietly(temp);
        throw;
    }
}

void CheckReplacementIsOurs(const std::string& target, platform::FileId id) {
    const std::optional<platform::FileStatus> now = platform::LinkStatusOf(TempPathOf(target));
    if (!now || now->id != id) throw Refusal("its temporary file was changed by another program");
}

void PutReplacement(const std::string& target) {
    platform::Rename(TempPathOf(target), target);
}

void RemoveReplacement(const std::string& target) noexcept {
    platform::RemoveQuietly(TempPathOf(target));
}

void WriteInPlace(platform::File& file, std::span<const std::uint8_t> bytes, bool cut,
                  std::int64_t oldSize) {
    // FAT through FUSE (fusefat) drops a write through a descriptor the file was read through:
    // the bytes go through a second one of the same file, while `file` keeps the lock.
    std::optional<platform::File> fresh = file.Reopen();
    platform::File& out = fresh ? *fresh : file;
    const std::uint32_t mode = out.Status().mode;
    out.WriteAt(bytes.data(), bytes.size(), 0);
    const auto length = static_cast<std::int64_t>(bytes.size());
    if (cut && oldSize > length) out.Truncate(length);
    // The kernel clears the set-user-id and set-group-id bits on a write by anyone without the
    // right to keep them, the file's owner too; the owner may set them again. Where the process
    // may not (set-group-id of a group it is no member of), the bits stay cleared.
    if ((mode & 06000) != 0 && out.Status().mode != mode) (void)out.SetMode(mode);
    out.Sync();
    if (fresh) fresh->Close();
}

void WriteArmyFile(const std::string& path, const TArmyRecord& rec) {
    Save(path, RecordBytes(rec), false);
}

void WriteFileSafely(const std::string& path, std::span<const std::uint8_t> bytes) {
    Save(path, bytes, true);
}

}  // namespace army
