#include "gather.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <thread>

#include "armyfile.h"
#include "armyfolder.h"
#include "errors.h"
#include "messages.h"
#include "platform.h"

namespace cli {

namespace {

// Indexes a thread takes at a time: enough that taking them costs nothing beside reading the
// files, few enough that both threads finish together.
constexpr std::size_t kBlock = 64;
// Below this many there is too little to share for a second thread to pay for its start.
constexpr std::size_t kShared = 4 * kBlock;

}  // namespace

std::vector<NamedFile> ExpandToFiles(const std::vector<std::string>& args) {
    std::vector<NamedFile> files;
    for (const std::string& arg : args) {
        const std::optional<army::platform::FileStatus> status = army::platform::StatusOf(arg);
        if (status && status->kind == army::platform::FileKind::Directory) {
            try {
                std::vector<army::ListedArmyFile> listed = army::ListArmyFolder(arg);
                files.reserve(files.size() + listed.size());
                for (army::ListedArmyFile& file : listed)
                    files.push_back({std::move(file.path), file.listed, file.index});
                continue;
            } catch (const army::InOutError&) {
                // a folder that may not be listed: reading it reports why
            }
        }
        files.push_back({arg});  // a file, or what reading reports
    }
    return files;
}

std::vector<std::string> ExpandArguments(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    for (NamedFile& file : ExpandToFiles(args))
        paths.push_back(std::move(file.path));
    return paths;
}

bool ReadAll(const std::vector<std::string>& paths, std::vector<LoadedFile>& out) {
    bool ok = true;
    for (const std::string& path : paths) {
        LoadedFile file{path};
        try {
            army::ReadArmyFile(path, file.rec);
            out.push_back(file);
        } catch (const army::InOutError& e) {
            Report(path, e.what());
            ok = false;
        }
    }
    return ok;
}

void ForEachBlock(
    std::size_t count,
    const std::function<void(std::size_t thread, std::size_t first, std::size_t end)>& work) {
    std::atomic<std::size_t> next{0};
    const auto take = [&](std::size_t thread) -> std::exception_ptr {
        try {
            for (std::size_t first = next.fetch_add(kBlock); first < count;
                 first = next.fetch_add(kBlock)) {
                work(thread, first, std::min(count, first + kBlock));
            }
        } catch (...) {
            next = count;  // the other thread stops at its next block
            return std::current_exception();
        }
        return nullptr;
    };
    if (count < kShared || army::platform::UsableProcessors() < kReadingThreads) {
        if (const std::exception_ptr failure = take(0)) std::rethrow_exception(failure);
        return;
    }
    std::exception_ptr second;
    std::thread helper([&] { second = take(1); });
    const std::exception_ptr first = take(0);
    helper.join();
    if (first) std::rethrow_exception(first);
    if (second) std::rethrow_exception(second);
}

}  // namespace cli
