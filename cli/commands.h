// The subcommands of quorvel-arm. Each returns the exit status: 0 done, 1 a file or value was
// refused (diff: 0 the same, 1 different, 2 trouble). Messages go to standard error, one line each,
// naming the file (and line and column).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

// Prints every field of each record as the editor shows it (JSON: one object per record),
// directories contributing their *.arm files. Text names each file, unless one file was named.
int Show(const std::vector<std::string>& args, bool json, bool raw);
// Lists on standard output each field of each record that holds a value the editor cannot show
// (directories contributing their *.arm files); 0 when there is none.
int Check(const std::vector<std::string>& args);
// Writes a CSV roster of the files, directories contributing their *.arm files by name, to `out`
// or (without it, or "-") to standard output.
int Export(const std::vector<std::string>& args, const std::optional<std::string>& out);
// Applies a CSV roster ("-": standard input) to the files it names; nothing is written unless
// every row is accepted. A dry run prints the fields each file would change and writes nothing.
int Import(const std::string& csvPath, bool dryRun);
// Applies Field=Value pairs to each of the files; nothing is written unless every file accepts
// every value.
int Set(const std::vector<std::string>& files,
        const std::vector<std::pair<std::string, std::string>>& values);
// Compares the army files of two folders, matched by file name, and prints one line for each
// shown field that differs ("knight.arm: Strength: '4' -> '7'"), one for other bytes that
// differ, and one for each file only in one folder ("wolf.arm: added", "wolf.arm: removed").
// Returns 0 when there is no difference, 1 when there is one, and 2 when a folder or a file
// present in both cannot be read (reported) or standard output cannot be written.
int Diff(const std::string& baseFolder, const std::string& modFolder);

}  // namespace cli
