// The two failures every operation raises instead of returning: a file operation that failed,
// and a text that is not an integer. Front ends catch them only at their outermost boundary.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace army {

// Codes of the failures that are no operating-system error of their own.
inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFilename = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadBeyondEnd = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kInvalidNumericInput = 106;

// A failed file operation: its code and the message that code stands for.
class InOutError : public std::runtime_error {
  public:
    InOutError(int code, const std::string& message);
    int code() const { return code_; }

  private:
    int code_;
};

// The failure with one of the codes above, or any other code as "I/O error <code>".
InOutError IOErrorOfCode(int code);
// A file operation refused for a reason of this program's own, with the reason as its message
// and the code of "File access denied".
InOutError Refusal(const std::string& why);
// The failure for an operating-system error number. Linux numbers are not the codes above (EIO
// is 5), so the message comes from mapping the errno, never from looking its number up.
InOutError IOErrorOfErrno(int err);

// A text that does not parse as an integer: "'<text>' is not a valid integer value".
class ConvertError : public std::runtime_error {
  public:
    explicit ConvertError(std::string_view text);
};

}  // namespace army
