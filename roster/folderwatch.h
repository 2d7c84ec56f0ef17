// Watches a folder for files written, added, removed or renamed in it, through the platform
// layer's folder watch (inotify on Linux, ReadDirectoryChangesW on Windows): a file written in
// place (a copy over it, a hex editor, a script that seeks and writes) is reported too, as are
// the entries' changes. QFileSystemWatcher reports a folder's entries only, not its files'
// contents.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "platform.h"

namespace roster {

class FolderWatch : public QObject {
    Q_OBJECT

  public:
    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;
    // Watches this folder instead of the last one; false when it cannot be watched.
    bool Watch(const QString& folder);

  signals:
    void changed();

  private:
    void Stop();
    void Drain();

    std::optional<army::platform::FolderWatch> watch_;
    QObject* notifier_ = nullptr;  // wakes Drain() while changes wait
};

}  // namespace roster
