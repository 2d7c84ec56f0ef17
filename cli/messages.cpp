#include "messages.h"

#include <iostream>

namespace cli {

void Report(const std::string& where, const std::string& what) {
    std::cerr << "quorvel-arm: " << where << ": " << what << '\n';
}

std::string Quoted(std::string_view value) {
    return "'" + std::string(value) + "'";
}

}  // namespace cli
