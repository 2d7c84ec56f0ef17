/*
 * Implements show, check and set over army records. Arguments are expanded to files, and each file
 * is read into a LoadedFile or through a Batch. Results go to standard output; each failure is
 * reported and makes the exit status 1. Set writes only through the batch's commit, and only after
 * every file accepted every value.
 */
#include "commands.h"

#include <iostream>

#include "edits.h"
#include "fieldcatalogue.h"
#include "messages.h"
#include "output.h"
#include "record.h"

namespace cli {

int Show(const std::vector<std::string>& args, bool json, bool raw) {
    const std::vector<std::string> files = ExpandArguments(args);
    // One file named as a file is printed without its name (as a diff's text conversion wants).
    const bool named = files.size() > 1 || files != args;
    std::vector<LoadedFile> loaded;
    // What loaded holds is printed even when ok is false; the failed read only turns the status
    // into 1.
    const bool ok = ReadAll(files, loaded);
    if (json) {
        std::cout << "[\n";
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            // Commas go between objects only: with three records the first two end in "," and the
            // last in a newline, keeping the array valid JSON.
            std::cout << JsonObject(loaded[i], raw) << (i + 1 < loaded.size() ? ",\n" : "\n");
        }
        std::cout << "]\n";
    } else {
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            if (i > 0) std::cout << '\n';
            PrintText(loaded[i], named, raw);
        }
    }
    return ok ? 0 : 1;
}

int Check(const std::vector<std::string>& args) {
    std::vector<LoadedFile> loaded;
    bool ok = ReadAll(ExpandArguments(args), loaded);
    for (const LoadedFile& file : loaded) {
        for (const EditField& f : EditFields()) {
            const ShownValue shown = army::ShowValue(file.rec, f);
            // Only fields with a windowShows value are listed, and each one found makes the status
            // 1.
            if (!shown.windowShows) continue;
            std::cout << Printable(file.path) << ": " << f.column << ": " << Quoted(shown.text)
                      << " is stored; the editor shows " << EditorShows(*shown.windowShows) << '\n';
            ok = false;
        }
    }
    return ok ? 0 : 1;
}

int Set(const std::vector<std::string>& files,
        const std::vector<std::pair<std::string, std::string>>& values) {
    // With exactly one file its path names the messages; with several or none they say "set".
    const std::string command = files.size() == 1 ? files.front() : "set";
    std::vector<const EditField*> fields;
    bool ok = true;
    for (const auto& [name, value] : values) {
        // fields stays parallel to values. An unknown name pushes null, is reported once here, and
        // is skipped for every file below while ok stays false.
        fields.push_back(FindEditField(name));
        if (!fields.back()) {
            Report(command, Quoted(name) + " " + NoSuchField(name));
            ok = false;
        }
    }
    Batch batch;
    std::vector<std::optional<std::size_t>> entries;
    entries.reserve(files.size());
    // Every file is added before LockAll takes them together; a file with no entry fails in the
    // loop below.
    for (const std::string& path : files)
        entries.push_back(batch.Add(path, std::nullopt));
    batch.LockAll();
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string& path = files[f];
        const std::optional<std::size_t> entry = entries[f];
        army::TArmyRecord stored{};
        if (!entry || !batch.Read(*entry, path, std::nullopt, stored)) {
            ok = false;
            continue;
        }
        army::TArmyRecord edited = stored;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // ApplyOrReport runs before && so that every refused value of every file is reported,
            // not just the first.
            if (fields[i]) ok = ApplyOrReport(edited, *fields[i], values[i].second, path) && ok;
        }
        // A record whose bytes are unchanged is not staged, so setting a field to its stored value
        // writes nothing.
        if (!SameBytes(stored, edited)) batch.Stage(*entry, path, edited);
    }
    if (!ok) {
        ReportNothingWritten(command);
        return 1;
    }
    return batch.Commit();
}

}  // namespace cli
