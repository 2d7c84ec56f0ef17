#include "folderloader.h"

#include "rostermodel.h"

namespace roster {

FolderLoader::FolderLoader(RosterModel* model, QObject* parent) : QObject(parent), model_(model) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &FolderLoader::ReadSlice);
}

void FolderLoader::Start(const std::string& folder) {
    std::vector<std::string> paths = ListArmyFiles(folder);
    timer_.stop();
    model_->Clear();
    paths_ = std::move(paths);
    next_ = 0;
    if (paths_.empty()) {
        emit finished();
        return;
    }
    timer_.start();
}

void FolderLoader::ReadSlice() {
    QElapsedTimer clock;
    clock.start();
    std::vector<UnitFile> units;
    while (next_ < paths_.size() && clock.elapsed() < kSliceMs) {
        units.push_back(ReadUnitFile(paths_[next_++]));
    }
    model_->Append(std::move(units));
    emit progress(static_cast<int>(next_), static_cast<int>(paths_.size()));
    if (Busy()) return;
    timer_.stop();
    paths_.clear();
    next_ = 0;
    emit finished();
}

}  // namespace roster
