// export and import: a CSV roster with a File column and one column per field.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <unordered_map>

#include "commands.h"
#include "csv.h"
#include "edits.h"
#include "messages.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFileColumn = "File";

// The File column of an export: relative to the folder of the CSV when it goes to a file.
std::string PathForCsv(const std::string& path, const std::optional<std::string>& out) {
    if (!out) return path;
    const fs::path base = fs::absolute(fs::path(*out)).parent_path().lexically_normal();
    const fs::path relative = fs::absolute(path).lexically_normal().lexically_relative(base);
    return relative.empty() ? fs::absolute(path).string() : relative.string();
}

std::string RosterText(const std::vector<LoadedFile>& loaded,
                       const std::optional<std::string>& out) {
    std::vector<std::string> header{std::string(kFileColumn)};
    for (const EditField& f : EditFields())
        header.emplace_back(f.column);
    std::string text = csv::Record(header);
    for (const LoadedFile& file : loaded) {
        std::vector<std::string> row{PathForCsv(file.path, out)};
        for (const EditField& f : EditFields())
            row.push_back(Show(file.rec, f).text);
        text += csv::Record(row);
    }
    return text;
}

// The path a CSV's File column gives: relative paths are relative to the CSV's folder.
std::string ResolveFromCsv(const std::string& csvPath, const std::string& cell) {
    const fs::path p(cell);
    if (p.is_absolute()) return cell;
    return (fs::path(csvPath).parent_path() / p).string();
}

std::optional<std::vector<csv::Row>> ReadRoster(const std::string& csvPath) {
    std::ifstream in(csvPath, std::ios::binary);
    if (!in) {
        Report(csvPath, "cannot be read");
        return std::nullopt;
    }
    std::stringstream content;
    content << in.rdbuf();
    try {
        return csv::Parse(content.str());
    } catch (const csv::ParseError& e) {
        Report(csvPath + ":" + std::to_string(e.line()), e.what());
        return std::nullopt;
    }
}

// One import: the roster's columns, then its rows checked one by one, collecting the records
// that change. Nothing is written until every row was accepted.
class RosterImport {
  public:
    explicit RosterImport(std::string csvPath) : csvPath_(std::move(csvPath)) {}

    // The header: a File column and record field names, each once.
    bool ReadHeader(const csv::Row& header);
    // Checks one row against its file; a changed record is kept for writing.
    void CheckRow(const csv::Row& row);
    bool ok() const { return ok_; }
    std::vector<LoadedFile>& changed() { return changed_; }

  private:
    void Refuse(const std::string& where, const std::string& what) {
        Report(where, what);
        ok_ = false;
    }
    bool NamedBefore(const std::string& path, const std::string& where, int line);
    std::string WidthProblem(std::size_t cells) const;

    std::string csvPath_;
    std::size_t fileColumn_ = 0;
    std::vector<const EditField*> fields_;       // per column; null for File
    std::vector<std::string> columns_;           // the header's names
    std::unordered_map<std::string, int> seen_;  // file -> the line that named it
    std::vector<LoadedFile> changed_;
    bool ok_ = true;
};

bool RosterImport::ReadHeader(const csv::Row& header) {
    std::set<std::string> names;  // the fields' column names, in lower case
    std::optional<std::size_t> fileColumn;
    const std::string where = csvPath_ + ":1";
    for (std::size_t c = 0; c < header.cells.size(); ++c) {
        const std::string& name = header.cells[c];
        const EditField* field = FindEditField(name);
        const bool isFile = army::SameTextIgnoringCase(name, kFileColumn);
        // A field may be named by its column name or its label; either way only once.
        if (!names.insert(army::LowerCase(field ? field->column : name)).second) {
            Refuse(where, "column " + Quoted(name) + " appears twice");
        } else if (!field && !isFile) {
            Refuse(where, "column " + Quoted(name) + " " + NoSuchField(name));
        }
        if (isFile) fileColumn = c;
        fields_.push_back(field);
        columns_.push_back(name);
    }
    if (!fileColumn) {
        Refuse(where, "no File column names the army files");
        return false;
    }
    fileColumn_ = *fileColumn;
    return ok_;
}

// A row of the wrong width names the first column it lacks, or the first it has too many.
std::string RosterImport::WidthProblem(std::size_t cells) const {
    const std::string counts =
        "has " + std::to_string(cells) + " fields, the header " + std::to_string(columns_.size());
    if (cells > columns_.size()) {
        return counts + ": column " + std::to_string(columns_.size() + 1) + " has no header";
    }
    return counts + ": no cell for column " + std::to_string(cells + 1) + " (" +
           Quoted(columns_[cells]) + ")";
}

bool RosterImport::NamedBefore(const std::string& path, const std::string& where, int line) {
    const auto [it, added] = seen_.emplace(fs::absolute(path).lexically_normal().string(), line);
    if (!added) {
        Refuse(where, Quoted(path) + " is named on line " + std::to_string(it->second) + " too");
    }
    return !added;
}

void RosterImport::CheckRow(const csv::Row& row) {
    const std::string where = csvPath_ + ":" + std::to_string(row.line);
    if (row.cells.size() != fields_.size()) {
        Refuse(where, WidthProblem(row.cells.size()));
        return;
    }
    const std::string path = ResolveFromCsv(csvPath_, row.cells[fileColumn_]);
    if (NamedBefore(path, where, row.line)) return;
    LoadedFile file{path};
    try {
        army::ReadArmyFile(path, file.rec);
    } catch (const army::InOutError& e) {
        Refuse(where, path + ": " + e.what());
        return;
    }
    const army::TArmyRecord original = file.rec;
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
        if (fields_[c] && !ApplyOrReport(file.rec, *fields_[c], row.cells[c], where)) ok_ = false;
    }
    if (!SameBytes(original, file.rec)) changed_.push_back(std::move(file));
}

}  // namespace

int Export(const std::vector<std::string>& args, const std::optional<std::string>& out) {
    std::vector<LoadedFile> loaded;
    if (!ReadAll(ExpandArguments(args), loaded)) return 1;
    const std::string text = RosterText(loaded, out);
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
    const auto refused = [&] {
        ReportNothingWritten(csvPath);
        return 1;
    };
    const std::optional<std::vector<csv::Row>> rows = ReadRoster(csvPath);
    if (!rows) return refused();
    if (rows->empty()) {
        Report(csvPath, "has no header row");
        return refused();
    }
    RosterImport import(csvPath);
    if (!import.ReadHeader(rows->front())) return refused();
    for (std::size_t r = 1; r < rows->size(); ++r)
        import.CheckRow((*rows)[r]);
    if (!import.ok()) return refused();
    return WriteChanged(import.changed());
}

}  // namespace cli
