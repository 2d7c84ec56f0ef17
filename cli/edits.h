// Changing records with Field=Value edits, and writing the changed ones.
#pragma once

#include <string>
#include <vector>

#include "fields.h"
#include "gather.h"

namespace cli {

// Stores one value in the record, or reports at `where` why it was refused. Returns whether
// the value was accepted.
bool ApplyOrReport(army::TArmyRecord& rec, const EditField& field, const std::string& value,
                   const std::string& where);

bool SameBytes(const army::TArmyRecord& a, const army::TArmyRecord& b);

// Writes each changed record with the safe save, deriving what a save derives. Returns the exit
// status.
int WriteChanged(std::vector<LoadedFile>& changed);

}  // namespace cli
