#include "folderwatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>

#include <array>

namespace roster {

FolderWatch::FolderWatch(QObject* parent) : QObject(parent) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FolderWatch::Drain);
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderWatch::Watch(const QString& folder) {
    if (fd_ < 0) return false;
    if (watch_ >= 0) ::inotify_rm_watch(fd_, watch_);
    constexpr std::uint32_t kEvents =
        IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;
    watch_ = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), kEvents);
    return watch_ >= 0;
}

// Reads every queued event; any of them means the folder may hold other files now.
void FolderWatch::Drain() {
    alignas(inotify_event) std::array<char, 16384> buffer{};
    bool any = false;
    while (::read(fd_, buffer.data(), buffer.size()) > 0)
        any = true;
    if (any) emit changed();
}

}  // namespace roster
