// Reads a folder's army files on a thread of its own and hands them to the model in batches, so
// that the window goes on painting and taking keys while a large folder is read; reports its
// progress as it goes.
#pragma once

#include <QObject>
#include <QString>

#include <string>
#include <thread>
#include <vector>

#include "unitfile.h"

namespace roster {

class RosterModel;

class FolderLoader : public QObject {
    Q_OBJECT

  public:
    // How soon the reading thread hands the first rows to the window, and how often the rest:
    // the table is painted again for every batch, which is time the window spends on no file.
    static constexpr int kFirstBatchMs = 40;
    static constexpr int kBatchMs = 120;

    explicit FolderLoader(RosterModel* model, QObject* parent = nullptr);
    ~FolderLoader() override;

    // Stops any reading still going on, empties the model and starts reading the files; throws
    // army::InOutError when the folder cannot be listed.
    void Start(const std::string& folder);
    bool Busy() const { return busy_; }

  signals:
    void progress(int done, int total);
    void finished();

  private:
    struct Batch {
        std::vector<UnitFile> units;
        std::vector<QString> searchTexts;
    };

    void Stop();
    void Read(const std::stop_token& stop, std::vector<std::string> paths, unsigned reading);
    void Take(unsigned reading, Batch batch, int done, int total);

    RosterModel* model_;
    std::jthread worker_;
    unsigned reading_ = 0;  // which Start the batches in the event queue belong to
    bool busy_ = false;
};

}  // namespace roster
