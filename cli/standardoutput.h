// Standard output that remembers why it failed. A full disk or a closed pipe shows up on the
// first write that fails, often long before the end; the error number of that write is kept, so
// that the program can report the real cause once, at its end.
#pragma once

#include <array>
#include <streambuf>

namespace cli {

// A buffer over file descriptor 1. Once a write fails, every later write fails too.
class StandardOutput : public std::streambuf {
  public:
    StandardOutput() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    // The errno of the first failed write, or 0.
    int error() const { return error_; }

  protected:
    int_type overflow(int_type c) override;
    int sync() override;

  private:
    bool Drain();

    std::array<char, 1 << 16> buffer_{};
    int error_ = 0;
};

// Routes std::cout through a StandardOutput for its lifetime and ignores SIGPIPE, so that a
// closed pipe becomes a failed write (EPIPE) instead of killing the process mid-way.
class StandardOutputGuard {
  public:
    StandardOutputGuard();
    ~StandardOutputGuard();
    StandardOutputGuard(const StandardOutputGuard&) = delete;
    StandardOutputGuard& operator=(const StandardOutputGuard&) = delete;

    // Flushes standard output and returns the exit status: `status`, or when the output could
    // not be written at least 1 (diff's 2 for trouble stays 2). A closed pipe ends quietly (the
    // reader wanted no more); any other failure is reported in one line on standard error.
    int Finish(int status);

  private:
    StandardOutput buffer_;
    std::streambuf* previous_;
};

}  // namespace cli
