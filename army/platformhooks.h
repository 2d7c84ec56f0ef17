// Inside the platform layer: where a test build runs the hook that platform.h's SetHook sets.
#pragma once

#include <string>

#include "platform.h"

#ifdef QUORVEL_PLATFORM_HOOKS
namespace army::platform {
void RunHook(Call call, const std::string& path = {});
}  // namespace army::platform
#define QUORVEL_HOOK(...) RunHook(__VA_ARGS__)
#else
#define QUORVEL_HOOK(...) static_cast<void>(0)
#endif
