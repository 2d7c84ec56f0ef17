#include "folderwatch.h"

#include "qtplatform.h"
#include "unitfile.h"

namespace roster {

FolderWatch::FolderWatch(QObject* parent) : QObject(parent) {}

FolderWatch::~FolderWatch() {
    Stop();
}

// The notifier goes before the watch whose descriptor or event it waits on.
void FolderWatch::Stop() {
    delete notifier_;
    notifier_ = nullptr;
    watch_.reset();
}

bool FolderWatch::Watch(const QString& folder) {
    Stop();
    watch_ = army::platform::FolderWatch::Open(LocalPath(folder));
    if (!watch_) return false;
    notifier_ = NotifyWhenReady(watch_->Waitable(), this, [this] { Drain(); });
    return true;
}

// Takes every queued change; any of them means the folder may hold other files now.
void FolderWatch::Drain() {
    if (watch_ && !watch_->Changes().empty()) emit changed();
}

}  // namespace roster
