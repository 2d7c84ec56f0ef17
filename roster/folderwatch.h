// Watches a folder for files written, added, removed or renamed in it, with one inotify watch:
// a file written in place (a copy over it, a hex editor, a script that seeks and writes) is
// reported when it is closed, as are the entries' changes. QFileSystemWatcher reports a folder's
// entries only, not its files' contents.
#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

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
    void Drain();

    int fd_ = -1;
    int watch_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace roster
