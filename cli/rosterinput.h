// The roster CSV of an import, read a piece at a time: memory follows the piece being checked,
// not the size of the whole file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "csv.h"

namespace cli {

class RosterInput {
  public:
    // Opens the roster: "-" is standard input; any other path must name a regular file (a
    // FIFO, a device or a folder is refused at once, never read). Returns why it was refused.
    std::optional<std::string> Open(const std::string& path);
    ~RosterInput();

    // The header row (nothing for an empty roster). Call first, once. Throws csv::ParseError.
    std::optional<csv::Row> Header();
    // The next rows, each with its line in the whole roster; empty once the roster is read.
    // Throws csv::ParseError, and army::InOutError when reading fails.
    std::vector<csv::Row> Next();

  private:
    bool Fill(std::size_t want);
    std::size_t LinesIn(std::size_t end) const;

    int fd_ = -1;
    bool ownsFd_ = false;
    bool ended_ = false;
    std::string pending_;     // read, not yet parsed; starts at a record
    std::string headerText_;  // the header record as read, put before every piece
    int linesBefore_ = 0;     // lines of the roster before pending_
};

// What a csv::ParseError says, without the line number it starts with.
std::string ParseProblem(const csv::ParseError& e);

}  // namespace cli
