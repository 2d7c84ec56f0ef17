// Syncing many new files at about the cost of one: each file handed over is synced and closed
// on one of a few threads while the caller writes the next ones. The file system commits the
// syncs that wait at the same moment together (ext4's journal does), so a batch of files costs
// about one device flush instead of one per file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform.h"

namespace army {

class FileSyncer {
  public:
    // Syncs on `threads` threads, with up to `queued` files waiting for them; with no thread,
    // Add() syncs on the caller's thread. At most `threads` + `queued` files are open at once.
    FileSyncer(std::size_t threads, std::size_t queued);
    FileSyncer(const FileSyncer&) = delete;
    FileSyncer& operator=(const FileSyncer&) = delete;
    ~FileSyncer();  // waits for every file handed over

    // Syncs and closes `file`, known by `tag` in a failure. Waits while the queue is full, so
    // that only a few files are open at once.
    void Add(std::size_t tag, platform::File file);
    // Whether a sync or close failed so far: the caller may stop writing more.
    bool Failed() const;

    struct Failure {
        std::size_t tag = 0;
        std::exception_ptr error;  // as the sync or close threw it
    };
    // Waits until every file handed over is synced and closed; the failure of the lowest tag,
    // if any failed.
    std::optional<Failure> Finish();

  private:
    void Run();
    void SyncOne(std::size_t tag, platform::File& file);

    mutable std::mutex mutex_;
    std::condition_variable more_;  // a file queued, or the end
    std::condition_variable room_;  // a place in the queue
    std::deque<std::pair<std::size_t, platform::File>> queue_;
    std::optional<Failure> failure_;
    std::size_t queued_;
    bool done_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace army
