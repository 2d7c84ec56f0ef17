// The little that quorvel-arm's streams need of the system beyond the C library's POSIX names,
// for Linux and for Windows (mingw-w64): Windows' C library opens files and the standard streams
// in text mode (a CR LF read as LF) unless told binary, and has no SIGPIPE: a write to a closed
// pipe fails there with EPIPE by itself.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <csignal>

#ifdef _WIN32
#include <io.h>
#include <stdlib.h>  // _doserrno
#endif

namespace cli {

// How a roster file is opened: for reading, in binary, never blocking on a FIFO's open nor
// making a terminal the process's own, not inherited by programs it runs.
#ifdef _WIN32
inline constexpr int kRosterOpenFlags = O_RDONLY | O_BINARY;
#else
inline constexpr int kRosterOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
#endif

// Standard input, output and error pass bytes as they are, and a closed pipe becomes a failed
// write (EPIPE) instead of a signal that ends the process mid-way.
inline void PrepareStandardStreams() {
#ifdef _WIN32
    for (const int fd : {0, 1, 2})
        (void)::_setmode(fd, O_BINARY);
#else
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// The errno of a failed write to standard output. On Windows a write to a pipe whose reader has
// gone fails with ERROR_NO_DATA ("the pipe is being closed", 232) on Windows itself and with
// ERROR_PIPE_NOT_CONNECTED (233) under Wine, which the C library both reports as EINVAL, or with
// ERROR_BROKEN_PIPE (109): each is the closed pipe, EPIPE, as on Linux.
inline int WriteErrorOf(int err) {
#ifdef _WIN32
    constexpr unsigned long kBrokenPipe = 109, kNoData = 232, kNotConnected = 233;
    const auto system = static_cast<unsigned long>(_doserrno);
    if (system == kBrokenPipe || system == kNoData || system == kNotConnected) return EPIPE;
#endif
    return err;
}

}  // namespace cli
