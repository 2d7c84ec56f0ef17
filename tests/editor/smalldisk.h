// A file system of a few kilobytes of its own, to fill: a tmpfs mounted for the test on Linux.
// Windows mounts no file system for a test's process; there it says why not.
#pragma once

#include <QString>

#include <optional>

class SmallDisk {
  public:
    struct Refusal {
        QString why;
        bool unavailable;  // no such mount can be had here at all, rather than one that failed
    };
    // Mounts a 16 KiB file system on the empty folder `at`; where that cannot be done, nothing,
    // and `refusal` says why.
    static std::optional<SmallDisk> Mount(const QString& at, Refusal& refusal);
    SmallDisk(SmallDisk&& other) noexcept : at_(std::move(other.at_)) { other.at_.clear(); }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk();

  private:
    explicit SmallDisk(QString at) : at_(std::move(at)) {}
    QString at_;
};
