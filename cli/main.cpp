// quorvel-arm: the army files of a whole roster from the command line, with the editor's rules.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace {

constexpr int kUsageError = 2;

constexpr std::string_view kUsage =
    "usage: quorvel-arm COMMAND [OPTIONS] ARGS...\n"
    "\n"
    "Reads and edits Quorvel army files (.arm) with the rules of the Quorvel Unit Editor.\n"
    "\n"
    "commands:\n"
    "  show [--json] [--raw] FILE|DIR... every field of each record, as the editor shows it\n"
    "  export [-o OUT.csv] FILE|DIR...   a CSV roster with one row per record\n"
    "  import [--dry-run] ROSTER.csv     applies a roster to the files it names\n"
    "  set FILE Field=Value...           changes fields of one file\n"
    "  check FILE|DIR...                 lists the values the editor cannot show\n"
    "\n"
    "'quorvel-arm COMMAND --help' describes a command. Exit status: 0 done, 1 a file or value\n"
    "was refused, 2 the command line was wrong.\n";

constexpr std::string_view kShowUsage =
    "usage: quorvel-arm show [--json] [--raw] FILE|DIR...\n"
    "\n"
    "Prints every field of each record with its label, as the editor shows it. A stored value\n"
    "the editor cannot show is printed as stored and marked.\n"
    "  --json  one JSON object per record, in an array\n"
    "  --raw   adds FileStem, SoundMarker and the uninterpreted bytes (hex)\n";

constexpr std::string_view kExportUsage =
    "usage: quorvel-arm export [-o OUT.csv] FILE|DIR...\n"
    "\n"
    "Writes a CSV roster (RFC 4180, UTF-8, header row): a File column, then one column per\n"
    "field. A directory contributes its *.arm files, sorted by name. With -o the File column is\n"
    "relative to the CSV's folder; without it the CSV goes to standard output.\n";

constexpr std::string_view kImportUsage =
    "usage: quorvel-arm import [--dry-run] ROSTER.csv\n"
    "\n"
    "Applies each row to the file its File column names (relative to the CSV's folder). Absent\n"
    "columns leave their fields as stored; a value equal to the stored one is always accepted.\n"
    "Every row is checked first: one refused value and no file is written. ROSTER.csv - reads\n"
    "standard input.\n"
    "  --dry-run  prints the fields each file would change (old -> new) and writes nothing\n";

constexpr std::string_view kSetUsage =
    "usage: quorvel-arm set FILE Field=Value...\n"
    "\n"
    "Changes fields of one file with the rules of import, e.g.\n"
    "  quorvel-arm set knight.arm Strength=5 Race=Human \"Description=Brave and true\"\n";

constexpr std::string_view kCheckUsage =
    "usage: quorvel-arm check FILE|DIR...\n"
    "\n"
    "Lists each field of each record that holds a value the editor cannot show, one line each\n"
    "on standard output. Exit status 0 when there is none, else 1. A directory contributes its\n"
    "*.arm files.\n";

// A usage error: one line, pointing at the help of the command concerned.
int Usage(std::string_view command, std::string_view problem) {
    std::cerr << "quorvel-arm: " << problem << " (see 'quorvel-arm " << command
              << (command.empty() ? "" : " ") << "--help')\n";
    return kUsageError;
}

bool WantsHelp(const std::vector<std::string>& args) {
    return args.size() == 1 && (args[0] == "--help" || args[0] == "-h");
}

int RunShow(const std::vector<std::string>& args) {
    bool json = false;
    bool raw = false;
    std::vector<std::string> files;
    bool options = true;
    for (const std::string& a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--json") {
            json = true;
        } else if (options && a == "--raw") {
            raw = true;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return Usage("show", "show: unknown option " + a);
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) return Usage("show", "show: no file named");
    return cli::Show(files, json, raw);
}

int RunExport(const std::vector<std::string>& args) {
    std::optional<std::string> out;
    std::vector<std::string> inputs;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && a == "--") {
            options = false;
        } else if (options && a == "-o") {
            if (i + 1 == args.size()) return Usage("export", "export: -o needs a file");
            out = args[++i];
        } else if (options && a.size() > 1 && a[0] == '-') {
            return Usage("export", "export: unknown option " + a);
        } else {
            inputs.push_back(a);
        }
    }
    if (inputs.empty()) return Usage("export", "export: no file or directory named");
    return cli::Export(inputs, out);
}

int RunImport(const std::vector<std::string>& args) {
    const bool dryRun = !args.empty() && args[0] == "--dry-run";
    const std::size_t first = dryRun ? 1 : 0;
    if (args.size() != first + 1) return Usage("import", "import: name one CSV file");
    return cli::Import(args[first], dryRun);
}

int RunCheck(const std::vector<std::string>& args) {
    if (args.empty()) return Usage("check", "check: no file or directory named");
    return cli::Check(args);
}

int RunSet(const std::vector<std::string>& args) {
    if (args.size() < 2) return Usage("set", "set: name a file and at least one Field=Value");
    std::vector<std::pair<std::string, std::string>> values;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::size_t eq = args[i].find('=');
        if (eq == std::string::npos || eq == 0) {
            return Usage("set", "set: '" + args[i] + "' is not Field=Value");
        }
        values.emplace_back(args[i].substr(0, eq), args[i].substr(eq + 1));
    }
    return cli::Set({args[0]}, values);
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty()) return Usage("", "no command given");
    const std::string& command = all[0];
    const std::vector<std::string> args(all.begin() + 1, all.end());
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }

    struct Command {
        std::string_view name;
        std::string_view usage;
        int (*run)(const std::vector<std::string>&);
    };
    const Command commands[] = {
        {"show", kShowUsage, RunShow},       {"export", kExportUsage, RunExport},
        {"import", kImportUsage, RunImport}, {"set", kSetUsage, RunSet},
        {"check", kCheckUsage, RunCheck},
    };
    for (const Command& c : commands) {
        if (command != c.name) continue;
        if (WantsHelp(args)) {
            std::cout << c.usage;
            return 0;
        }
        return c.run(args);
    }
    return Usage("", "unknown command " + command);
}
