// Changing records with Field=Value edits, and writing the changed ones as one transaction.
#pragma once

#include <optional>
#include <string>

#include "commandfields.h"
#include "record.h"
#include "transaction.h"

namespace cli {

// Stores one value in the record, or reports at `where` why it was refused. Returns whether
// the value was accepted.
bool ApplyOrReport(army::TArmyRecord& rec, const EditField& field, const std::string& value,
                   const std::string& where);

bool SameBytes(const army::TArmyRecord& a, const army::TArmyRecord& b);

// The army files one command reads and the records it writes back, all or nothing. Each file
// stays locked from its read to the write, so no other writer's update is lost.
class Batch {
  public:
    // Names an army file of the batch; reports a path that cannot name one, at `where` (a
    // roster's line) or else at the path. Returns the file's entry.
    std::optional<std::size_t> Add(const std::string& path,
                                   const std::optional<std::string>& where);
    // Locks every file named so far, in the order every writer keeps.
    void LockAll() { transaction_.LockAll(); }
    // Reads the entry's army file (at `path`) into `rec`; reports why it is refused (a file
    // that is no 252-byte *.arm file, a file named twice however), as Add() does. Returns
    // whether it was read.
    bool Read(std::size_t entry, const std::string& path, const std::optional<std::string>& where,
              army::TArmyRecord& rec);
    // The record the entry's file (at `path`) is to hold; what a save derives is derived.
    void Stage(std::size_t entry, const std::string& path, army::TArmyRecord rec);
    // Writes every staged record as one. Returns the exit status; a failure is reported with
    // what it left: nothing written, or which files were replaced and which not.
    int Commit();

  private:
    army::ArmyTransaction transaction_;
};

}  // namespace cli
