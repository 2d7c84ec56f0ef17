// Paths between Qt's strings and the army library, which takes a path as the file system spells
// it: on Linux the bytes of the name (Qt encodes and decodes them through the locale, as every
// program of the system does), on Windows UTF-8, which the platform layer turns into the UTF-16
// of every Windows call; never the ANSI code page, which cannot hold most names.
#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace qtfront {

std::string LocalPath(const QString& path);
QString QtPath(std::string_view path);

// The program's arguments after the program's name, as paths for the army library, once the
// application object took Qt's own options out of them. On Linux they are argv's bytes as the
// shell passed them; on Windows Qt's reading of the UTF-16 command line.
// REQUIRES: the application object exists and was given argc and argv.
std::vector<std::string> PathArguments(int argc, char* argv[]);
// The same before the application object exists (so before Qt took its options out): for a
// check that must come before a display is opened.
std::vector<std::string> PathArgumentsBeforeApplication(int argc, char* argv[]);

}  // namespace qtfront
