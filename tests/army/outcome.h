// What a call of the army library did, as one text that a test compares: the tests of files on
// both systems use it.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "errors.h"

namespace army {

// "ok", or the failure as "<code> <message>", so that a wrong code and a wrong message both show.
inline std::string Outcome(const std::function<void()>& op) {
    try {
        op();
        return "ok";
    } catch (const InOutError& e) {
        return std::to_string(e.code()) + " " + e.what();
    } catch (const std::exception& e) {
        return std::string("unexpected exception: ") + e.what();
    }
}

}  // namespace army
