// Writes every *.arm file of a folder in one army transaction, each with every byte of its
// record inverted, so that a test can kill a real multi-file commit and then tell each file's
// old bytes from its new ones. Files are taken in name order.
//
//   transaction_driver [--held N] FOLDER
// --held N: hold the locks of the first N files only, verifying the others (default: as many
// as the open-file limit allows). Exit status: 0 written, 1 the transaction failed (one line on
// standard error: the file, why, how many files were replaced), 2 a wrong command line.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "record.h"
#include "transaction.h"

namespace {

std::vector<std::string> ArmyFilesIn(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".arm") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

int WriteInverted(army::ArmyTransaction& t, const std::vector<std::string>& paths) {
    try {
        for (const std::string& path : paths) {
            army::TArmyRecord rec;
            const std::size_t entry = t.Read(path, army::TargetRule::ArmyFileOnly, rec);
            for (std::uint8_t& byte : army::RecordBytes(rec))
                byte = static_cast<std::uint8_t>(~byte);
            t.Stage(entry, rec);
        }
        t.Commit();
    } catch (const army::InOutError& e) {
        std::cerr << "transaction_driver: read: " << e.what() << '\n';
        return 1;
    } catch (const army::TransactionError& e) {
        std::cerr << "transaction_driver: " << e.path() << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::optional<std::size_t> held;
    int arg = 1;
    if (argc == 4 && std::string(argv[1]) == "--held") {
        held = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));
        arg = 3;
    }
    if (arg != argc - 1) {
        std::cerr << "usage: transaction_driver [--held N] FOLDER\n";
        return 2;
    }
    const std::vector<std::string> paths = ArmyFilesIn(argv[arg]);
    if (held) {
        army::ArmyTransaction t(*held);
        return WriteInverted(t, paths);
    }
    army::ArmyTransaction t;
    return WriteInverted(t, paths);
}
