#include "commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "csv.h"
#include "fields.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "quorvel-arm";

// One line on standard error naming where the trouble is.
void Report(const std::string& where, const std::string& what) {
    std::cerr << kProgram << ": " << where << ": " << what << '\n';
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasArmExtension(const std::string& name) {
    return name.size() > 4 && army::SameTextIgnoringCase(name.substr(name.size() - 4), ".arm");
}

// The files a list of arguments names: a file as it is, a directory its *.arm files by name.
std::vector<std::string> ExpandArguments(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        if (!IsDirectory(arg)) {
            files.push_back(arg);
            continue;
        }
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(arg, ec)) {
            const std::string name = entry.path().filename().string();
            if (HasArmExtension(name) && !entry.is_directory()) names.push_back(name);
        }
        if (ec) {
            files.push_back(arg);  // reading it reports why
            continue;
        }
        std::sort(names.begin(), names.end());
        const std::string prefix = arg.back() == '/' ? arg : arg + "/";
        for (const std::string& name : names)
            files.push_back(prefix + name);
    }
    return files;
}

struct LoadedFile {
    std::string path;
    army::TArmyRecord rec{};
};

// Reads every file; reports each one that fails. Returns whether all were read.
bool ReadAll(const std::vector<std::string>& paths, std::vector<LoadedFile>& out) {
    bool ok = true;
    for (const std::string& path : paths) {
        LoadedFile file{path};
        try {
            army::ReadArmyFile(path, file.rec);
            out.push_back(file);
        } catch (const army::InOutError& e) {
            Report(path, e.what());
            ok = false;
        }
    }
    return ok;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// A JSON string. Text that is not UTF-8 (a path) is read through the code page.
std::string Json(std::string_view text) {
    std::optional<std::u32string> chars = army::Utf8ToChars(text);
    const std::string utf8 =
        chars ? std::string(text) : army::CharsToUtf8(army::BytesToChars(text));
    std::string out = "\"";
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

// The fields a save derives and the bytes the editor never interprets.
struct RawField {
    std::string name;
    std::string value;
    bool number;  // else a text
};

std::vector<RawField> RawFields(const army::TArmyRecord& rec) {
    namespace af = army::ArmyFields;
    return {
        {"FileStem", army::CharsToUtf8(army::BytesToChars(army::FieldToStr(rec, af::FileStem))),
         false},
        {"SoundMarker", std::to_string(army::GetNumber(rec, af::SoundMarker)), true},
        {"Opaque1", Hex(army::FieldBytes(rec, af::Opaque1)), false},
        {"Opaque2", Hex(army::FieldBytes(rec, af::Opaque2)), false},
    };
}

void PrintText(const LoadedFile& file, bool raw) {
    constexpr int kLabelWidth = 22;
    auto line = [](const std::string& label, const std::string& value) {
        std::string indented = value;
        for (std::size_t at = 0; (at = indented.find('\n', at)) != std::string::npos; ++at) {
            indented.insert(at + 1, std::string(kLabelWidth + 2, ' '));
        }
        std::cout << "  " << label
                  << std::string(kLabelWidth - std::min<std::size_t>(label.size(), kLabelWidth),
                                 ' ')
                  << indented << '\n';
    };
    std::cout << file.path << '\n';
    for (const EditField& f : EditFields()) {
        const Shown shown = Show(file.rec, f);
        std::string value = shown.text;
        if (shown.windowShows) {
            value += "  [stored value; the editor shows " +
                     (shown.windowShows->empty() ? std::string("no entry")
                                                 : "\"" + *shown.windowShows + "\"") +
                     "]";
        }
        line(std::string(f.label), value);
    }
    if (raw) {
        for (const RawField& field : RawFields(file.rec))
            line(field.name, field.value);
    }
}

std::string JsonObject(const LoadedFile& file, bool raw) {
    std::string out = "  {\"File\": " + Json(file.path);
    std::string storedOnly;
    for (const EditField& f : EditFields()) {
        const Shown shown = Show(file.rec, f);
        const bool number = f.kind == ValueKind::Number;
        out += ", " + Json(f.column) + ": " + (number ? shown.text : Json(shown.text));
        if (shown.windowShows) {
            storedOnly += (storedOnly.empty() ? "" : ", ") + Json(f.column) + ": " +
                          (number ? *shown.windowShows : Json(*shown.windowShows));
        }
    }
    out += ", \"StoredOnly\": {" + storedOnly + "}";
    if (raw) {
        for (const RawField& field : RawFields(file.rec)) {
            out +=
                ", " + Json(field.name) + ": " + (field.number ? field.value : Json(field.value));
        }
    }
    return out + "}";
}

// The path a CSV's File column gives: relative paths are relative to the CSV's folder.
std::string ResolveFromCsv(const std::string& csvPath, const std::string& cell) {
    const fs::path p(cell);
    if (p.is_absolute()) return cell;
    return (fs::path(csvPath).parent_path() / p).string();
}

// The File column of an export: relative to the folder of the CSV when it goes to a file.
std::string PathForCsv(const std::string& path, const std::optional<std::string>& out) {
    if (!out) return path;
    const fs::path base = fs::absolute(fs::path(*out)).parent_path().lexically_normal();
    const fs::path relative = fs::absolute(path).lexically_normal().lexically_relative(base);
    return relative.empty() ? fs::absolute(path).string() : relative.string();
}

// Writes each changed record with the safe save, deriving what a save derives.
int WriteChanged(std::vector<LoadedFile>& changed) {
    int status = 0;
    for (LoadedFile& file : changed) {
        army::DeriveSavedFields(file.rec, file.path);
        try {
            army::WriteArmyFile(file.path, file.rec);
        } catch (const army::InOutError& e) {
            Report(file.path, std::string(e.what()) + " (not written)");
            status = 1;
        }
    }
    return status;
}

bool SameBytes(const army::TArmyRecord& a, const army::TArmyRecord& b) {
    return std::equal(army::RecordBytes(a).begin(), army::RecordBytes(a).end(),
                      army::RecordBytes(b).begin());
}

std::string Quoted(std::string_view value) {
    return "'" + std::string(value) + "'";
}

}  // namespace

int Show(const std::vector<std::string>& files, bool json, bool raw) {
    std::vector<LoadedFile> loaded;
    const bool ok = ReadAll(files, loaded);
    if (json) {
        std::cout << "[\n";
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            std::cout << JsonObject(loaded[i], raw) << (i + 1 < loaded.size() ? ",\n" : "\n");
        }
        std::cout << "]\n";
    } else {
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            if (i > 0) std::cout << '\n';
            PrintText(loaded[i], raw);
        }
    }
    return ok ? 0 : 1;
}

int Export(const std::vector<std::string>& args, const std::optional<std::string>& out) {
    std::vector<LoadedFile> loaded;
    if (!ReadAll(ExpandArguments(args), loaded)) return 1;

    std::vector<std::string> header{"File"};
    for (const EditField& f : EditFields())
        header.emplace_back(f.column);
    std::string text = csv::Record(header);
    for (const LoadedFile& file : loaded) {
        std::vector<std::string> row{PathForCsv(file.path, out)};
        for (const EditField& f : EditFields()) {
            std::string value = Show(file.rec, f).text;
            row.push_back(std::move(value));
        }
        text += csv::Record(row);
    }

    if (!out) {
        std::cout << text;
        return std::cout.good() ? 0 : 1;
    }
    try {
        army::WriteFileSafely(
            *out, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    } catch (const army::InOutError& e) {
        Report(*out, e.what());
        return 1;
    }
    return 0;
}

int Import(const std::string& csvPath) {
    std::ifstream in(csvPath, std::ios::binary);
    if (!in) {
        Report(csvPath, "cannot be read");
        return 1;
    }
    std::stringstream content;
    content << in.rdbuf();
    std::vector<csv::Row> rows;
    try {
        rows = csv::Parse(content.str());
    } catch (const csv::ParseError& e) {
        Report(csvPath + ":" + std::to_string(e.line()), e.what());
        return 1;
    }
    if (rows.empty()) {
        Report(csvPath, "has no header row");
        return 1;
    }

    // The header: a File column and record field names, each once.
    const csv::Row& header = rows.front();
    std::vector<const EditField*> columns;
    int fileColumn = -1;
    bool ok = true;
    for (std::size_t c = 0; c < header.cells.size(); ++c) {
        const std::string& name = header.cells[c];
        const EditField* field = FindEditField(name);
        const bool isFile = army::SameTextIgnoringCase(name, "File");
        // A field may be named by its column name or its label; either way only once.
        const bool repeated =
            isFile ? fileColumn >= 0
                   : field && std::find(columns.begin(), columns.end(), field) != columns.end();
        if (repeated) {
            Report(csvPath + ":1", "column " + Quoted(name) + " appears twice");
            ok = false;
        } else if (!field && !isFile) {
            Report(csvPath + ":1", "column " + Quoted(name) + " " + NoSuchField(name));
            ok = false;
        }
        if (isFile) fileColumn = static_cast<int>(c);
        columns.push_back(field);
    }
    if (fileColumn < 0) {
        Report(csvPath + ":1", "no File column names the army files");
        return 1;
    }
    if (!ok) return 1;

    // Every row is checked before any file is written.
    std::vector<LoadedFile> changed;
    std::map<std::string, int> seen;  // path -> line
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const csv::Row& row = rows[r];
        const std::string where = csvPath + ":" + std::to_string(row.line);
        if (row.cells.size() != header.cells.size()) {
            Report(where, "has " + std::to_string(row.cells.size()) + " fields, the header " +
                              std::to_string(header.cells.size()));
            ok = false;
            continue;
        }
        const std::string path =
            ResolveFromCsv(csvPath, row.cells[static_cast<std::size_t>(fileColumn)]);
        const fs::path key = fs::absolute(path).lexically_normal();
        if (const auto it = seen.find(key.string()); it != seen.end()) {
            Report(where,
                   Quoted(path) + " is named on line " + std::to_string(it->second) + " too");
            ok = false;
            continue;
        }
        seen.emplace(key.string(), row.line);

        LoadedFile file{path};
        try {
            army::ReadArmyFile(path, file.rec);
        } catch (const army::InOutError& e) {
            Report(where, path + ": " + e.what());
            ok = false;
            continue;
        }
        const army::TArmyRecord original = file.rec;
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            if (!columns[c]) continue;
            if (const auto refused = Apply(file.rec, *columns[c], row.cells[c])) {
                Report(where, std::string(columns[c]->column) + ": " + Quoted(row.cells[c]) + " " +
                                  *refused);
                ok = false;
            }
        }
        if (!SameBytes(original, file.rec)) changed.push_back(file);
    }
    if (!ok) {
        Report(csvPath, "nothing was written");
        return 1;
    }
    return WriteChanged(changed);
}

namespace {

int SetOne(const std::string& path,
           const std::vector<std::pair<std::string, std::string>>& values) {
    LoadedFile file{path};
    try {
        army::ReadArmyFile(path, file.rec);
    } catch (const army::InOutError& e) {
        Report(path, e.what());
        return 1;
    }
    const army::TArmyRecord original = file.rec;
    bool ok = true;
    for (const auto& [name, value] : values) {
        const EditField* field = FindEditField(name);
        if (!field) {
            Report(path, Quoted(name) + " " + NoSuchField(name));
            ok = false;
        } else if (const auto refused = Apply(file.rec, *field, value)) {
            Report(path, std::string(field->column) + ": " + Quoted(value) + " " + *refused);
            ok = false;
        }
    }
    if (!ok) {
        Report(path, "nothing was written");
        return 1;
    }
    if (SameBytes(original, file.rec)) return 0;
    std::vector<LoadedFile> changed{file};
    return WriteChanged(changed);
}

}  // namespace

int Set(const std::vector<std::string>& files,
        const std::vector<std::pair<std::string, std::string>>& values) {
    int status = 0;
    for (const std::string& path : files)
        status = std::max(status, SetOne(path, values));
    return status;
}

}  // namespace cli
