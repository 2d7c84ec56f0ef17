#include "messages.h"

#include <iostream>

namespace cli {

namespace {
std::size_t reported = 0;  // the lines Report wrote in this run
}  // namespace

void Report(const std::string& where, const std::string& what) {
    std::cerr << "quorvel-arm: " << where << ": " << what << '\n';
    ++reported;
}

void ReportNothingWritten(const std::string& where) {
    const std::size_t problems = reported;
    Report(where, std::to_string(problems) + (problems == 1 ? " problem" : " problems") +
                      "; nothing was written");
}

std::string Quoted(std::string_view value) {
    return "'" + std::string(value) + "'";
}

}  // namespace cli
