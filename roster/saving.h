// Saving the roster: every file with unsaved edits in one all-or-nothing transaction of the
// army library, each file refused when another program changed it since the roster read it.
#pragma once

#include <stdexcept>

namespace roster {

class RosterModel;

// A save that did not go through: the message names the file that failed and says what
// happened to the others.
class SaveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes each edited row's record (with the file stem and sound marker a save derives) to its
// file, all or none; the saved rows then hold no edits. Returns how many files were written.
// Throws SaveError.
int SaveEdits(RosterModel& model);

}  // namespace roster
