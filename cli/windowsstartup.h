// What quorvel-arm does at its start on Windows alone: its arguments as the user typed them and
// a console that shows UTF-8.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The arguments after the program's name, from the UTF-16 command line (GetCommandLineW), as
// UTF-8: the C library's argv holds them in the ANSI code page, which cannot hold every name.
// A command line at Windows' limit of 32,767 characters may have been cut by whatever started
// the program: that is said in one line on standard error, with the ways out.
std::vector<std::string> WindowsArguments();

// Where standard output or error is a console, the console shows UTF-8 (its code page set to
// 65001) until the program ends, when its own code page is given back; output redirected to a
// file or a pipe passes as the bytes it is.
void ShowUtf8OnConsole();

}  // namespace cli
