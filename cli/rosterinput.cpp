#include "rosterinput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "errors.h"
#include "platform.h"
#include "systemstreams.h"

namespace cli {

namespace {

// A piece is parsed once this much is read; a record longer than the limit is refused (no
// roster row comes near it: a path and 25 short fields).
constexpr std::size_t kPiece = 1 << 20;
constexpr std::size_t kBlock = 1 << 16;
constexpr std::string_view kTooLong = "a record is longer than 1 MiB";

// The end of the last whole record in the text (after its line break), or 0. A line break ends
// a record when the quotes before it in the record are balanced. A blank line is never the
// last record of a piece, so that blank lines are judged together with what follows them.
std::size_t EndOfRecords(std::string_view text, bool firstOnly) {
    std::size_t end = 0;
    std::size_t recordStart = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (text[i] != '\n' || quoted) continue;
        const std::size_t length = i - recordStart - (i > recordStart && text[i - 1] == '\r');
        if (length > 0 || firstOnly) end = i + 1;
        if (firstOnly) break;
        recordStart = i + 1;
    }
    return end;
}

// Parses the text of a piece. Where no record ends within a whole piece (`whole`), a quoted
// field the text ends in may well be closed further on: the record is longer than the limit,
// which is what is reported, at `line`. A problem found before the end is reported as it is.
std::vector<csv::Row> ParsePiece(const std::string& text, bool whole, int line) {
    try {
        return csv::Parse(text);
    } catch (const csv::ParseError& e) {
        if (whole && e.endedInQuotes()) throw csv::ParseError(line, std::string(kTooLong));
        throw;
    }
}

}  // namespace

std::string ParseProblem(const csv::ParseError& e) {
    const std::string what = e.what();
    const std::string prefix = "line " + std::to_string(e.line()) + ": ";
    return what.starts_with(prefix) ? what.substr(prefix.size()) : what;
}

std::optional<std::string> RosterInput::Open(const std::string& path) {
    if (path == "-") {
        fd_ = STDIN_FILENO;
        return std::nullopt;
    }
#ifdef _WIN32
    // The C library's narrow open would read the path in the ANSI code page.
    try {
        fd_ = ::_wopen(army::platform::Win32Path(path).c_str(), kRosterOpenFlags);
    } catch (const army::InOutError& e) {
        return e.what();  // a device's name, or no UTF-8
    }
#else
    fd_ = ::open(path.c_str(), kRosterOpenFlags);
#endif
    if (fd_ < 0) return army::IOErrorOfErrno(errno).what();
    ownsFd_ = true;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return army::IOErrorOfErrno(errno).what();
    if (S_ISDIR(st.st_mode)) return "is a folder, not a CSV file";
    if (!S_ISREG(st.st_mode))
        return "is no regular file (a FIFO or a device); name a CSV file or -";
    return std::nullopt;
}

RosterInput::~RosterInput() {
    if (ownsFd_) ::close(fd_);
}

// Reads until `want` bytes are pending or the roster ended. Returns whether anything is pending.
bool RosterInput::Fill(std::size_t want) {
    // Each block is read into a buffer of its own and only what arrived is appended: growing
    // pending_ by a whole block for every read would allocate and clear 64 KiB even for a roster
    // of a few lines, and for the read that finds the end.
    char block[kBlock];
    while (!ended_ && pending_.size() < want) {
        const ssize_t n = ::read(fd_, block, sizeof block);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) throw army::IOErrorOfErrno(errno);
        pending_.append(block, static_cast<std::size_t>(n));
        ended_ = n == 0;
    }
    return !pending_.empty();
}

std::size_t RosterInput::LinesIn(std::size_t end) const {
    return static_cast<std::size_t>(
        std::count(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

std::optional<csv::Row> RosterInput::Header() {
    std::size_t end = 0;
    while (!(end = EndOfRecords(pending_, true)) && !ended_ && pending_.size() < kPiece)
        Fill(pending_.size() + kBlock);
    const bool whole = end == 0 && !ended_;  // the header goes on past a whole piece
    if (end == 0) end = pending_.size();
    headerText_ = pending_.substr(0, end);
    linesBefore_ = static_cast<int>(LinesIn(end));
    pending_.erase(0, end);
    std::vector<csv::Row> rows = ParsePiece(headerText_, whole, 1);
    if (whole) throw csv::ParseError(1, std::string(kTooLong));
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::vector<csv::Row> RosterInput::Next() {
    if (!Fill(kPiece)) return {};
    const std::size_t end = ended_ ? pending_.size() : EndOfRecords(pending_, false);
    const int headerLines =
        static_cast<int>(std::count(headerText_.begin(), headerText_.end(), '\n'));
    const int shift = linesBefore_ - headerLines;
    std::vector<csv::Row> rows;
    try {
        // No record ends within a whole piece: either the piece holds a problem of the record,
        // which the parse reports where it is, or the record is too long.
        rows = ParsePiece(headerText_ + pending_.substr(0, end == 0 ? pending_.size() : end),
                          end == 0, linesBefore_ - shift + 1);
    } catch (const csv::ParseError& e) {
        throw csv::ParseError(e.line() + shift, ParseProblem(e));
    }
    if (end == 0) throw csv::ParseError(linesBefore_ + 1, std::string(kTooLong));
    if (!rows.empty()) rows.erase(rows.begin());  // the header again
    for (csv::Row& row : rows)
        row.line += shift;
    linesBefore_ += static_cast<int>(LinesIn(end));
    pending_.erase(0, end);
    return rows;
}

}  // namespace cli
