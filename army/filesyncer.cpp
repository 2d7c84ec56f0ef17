// The threads of FileSyncer and its bounded queue.
#include "filesyncer.h"

namespace army {

FileSyncer::FileSyncer(std::size_t threads, std::size_t queued) : queued_(queued) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Run(); });
}

FileSyncer::~FileSyncer() {
    Finish();
}

void FileSyncer::SyncOne(std::size_t tag, platform::File& file) {
    try {
        file.Sync();
        file.Close();
    } catch (...) {
        const std::lock_guard<std::mutex> hold(mutex_);
        // Only the failure of the lowest tag is kept. Finish then reports the same one whichever
        // thread failed first.
        if (!failure_ || tag < failure_->tag) failure_ = Failure{tag, std::current_exception()};
    }
}

void FileSyncer::Add(std::size_t tag, platform::File file) {
    // With no threads, the file is synced at once on the caller's thread. With `queued` at 0, the
    // wait below would otherwise never end.
    if (threads_.empty()) {
        SyncOne(tag, file);
        return;
    }
    std::unique_lock<std::mutex> hold(mutex_);
    room_.wait(hold, [this] { return queue_.size() < queued_; });
    queue_.emplace_back(tag, std::move(file));
    more_.notify_one();
}

bool FileSyncer::Failed() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return failure_.has_value();
}

void FileSyncer::Run() {
    for (;;) {
        std::unique_lock<std::mutex> hold(mutex_);
        more_.wait(hold, [this] { return done_ || !queue_.empty(); });
        // Once done_ is set, the threads still empty the queue, and each returns only when no file
        // is left.
        if (queue_.empty()) return;
        auto [tag, file] = std::move(queue_.front());
        queue_.pop_front();
        room_.notify_one();
        // The sync runs outside the lock, so that other threads and Add() go on while it waits for
        // the device.
        hold.unlock();
        SyncOne(tag, file);
    }
}

std::optional<FileSyncer::Failure> FileSyncer::Finish() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        done_ = true;
    }
    more_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    // With the threads gone, a second Finish() from the destructor joins nothing, and any later
    // Add() syncs on the caller's thread.
    threads_.clear();
    const std::lock_guard<std::mutex> hold(mutex_);
    return failure_;
}

}  // namespace army
