#include "windowsstartup.h"

#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <iostream>

#include "platform.h"

namespace cli {

namespace {

// The longest command line CreateProcess takes, its terminating NUL among the characters: a
// longer one fails in the program that starts this one (ERROR_FILENAME_EXCED_RANGE), which then
// never runs; cmd.exe stops at 8,191 characters with a message of its own.
constexpr std::size_t kCommandLineLimit = 32767;

UINT consoleCodePage = 0;  // the console's own, given back at the end; 0 where none was set

void GiveBackCodePage() {
    if (consoleCodePage != 0) (void)::SetConsoleOutputCP(consoleCodePage);
}

bool IsConsole(DWORD which) {
    DWORD mode = 0;
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace

std::vector<std::string> WindowsArguments() {
    const wchar_t* line = ::GetCommandLineW();
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(line, &count);
    std::vector<std::string> arguments;
    if (args == nullptr) return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(army::platform::Utf8Of(args[i], std::wcslen(args[i])));
    ::LocalFree(args);
    if (std::wcslen(line) + 1 >= kCommandLineLimit) {
        std::cerr << "quorvel-arm: the command line is at Windows' limit of 32,767 characters "
                     "and may have been cut; name the folder, or a pattern such as "
                     "units\\*.arm, instead of its files\n";
    }
    return arguments;
}

void ShowUtf8OnConsole() {
    if (!IsConsole(STD_OUTPUT_HANDLE) && !IsConsole(STD_ERROR_HANDLE)) return;
    const UINT own = ::GetConsoleOutputCP();
    if (own == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) return;
    consoleCodePage = own;
    std::atexit(GiveBackCodePage);
}

}  // namespace cli
