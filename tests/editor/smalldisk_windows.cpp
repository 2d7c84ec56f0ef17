/*
 * Refuses every mount as unavailable, so destruction has nothing to undo.
 */
#include "smalldisk.h"

std::optional<SmallDisk> SmallDisk::Mount(const QString&, Refusal& refusal) {
    refusal = {QStringLiteral("Windows mounts no small file system for a test"), true};
    return std::nullopt;
}

SmallDisk::~SmallDisk() = default;
