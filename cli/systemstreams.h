// The little that quorvel-arm's streams need of the system beyond the C library's POSIX names,
// for Linux and for Windows (mingw-w64): Windows' C library opens files and the standard streams
// in text mode (a CR LF read as LF) unless told binary, and has no SIGPIPE: a write to a closed
// pipe fails there with EPIPE by itself.
#pragma once

#include <fcntl.h>

#include <csignal>

#ifdef _WIN32
#include <io.h>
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

}  // namespace cli
