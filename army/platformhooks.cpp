/*
 * Keeps one process-wide hook in a function-local static; RunHook calls it with the call and path
 * only once one is set.
 */
#include "platformhooks.h"

#ifdef QUORVEL_PLATFORM_HOOKS

#include <utility>

namespace army::platform {

namespace {

Hook& TheHook() {
    static Hook hook;
    return hook;
}

}  // namespace

void SetHook(Hook hook) {
    TheHook() = std::move(hook);
}

void RunHook(Call call, const std::string& path) {
    if (TheHook()) TheHook()(call, path);
}

}  // namespace army::platform

#endif
