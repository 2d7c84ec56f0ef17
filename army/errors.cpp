/*
 * Builds the program's two exception types. An InOutError carries a code and a message: fixed
 * texts for the known codes, or an errno mapped onto those codes first. ConvertError only formats
 * its message.
 */
#include "errors.h"

#include <cerrno>

namespace army {

namespace {

std::string MessageOfCode(int code) {
    switch (code) {
        case kFileNotFound:
            return "File not found";
        case kInvalidFilename:
            return "Invalid filename";
        case kTooManyOpenFiles:
            return "Too many open files";
        case kAccessDenied:
            return "File access denied";
        case kReadBeyondEnd:
            return "Read beyond end of file";
        case kDiskFull:
            return "Disk full";
        case kInvalidNumericInput:
            return "Invalid numeric input";
        default:
            return "I/O error " + std::to_string(code);
    }
}

}  // namespace

InOutError::InOutError(int code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

InOutError IOErrorOfCode(int code) {
    return InOutError(code, MessageOfCode(code));
}

InOutError Refusal(const std::string& why) {
    // Shares kAccessDenied's code but carries the given reason instead of "File access denied".
    return InOutError(kAccessDenied, why);
}

InOutError IOErrorOfErrno(int err) {
    switch (err) {
        case ENOENT:
            return IOErrorOfCode(kFileNotFound);
        case ENOTDIR:
            return IOErrorOfCode(kInvalidFilename);
        case EMFILE:
        // Running out of descriptors, per process or system-wide, maps to the same code.
        case ENFILE:
            return IOErrorOfCode(kTooManyOpenFiles);
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return IOErrorOfCode(kAccessDenied);
        case ENOSPC:
#ifdef EDQUOT  // no quotas in the C library of Windows
        case EDQUOT:
#endif
            return IOErrorOfCode(kDiskFull);
        default:
            // An unmapped errno keeps its raw number as the code, so code() then holds an OS
            // number, not one of the constants.
            return InOutError(err, "I/O error " + std::to_string(err));
    }
}

ConvertError::ConvertError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid integer value") {}

}  // namespace army
