#include "folderloader.h"

#include <QElapsedTimer>

#include <memory>

#include "armyfolder.h"
#include "rostermodel.h"

namespace roster {

FolderLoader::FolderLoader(RosterModel* model, QObject* parent) : QObject(parent), model_(model) {}

FolderLoader::~FolderLoader() {
    Stop();
}

void FolderLoader::Stop() {
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
    ++reading_;  // batches of the stopped reading still queued are dropped when they arrive
    busy_ = false;
}

void FolderLoader::Start(const std::string& folder) {
    std::vector<std::string> paths = army::ListArmyFiles(folder);
    Stop();
    model_->Clear();
    if (paths.empty()) {
        emit finished();
        return;
    }
    busy_ = true;
    worker_ = std::jthread(
        [this, paths = std::move(paths), reading = reading_](const std::stop_token& stop) mutable {
            Read(stop, std::move(paths), reading);
        });
}

// On the reading thread: reads the files and posts them to the window's thread in batches, with
// the rows' filter texts made ready here rather than at the first key.
void FolderLoader::Read(const std::stop_token& stop, std::vector<std::string> paths,
                        unsigned reading) {
    const int total = static_cast<int>(paths.size());
    QElapsedTimer clock;
    clock.start();
    Batch batch;
    int interval = kFirstBatchMs;
    for (int done = 1; done <= total && !stop.stop_requested(); ++done) {
        batch.units.push_back(ReadUnitFile(paths[static_cast<std::size_t>(done - 1)]));
        batch.searchTexts.push_back(SearchTextOf(batch.units.back()));
        if (done < total && clock.elapsed() < interval) continue;
        interval = kBatchMs;
        auto handed = std::make_shared<Batch>(std::move(batch));
        batch = {};
        QMetaObject::invokeMethod(
            this,
            [this, reading, handed, done, total] {
                Take(reading, std::move(*handed), done, total);
            },
            Qt::QueuedConnection);
        clock.restart();
    }
}

void FolderLoader::Take(unsigned reading, Batch batch, int done, int total) {
    if (reading != reading_) return;
    model_->Append(std::move(batch.units), std::move(batch.searchTexts));
    emit progress(done, total);
    if (done < total) return;
    worker_.join();
    busy_ = false;
    emit finished();
}

}  // namespace roster
