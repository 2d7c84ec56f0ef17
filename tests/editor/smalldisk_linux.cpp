/*
 * Mounts a 16 KiB tmpfs on a given folder for a test and unmounts it when the owning SmallDisk is
 * destroyed, reporting EPERM as unavailable.
 */
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "smalldisk.h"

std::optional<SmallDisk> SmallDisk::Mount(const QString& at, Refusal& refusal) {
    if (::mount("tmpfs", at.toLocal8Bit().constData(), "tmpfs", 0, "size=16k") == 0) {
        return SmallDisk(at);
    }
    if (errno == EPERM) {
        refusal = {QStringLiteral("mounting a tmpfs is not permitted here"), true};
    } else {
        refusal = {QString::fromLocal8Bit(std::strerror(errno)), false};
    }
    return std::nullopt;
}

SmallDisk::~SmallDisk() {
    // A moved-from SmallDisk has an empty path and unmounts nothing; MNT_DETACH detaches the mount
    // even while it is still busy.
    if (!at_.isEmpty()) ::umount2(at_.toLocal8Bit().constData(), MNT_DETACH);
}
