/*
 * Buffers std::cout in 64 KiB and writes it to descriptor 1 with write(), keeping the errno of the
 * first failure; the guard swaps this buffer in, and Finish flushes it and turns that errno into
 * the exit status.
 */
#include "standardoutput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

#include "errors.h"
#include "systemstreams.h"

namespace cli {

bool StandardOutput::Drain() {
    const char* at = pbase();
    while (error_ == 0 && at < pptr()) {
        // At most the 64 KiB of the buffer, which Windows' write() takes as an unsigned int.
        const ssize_t n = ::write(STDOUT_FILENO, at, static_cast<unsigned>(pptr() - at));
        if (n >= 0) {
            at += n;
        } else if (errno != EINTR) {
            error_ = WriteErrorOf(errno);
        }
    }
    // The put area is reset even after a failure, so unwritten bytes are dropped and overflow
    // always has room for its character.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

StandardOutput::int_type StandardOutput::overflow(int_type c) {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int StandardOutput::sync() {
    return Drain() ? 0 : -1;
}

StandardOutputGuard::StandardOutputGuard() : previous_(std::cout.rdbuf(&buffer_)) {
    PrepareStandardStreams();
}

StandardOutputGuard::~StandardOutputGuard() {
    std::cout.rdbuf(previous_);
}

int StandardOutputGuard::Finish(int status) {
    std::cout.flush();
    const int error = buffer_.error();
    if (error == 0) return status;
    if (error != EPIPE) {
        std::cerr << "quorvel-arm: standard output: " << army::IOErrorOfErrno(error).what() << '\n';
    }
    // max keeps a status already above 1, such as 2, and raises 0 to 1.
    return std::max(status, 1);
}

}  // namespace cli
