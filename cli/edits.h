// Changing records with Field=Value edits, and writing the changed ones as one batch.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fields.h"
#include "gather.h"

namespace cli {

// Stores one value in the record, or reports at `where` why it was refused. Returns whether
// the value was accepted.
bool ApplyOrReport(army::TArmyRecord& rec, const EditField& field, const std::string& value,
                   const std::string& where);

bool SameBytes(const army::TArmyRecord& a, const army::TArmyRecord& b);

// The army files one command reads and the records it writes back, all or nothing.
class Batch {
  public:
    // Reads the army file the path names into `rec`; reports at `where` why it is refused (a
    // file named twice is). Returns the file's entry.
    std::optional<std::size_t> Read(const std::string& path, const std::string& where,
                                    army::TArmyRecord& rec);
    // The record the entry's file is to hold; what a save derives is derived from its path.
    void Stage(std::size_t entry, army::TArmyRecord rec);
    // Writes every staged record. Returns the exit status; failures are reported.
    int Commit();

  private:
    std::vector<std::string> paths_;
    std::unordered_map<std::string, std::size_t> entries_;  // normalised path -> entry
    std::vector<LoadedFile> staged_;
};

}  // namespace cli
