// export and import: a CSV roster with a File column and one column per field.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>

#include "armyfile.h"
#include "armyfilename.h"
#include "commands.h"
#include "csv.h"
#include "edits.h"
#include "errors.h"
#include "fieldcatalogue.h"
#include "gather.h"
#include "messages.h"
#include "output.h"
#include "paths.h"
#include "platform.h"
#include "record.h"
#include "rosterinput.h"
#include "transaction.h"
#include "valuelists.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFileColumn = "File";
// The record's fingerprint at export: import refuses a row whose file has changed since.
constexpr std::string_view kFingerprintColumn = "Fingerprint";
constexpr std::string_view kStandardStream = "-";

// One cell of an exported record, after those before it: a text as ForSpreadsheet writes it.
void AppendCell(std::string& out, std::string_view value, bool text) {
    if (text && csv::StartsLikeAFormula(value)) {
        csv::AppendField(out, csv::ForSpreadsheet(std::string(value)));
    } else {
        csv::AppendField(out, value);
    }
}

bool IsText(const EditField* field) {
    return !field || field->kind != ValueKind::Number;  // the File column is a text too
}

// Paths between UTF-8 text and std::filesystem: its char constructor and string() take the
// ANSI code page on Windows, which cannot hold every name.
fs::path FsPath(const std::string& path) {
    return fs::path(std::u8string(path.begin(), path.end()));
}

// With '/' between the names on every system, as a roster writes paths.
std::string PortableText(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// The real folder of a path: absolute, links resolved, and on Windows its drive letter in upper
// case, so that "c:\units" and "C:\units" are one folder to lexically_relative. Where the links
// cannot be resolved (a loop; on Windows a path beyond MAX_PATH, which the C++ library does not
// lift) the folder is taken as it reads, absolute.
fs::path RealFolder(const fs::path& folder) {
    if (folder.empty()) return RealFolder(fs::path("."));
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec);
    fs::path real = fs::weakly_canonical(absolute, ec);
    if (ec || real.empty()) real = absolute.lexically_normal();
#ifdef _WIN32
    std::wstring text = real.native();
    if (text.size() >= 2 && text[1] == L':' && text[0] >= L'a' && text[0] <= L'z') {
        text[0] = static_cast<wchar_t>(text[0] - L'a' + L'A');
        real = fs::path(text);
    }
#endif
    return real;
}

// The File column of an export to a file: from the CSV's real folder to the army file's real
// folder, then the file's own name, so that import, reading it against the CSV's folder, names
// the exported file also where folders are reached through symbolic links. It is written with
// '/' on every system, so that a roster reads on both.
class CsvPaths {
  public:
    explicit CsvPaths(const std::string& csvPath)
        : base_(RealFolder(FsPath(csvPath).parent_path())) {}
    std::string For(const std::string& path) {
        const fs::path p = FsPath(path);
        const fs::path parent = p.parent_path().empty() ? fs::path(".") : p.parent_path();
        if (parent != lastParent_) {
            lastParent_ = parent;
            lastReal_ = RealFolder(parent);
        }
        const fs::path real = lastReal_ / p.filename();
        const fs::path relative = real.lexically_relative(base_);
        return PortableText(relative.empty() ? real : relative);
    }

  private:
    fs::path base_;
    fs::path lastParent_;
    fs::path lastReal_;
};

std::string RosterHeader() {
    std::vector<std::string> header{std::string(kFileColumn)};
    for (const EditField& f : EditFields())
        header.emplace_back(f.column);
    header.emplace_back(kFingerprintColumn);
    return csv::Record(header);
}

// One file of an export: its CSV record once read, or why it could not be read.
struct ExportedFile {
    std::string text;  // the record, or the read's message
    army::platform::FileId id;
    bool read = false;
    bool listedId = false;  // the identity is the one the folder's listing told
};

// The roster record of one file read: File, each field, the fingerprint.
ExportedFile Exported(const NamedFile& file, const army::TArmyRecord& rec, CsvPaths* paths) {
    // The record is put together in one buffer kept for the next file, then copied to its own
    // text of just its length.
    thread_local std::string record;
    record.clear();
    AppendCell(record, paths ? paths->For(file.path) : army::PortablePath(file.path), true);
    for (const EditField& f : EditFields()) {
        record.push_back(',');
        AppendCell(record, army::ShowValue(rec, f).text, IsText(&f));
    }
    record.push_back(',');
    csv::AppendField(record, army::Fingerprint(rec));
    record += "\r\n";
    ExportedFile exported;
    exported.text = record;
    exported.read = true;
    return exported;
}

// Reads one file and makes its record.
ExportedFile ExportFile(const NamedFile& file, CsvPaths* paths) {
    army::TArmyRecord rec{};
    army::platform::FileId id;
    try {
        id = army::ReadArmyFile(file.path, rec, file.listed);
    } catch (const army::InOutError& e) {
        ExportedFile failed;
        failed.text = e.what();
        return failed;
    }
    ExportedFile exported = Exported(file, rec, paths);
    exported.id = id;
    return exported;
}

// Reads the files [first, end) and makes their records. A run of files that one folder's
// listing gave as regular files is read together (ReadListedArmyFiles); what that does not read
// whole, and every other file, is read by itself.
void ExportFiles(const std::vector<NamedFile>& files, std::size_t first, std::size_t end,
                 std::vector<ExportedFile>& exported, CsvPaths* paths) {
    std::vector<std::string> names;
    std::vector<std::uint64_t> indexes;
    std::vector<army::TArmyRecord> recs;
    for (std::size_t i = first; i < end;) {
        if (files[i].listed != army::Listed::RegularFile) {
            exported[i] = ExportFile(files[i], paths);
            ++i;
            continue;
        }
        const std::string folder = army::ParentOf(files[i].path);
        names.clear();
        indexes.clear();
        std::size_t run = i;
        for (; run < end && files[run].listed == army::Listed::RegularFile &&
               army::ParentOf(files[run].path) == folder;
             ++run) {
            names.push_back(army::BaseNameOf(files[run].path));
            indexes.push_back(files[run].index);
        }
        const std::vector<std::optional<army::platform::FileId>> ids =
            army::ReadListedArmyFiles(folder, names, indexes, recs);
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (!ids[k]) {
                exported[i + k] = ExportFile(files[i + k], paths);
                continue;
            }
            exported[i + k] = Exported(files[i + k], recs[k], paths);
            exported[i + k].id = *ids[k];
            exported[i + k].listedId = true;
        }
        i = run;
    }
}

// Whether an existing output is one of the files read (however named).
bool IsInput(const std::string& out, const std::vector<ExportedFile>& exported) {
    const std::optional<army::platform::FileStatus> target = army::platform::StatusOf(out);
    if (!target) return false;
    return std::any_of(exported.begin(), exported.end(),
                       [&](const ExportedFile& file) { return file.id == target->id; });
}

// What a link named as the output finally names, where that is an army file's name: writing
// the roster there would replace the army file (the write follows links).
std::optional<std::string> ArmyFileBehindLink(const std::string& out) {
    try {
        const std::string target = army::platform::ResolveLinks(out);
        if (target != out && army::IsArmyFileName(target)) return target;
    } catch (const army::InOutError&) {
        // a link that cannot be followed: writing it says why
    }
    return std::nullopt;
}

struct FileIdHash {
    std::size_t operator()(const army::platform::FileId& id) const {
        return std::hash<std::uint64_t>()((id.indexHigh * 31 + id.index) * 31 + id.device);
    }
};

// The roster's records in order, each file once however many names it has here (a hard link, a
// symbolic link), since import takes each file once: the first name keeps it, and each name left
// out is said on standard error, with the name that kept it.
template <typename Put>
void PutRecords(const std::vector<NamedFile>& files, const std::vector<ExportedFile>& exported,
                Put put) {
    std::unordered_map<army::platform::FileId, std::size_t, FileIdHash> first;
    first.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto [at, isNew] = first.try_emplace(exported[i].id, i);
        if (isNew) {
            put(exported[i].text);
        } else {
            Report(files[i].path, "left out: the same file as " + files[at->second].path +
                                      "; a roster names each file once");
        }
    }
}

int WriteRoster(const std::string& out, const std::string& text) {
    try {
        army::WriteFileSafely(
            out, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    } catch (const army::InOutError& e) {
        Report(out, e.what());
        return 1;
    }
    return 0;
}

// One import: the roster's columns, then its rows checked one by one, each file read under a
// lock held only for its read, keeping the rows that change their file; then those files are
// locked together in the order every writer keeps and their rows checked once more, against
// what the files hold then, before anything is written. So memory follows the changed rows (and
// one identity per file), and the files the import only reads are never held. Nothing is
// written until every row was accepted.
class RosterImport {
  public:
    RosterImport(const std::string& csvPath, bool dryRun)
        : name_(csvPath == kStandardStream ? "standard input" : csvPath),
          folder_(csvPath == kStandardStream || army::BaseNameOf(csvPath) == csvPath
                      ? std::string()
                      : army::ParentOf(csvPath)),
          dryRun_(dryRun) {}

    // The header: a File column and record field names, each once.
    bool ReadHeader(const csv::Row& header);
    // Checks one row against its file; a changed record is staged (or, in a dry run, shown).
    void CheckRow(const csv::Row& row);
    // Reports what is wrong with the roster itself, at its line where one is known.
    void Broken(std::optional<int> line, const std::string& what) {
        Refuse(line ? At(*line) : name_, what);
    }
    // Writes the changed records, when every row was accepted. Returns the exit status.
    int Finish();

  private:
    std::string At(int line) const { return name_ + ":" + std::to_string(line); }
    void Refuse(const std::string& where, const std::string& what) {
        Report(where, what);
        ok_ = false;
    }
    std::string PathOf(const csv::Row& row) const;
    bool Unchanged(const csv::Row& row, const army::TArmyRecord& stored) const;
    std::string WidthProblem(std::size_t cells) const;
    bool ApplyRow(const csv::Row& row, const std::string& where, army::TArmyRecord& rec);
    std::optional<army::TArmyRecord> Edited(const csv::Row& row, const std::string& where,
                                            const std::string& path,
                                            const army::TArmyRecord& stored);
    void PrintChanges(const std::string& path, const army::TArmyRecord& before,
                      const army::TArmyRecord& after) const;

    std::string name_;
    std::string folder_;  // relative File paths start here ("" the working folder)
    bool dryRun_;
    std::size_t fileColumn_ = 0;
    std::optional<std::size_t> fingerprintColumn_;
    std::vector<const EditField*> fields_;  // per column; null for File and Fingerprint
    std::vector<std::string> columns_;      // the header's names
    // A row that changes its file: the record it was checked against and the one it gives.
    struct Changed {
        csv::Row row;
        std::string path;
        army::TArmyRecord stored;
        army::TArmyRecord edited;
    };
    std::vector<Changed> changed_;
    std::map<army::platform::FileId, std::string> named_;  // each file's first name
    army::LockPatience patience_;
    Batch batch_;
    bool ok_ = true;
};

bool RosterImport::ReadHeader(const csv::Row& header) {
    std::set<std::string> names;  // the fields' column names, in lower case
    std::optional<std::size_t> fileColumn;
    for (std::size_t c = 0; c < header.cells.size(); ++c) {
        const std::string& name = header.cells[c];
        const EditField* field = FindEditField(name);
        const bool isFile = army::SameTextIgnoringCase(name, kFileColumn);
        const bool isFingerprint = army::SameTextIgnoringCase(name, kFingerprintColumn);
        // A field may be named by its column name or its label; either way only once.
        if (!names.insert(army::LowerCase(field ? field->column : name)).second) {
            Refuse(At(1), "column " + Quoted(name) + " appears twice");
        } else if (!field && !isFile && !isFingerprint) {
            Refuse(At(1), "column " + Quoted(name) + " " + NoSuchField(name));
        }
        if (isFile) fileColumn = c;
        if (isFingerprint) fingerprintColumn_ = c;
        fields_.push_back(field);
        columns_.push_back(name);
    }
    if (!fileColumn) {
        Refuse(At(1), "no File column names the army files");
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

// The army file a row names: a relative path starts at the CSV's folder. On Windows the File
// column may separate its names with '\' as well as '/', and a path with a root of its own
// ("C:\units", "\\server\share", "\units") is taken as it is.
std::string RosterImport::PathOf(const csv::Row& row) const {
    const std::string p = csv::FromSpreadsheet(row.cells[fileColumn_]);
    return army::RootLength(p) > 0 || folder_.empty() ? p : army::JoinPath(folder_, p);
}

// Whether the file holds what was exported: the row's fingerprint, where it has one, is the
// stored record's.
bool RosterImport::Unchanged(const csv::Row& row, const army::TArmyRecord& stored) const {
    if (!fingerprintColumn_) return true;
    const std::string& cell = row.cells[*fingerprintColumn_];
    return cell.empty() || army::SameTextIgnoringCase(cell, army::Fingerprint(stored));
}

// Applies every field cell of the row; reports each refused one.
bool RosterImport::ApplyRow(const csv::Row& row, const std::string& where, army::TArmyRecord& rec) {
    bool accepted = true;
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
        const EditField* field = fields_[c];
        if (!field) continue;
        const std::string value = IsText(field) ? csv::FromSpreadsheet(row.cells[c]) : row.cells[c];
        accepted = ApplyOrReport(rec, *field, value, where) && accepted;
    }
    return accepted;
}

// The record the row makes of the stored one; nothing where the row is refused, reported.
std::optional<army::TArmyRecord> RosterImport::Edited(const csv::Row& row, const std::string& where,
                                                      const std::string& path,
                                                      const army::TArmyRecord& stored) {
    if (!Unchanged(row, stored)) {
        Refuse(where, path +
                          ": changed since the roster was exported; export again, or drop the "
                          "Fingerprint column to apply the row as it is");
        return std::nullopt;
    }
    army::TArmyRecord edited = stored;
    if (!ApplyRow(row, where, edited)) {
        ok_ = false;
        return std::nullopt;
    }
    return edited;
}

void RosterImport::CheckRow(const csv::Row& row) {
    const std::string where = At(row.line);
    if (row.cells.size() != fields_.size()) {
        Refuse(where, WidthProblem(row.cells.size()));
        return;
    }
    const std::string path = PathOf(row);
    army::TArmyRecord stored{};
    try {
        const army::platform::FileId id =
            army::ReadLocked(path, army::TargetRule::ArmyFileOnly, stored, patience_);
        const auto [first, isNew] = named_.try_emplace(id, path);
        if (!isNew) {
            // The earlier name was read a while ago: where another program has replaced its
            // file since, the file system may have given the freed number to this one.
            const std::optional<army::platform::FileStatus> earlier =
                army::platform::StatusOf(first->second);
            if (earlier && earlier->id == id) {
                throw army::Refusal("the same file as " + first->second + "; name each file once");
            }
            first->second = path;
        }
    } catch (const army::InOutError& e) {
        Refuse(where, path + ": " + e.what());
        return;
    }
    const std::optional<army::TArmyRecord> edited = Edited(row, where, path, stored);
    if (!edited || SameBytes(stored, *edited)) return;
    if (dryRun_) {
        PrintChanges(path, stored, *edited);
    } else if (ok_) {  // once a row is refused, nothing is written: no need to keep any
        changed_.push_back({row, path, stored, *edited});
    }
}

// A dry run's account of one file: each field that would change, old -> new.
void RosterImport::PrintChanges(const std::string& path, const army::TArmyRecord& before,
                                const army::TArmyRecord& after) const {
    std::cout << Printable(path) << '\n';
    for (const FieldChange& change : ChangedFields(before, after))
        std::cout << "  " << change.line << '\n';
}

int RosterImport::Finish() {
    if (ok_ && !dryRun_) {
        std::vector<std::optional<std::size_t>> entries;
        entries.reserve(changed_.size());
        for (const Changed& c : changed_)
            entries.push_back(batch_.Add(c.path, At(c.row.line)));
        batch_.LockAll();
        for (std::size_t i = 0; i < changed_.size(); ++i) {
            const Changed& c = changed_[i];
            const std::string where = At(c.row.line);
            army::TArmyRecord now{};
            if (!entries[i] || !batch_.Read(*entries[i], c.path, where, now)) {
                ok_ = false;
                continue;
            }
            // Another writer may have saved the file since the first check: check again.
            const std::optional<army::TArmyRecord> edited =
                SameBytes(now, c.stored) ? c.edited : Edited(c.row, where, c.path, now);
            if (edited && !SameBytes(now, *edited)) batch_.Stage(*entries[i], c.path, *edited);
        }
    }
    if (!ok_) {
        ReportNothingWritten(name_);
        return 1;
    }
    return dryRun_ ? 0 : batch_.Commit();
}

// Reads the roster piece by piece into the import.
bool ReadRows(RosterInput& input, RosterImport& import) {
    const std::optional<csv::Row> header = input.Header();
    if (!header) {
        import.Broken(std::nullopt, "has no header row");
        return false;
    }
    if (!import.ReadHeader(*header)) return false;
    for (std::vector<csv::Row> rows = input.Next(); !rows.empty(); rows = input.Next()) {
        for (const csv::Row& row : rows)
            import.CheckRow(row);
    }
    return true;
}

}  // namespace

int Export(const std::vector<std::string>& args, const std::optional<std::string>& out) {
    const bool toFile = out && *out != kStandardStream;
    if (toFile && army::IsArmyFileName(*out)) {  // the whole path: never "dir/.arm" either
        Report(*out, "is an army file name; name the CSV roster otherwise");
        return 1;
    }
    if (const std::optional<std::string> target =
            toFile ? ArmyFileBehindLink(*out) : std::nullopt) {
        Report(*out, "is a symbolic link to the army file " + *target +
                         "; name the CSV roster otherwise");
        return 1;
    }
    const std::vector<NamedFile> files = ExpandToFiles(args);
    std::vector<ExportedFile> exported(files.size());
    // The files are read and their records made on two threads, each with its own CSV paths
    // (which keep the last folder looked up); the records are then written in order.
    std::vector<CsvPaths> paths;
    if (toFile) paths.assign(kReadingThreads, CsvPaths(*out));
    ForEachBlock(files.size(), [&](std::size_t thread, std::size_t first, std::size_t end) {
        ExportFiles(files, first, end, exported, paths.empty() ? nullptr : &paths[thread]);
    });
    bool ok = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (exported[i].read) continue;
        Report(files[i].path, exported[i].text);
        ok = false;
    }
    if (!ok) return 1;
    // Two names are one file only on the files' own word (see ConfirmSharedIdentities).
    std::vector<army::platform::FileId> ids(files.size());
    std::vector<bool> listed(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        ids[i] = exported[i].id;
        listed[i] = exported[i].listedId;
    }
    army::ConfirmSharedIdentities(ids, listed, [&](std::size_t i) { return files[i].path; });
    for (std::size_t i = 0; i < files.size(); ++i)
        exported[i].id = ids[i];
    if (toFile && IsInput(*out, exported)) {
        Report(*out, "is one of the files exported; name another CSV roster");
        return 1;
    }
    if (!toFile) {
        std::cout << RosterHeader();
        PutRecords(files, exported, [](const std::string& record) { std::cout << record; });
        return std::cout.good() ? 0 : 1;
    }
    std::string text = RosterHeader();
    std::size_t size = text.size();
    for (const ExportedFile& file : exported)
        size += file.text.size();
    text.reserve(size);
    PutRecords(files, exported, [&](const std::string& record) { text += record; });
    return WriteRoster(*out, text);
}

int Import(const std::string& csvPath, bool dryRun) {
    RosterInput input;
    RosterImport import(csvPath, dryRun);
    if (const std::optional<std::string> why = input.Open(csvPath)) {
        Report(csvPath, *why);
        return 1;
    }
    try {
        ReadRows(input, import);  // a refused header ends the reading; Finish reports it
    } catch (const csv::ParseError& e) {
        import.Broken(e.line(), ParseProblem(e));
    } catch (const army::InOutError& e) {
        import.Broken(std::nullopt, e.what());
    }
    return import.Finish();
}

}  // namespace cli
