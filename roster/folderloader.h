// Reads a folder's army files into the model in slices of the event loop, so that a large
// folder never holds the window still for long; reports its progress as it goes.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <string>
#include <vector>

namespace roster {

class RosterModel;

class FolderLoader : public QObject {
    Q_OBJECT

  public:
    // The longest a slice of reading keeps the event loop busy.
    static constexpr int kSliceMs = 40;

    explicit FolderLoader(RosterModel* model, QObject* parent = nullptr);
    // Empties the model and starts reading the files; throws army::InOutError when the folder
    // cannot be listed.
    void Start(const std::string& folder);
    bool Busy() const { return next_ < paths_.size(); }

  signals:
    void progress(int done, int total);
    void finished();

  private:
    void ReadSlice();

    RosterModel* model_;
    std::vector<std::string> paths_;
    std::size_t next_ = 0;
    QTimer timer_;
};

}  // namespace roster
