// quorvel-arm: the army files of a whole roster from the command line, with the editor's rules.
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commandfields.h"
#include "commands.h"
#include "setarguments.h"
#include "standardoutput.h"
#ifdef _WIN32
#include "wildcards.h"
#include "windowsstartup.h"
#endif

namespace {

// The status every usage error returns, as kUsage documents: 2 for a wrong command line, kept
// apart from 1 for a refused file or value.
constexpr int kUsageError = 2;

// The general help, printed for --help or -h given as the first argument. The Windows paragraph is
// compiled in only under _WIN32, the only build where FileOperands expands wildcards itself.
constexpr std::string_view kUsage =
    "usage: quorvel-arm COMMAND [OPTIONS] ARGS...\n"
    "\n"
    "Reads and edits Quorvel army files (.arm) with the rules of the Quorvel Unit Editor.\n"
    "\n"
    "commands:\n"
    "  show [--json] [--raw] FILE|DIR... every field of each record, as the editor shows it\n"
    "  export [-o OUT.csv] FILE|DIR...   a CSV roster with one row per record\n"
    "  import [--dry-run] ROSTER.csv     applies a roster to the files it names\n"
    "  set FILE... Field=Value...        changes fields of one or more files\n"
    "  check FILE|DIR...                 lists the values the editor cannot show\n"
    "  diff BASE_DIR MOD_DIR             the fields each army file changes from one folder to\n"
    "                                    the other\n"
    "\n"
    "'quorvel-arm COMMAND --help' describes a command; 'quorvel-arm --version' prints the\n"
    "version. Exit status: 0 done, 1 a file or value was refused, 2 the command line was wrong\n"
    "(diff: 0 no difference, 1 a difference, 2 trouble).\n"
#ifdef _WIN32
    "\n"
    "On Windows quorvel-arm expands '*' and '?' in file names itself (units\\*.arm), and '\\'\n"
    "and '/' both separate folders. A command line holds at most 32,767 characters (cmd.exe\n"
    "8,191): name a folder or a pattern instead of many files.\n"
#endif
    ;

// Printed only when show is followed by exactly --help or -h (see WantsHelp); any other argument
// list goes to RunShow.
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
    "relative to the CSV's folder; without it the CSV goes to standard output.\n"
    "  -o FILE, -oFILE, --output FILE, --output=FILE\n"
    "          writes the roster to FILE; '-' is standard output\n";

constexpr std::string_view kImportUsage =
    "usage: quorvel-arm import [--dry-run] ROSTER.csv\n"
    "\n"
    "Applies each row to the file its File column names (relative to the CSV's folder). Absent\n"
    "columns leave their fields as stored; a value equal to the stored one is always accepted.\n"
    "Every row is checked first: one refused value and no file is written. ROSTER.csv '-' is\n"
    "standard input. A roster saved with ';' between its fields is read too.\n"
    "  --dry-run  prints the fields each file would change (old -> new) and writes nothing\n";

constexpr std::string_view kSetUsage =
    "usage: quorvel-arm set FILE... Field=Value...\n"
    "\n"
    "Changes fields of the files with the rules of import, all files or none. An argument\n"
    "holding '=' is an assignment; put '--' before a file name that holds one. Fields are named\n"
    "as in the CSV or as show labels them, e.g.\n"
    "  quorvel-arm set knight.arm Strength=5 Race=Human \"Description=Brave and true\"\n"
    "  quorvel-arm set units/*.arm \"Second Race=Elf\"\n";

constexpr std::string_view kCheckUsage =
    "usage: quorvel-arm check FILE|DIR...\n"
    "\n"
    "Lists each field of each record that holds a value the editor cannot show, one line each\n"
    "on standard output. Exit status 0 when there is none, else 1. A directory contributes its\n"
    "*.arm files.\n";

// diff's exit statuses mean something else than the other commands': 1 reports that a difference
// was found, not that something was refused.
constexpr std::string_view kDiffUsage =
    "usage: quorvel-arm diff BASE_DIR MOD_DIR\n"
    "\n"
    "Compares the *.arm files of two folders, matched by file name, and prints a line for each\n"
    "field that differs, as show prints it, in file order:\n"
    "  knight.arm: Strength: '4' -> '7'\n"
    "  knight.arm: bytes the editor does not show differ in Opaque2\n"
    "  wolf.arm: added        (only in MOD_DIR)\n"
    "  ghost.arm: removed     (only in BASE_DIR)\n"
    "Exit status: 0 no difference, 1 a difference, 2 trouble: a folder, or a file in both,\n"
    "that cannot be read (said on standard error), or a wrong command line.\n";

// The file operands of a command. Windows' shells pass wildcards as they were typed: there the
// program expands them itself, as Windows programs do; a POSIX shell has already expanded them.
std::vector<std::string> FileOperands(const std::vector<std::string>& operands) {
#ifdef _WIN32
    // Only the Windows build expands '*' and '?' here; elsewhere the operands pass through
    // unchanged, because the shell has already expanded them.
    return cli::ExpandWildcards(operands);
#else
    return operands;
#endif
}

// A usage error: one line, pointing at the help of the command concerned.
int Usage(std::string_view command, std::string_view problem) {
    // Example: Usage("show", "show: no file named") prints "quorvel-arm: show: no file named (see
    // 'quorvel-arm show --help')". With an empty command the space is left out, giving "(see
    // 'quorvel-arm --help')".
    std::cerr << "quorvel-arm: " << problem << " (see 'quorvel-arm " << command
              << (command.empty() ? "" : " ") << "--help')\n";
    return kUsageError;
}

// Help is given only when it is the sole argument after the command. "show --help" prints show's
// usage, but "show --help x" goes to Parse, which refuses --help as an unknown option.
bool WantsHelp(const std::vector<std::string>& args) {
    return args.size() == 1 && (args[0] == "--help" || args[0] == "-h");
}

// An option a command takes: its short and long spelling, and whether it takes a value.
struct Option {
    // An empty short name never matches, because a short argument is always compared by its first
    // two characters.
    std::string_view shortName;  // "-o", or empty
    std::string_view longName;   // "--output"
    bool takesValue = false;
};

// A command line split into options and operands. "--" ends the options; "-" is an operand.
struct ParsedArgs {
    // Kept in command-line order and keyed by long name, even when the option was given in its
    // short spelling. RunExport relies on this order to let the last -o win.
    std::vector<std::pair<std::string_view, std::string>> options;  // long name, value
    std::vector<std::string> operands;
    // Set by the first argument that fails. Parse then stops, so later arguments become neither
    // options nor operands.
    std::optional<std::string> problem;
    bool Has(std::string_view longName) const {
        for (const auto& o : options)
            if (o.first == longName) return true;
        return false;
    }
};

// One argument that starts with '-': "--name", "--name=value", "-o", "-ovalue". Takes the value
// from the next argument where the option needs one and the argument holds none.
std::optional<std::string> ParseOption(const std::vector<Option>& known,
                                       const std::vector<std::string>& args, std::size_t& i,
                                       ParsedArgs& parsed) {
    const std::string& a = args[i];
    // An argument is long when it begins with "--", and a long name ends at the first '='. A short
    // name is always the first two characters, so "-ofile" is -o with the value "file", and "-xyz"
    // is looked up as -x.
    const bool isLong = a.rfind("--", 0) == 0;
    const std::size_t eq = isLong ? a.find('=') : std::string::npos;
    const std::string name = isLong ? a.substr(0, eq) : a.substr(0, 2);
    for (const Option& o : known) {
        if (name != (isLong ? o.longName : o.shortName)) continue;
        std::optional<std::string> value;
        // Example: --output=a.csv gives the value "a.csv". --output= gives an empty value, which
        // is accepted here and refused later by RunExport.
        if (isLong && eq != std::string::npos) value = a.substr(eq + 1);
        if (!isLong && a.size() > 2) value = a.substr(2);
        // A flag written with a value, such as --json=1, is refused rather than ignored.
        if (!o.takesValue && value) return name + " takes no value";
        if (o.takesValue && !value) {
            // With no argument left, the option is refused. Otherwise i advances past the value,
            // so Parse does not also take it as an operand. The next argument is taken even when
            // it starts with '-': "-o -x" writes to a file named -x.
            if (i + 1 == args.size()) return name + " needs a file";
            value = args[++i];
        }
        // value_or stores an empty string for a flag; Has only checks the name.
        parsed.options.emplace_back(o.longName, value.value_or(""));
        return std::nullopt;
    }
    // Reached when no known option matches, including a short spelling written long, such as --o.
    return "unknown option " + a;
}

ParsedArgs Parse(const std::vector<Option>& known, const std::vector<std::string>& args) {
    ParsedArgs parsed;
    bool options = true;
    // The loop stops at the first problem. i is passed by reference so ParseOption can consume an
    // option's value.
    for (std::size_t i = 0; i < args.size() && !parsed.problem; ++i) {
        const std::string& a = args[i];
        // Only the first "--" ends the options; a later "--" is kept as an operand.
        if (options && a == "--") {
            options = false;
        } else if (options && a.size() > 1 && a[0] == '-') {
            parsed.problem = ParseOption(known, args, i, parsed);
        } else {
            parsed.operands.push_back(a);
        }
    }
    return parsed;
}

int RunShow(const std::vector<std::string>& args) {
    // Neither option takes a value, and neither has a short spelling.
    const ParsedArgs p = Parse({{"", "--json"}, {"", "--raw"}}, args);
    if (p.problem) return Usage("show", "show: " + *p.problem);
    if (p.operands.empty()) return Usage("show", "show: no file named");
    return cli::Show(FileOperands(p.operands), p.Has("--json"), p.Has("--raw"));
}

int RunExport(const std::vector<std::string>& args) {
    // -o may repeat; each occurrence is stored under --output.
    const ParsedArgs p = Parse({{"-o", "--output", true}}, args);
    if (p.problem) return Usage("export", "export: " + *p.problem);
    if (p.operands.empty()) return Usage("export", "export: no file or directory named");
    std::optional<std::string> out;
    // --output is the only option this parse accepts, so the loop keeps the last value given. out
    // stays unset, meaning standard output, when no -o was given.
    for (const auto& [name, value] : p.options)
        out = value;  // the last -o counts
    // An empty value arises only from --output= or from -o followed by an empty argument.
    if (out && out->empty()) return Usage("export", "export: -o needs a file");
    return cli::Export(FileOperands(p.operands), out);
}

int RunImport(const std::vector<std::string>& args) {
    const ParsedArgs p = Parse({{"", "--dry-run"}}, args);
    if (p.problem) return Usage("import", "import: " + *p.problem);
    // Wildcards are expanded before counting, so a pattern that matches two CSV files is refused
    // as not naming one file.
    const std::vector<std::string> operands = FileOperands(p.operands);
    if (operands.size() != 1) return Usage("import", "import: name one CSV file");
    return cli::Import(operands[0], p.Has("--dry-run"));
}

int RunCheck(const std::vector<std::string>& args) {
    // With no known options, any argument beginning with '-' is an error, except "-" and "--".
    const ParsedArgs p = Parse({}, args);
    if (p.problem) return Usage("check", "check: " + *p.problem);
    if (p.operands.empty()) return Usage("check", "check: no file or directory named");
    return cli::Check(FileOperands(p.operands));
}

int RunDiff(const std::vector<std::string>& args) {
    const ParsedArgs p = Parse({}, args);
    if (p.problem) return Usage("diff", "diff: " + *p.problem);
    const std::vector<std::string> operands = FileOperands(p.operands);
    // The order matters: the first operand is the base and the second the modified folder.
    if (operands.size() != 2) return Usage("diff", "diff: name two folders, BASE_DIR and MOD_DIR");
    return cli::Diff(operands[0], operands[1]);
}

// set FILE... Field=Value...: cli::SplitSetArguments tells the files from the pairs.
int RunSet(const std::vector<std::string>& args) {
    // SplitSetArguments returns either the split or a message. It, not Parse, decides which
    // arguments are assignments and how "--" is treated.
    const std::variant<cli::SetArguments, std::string> split = cli::SplitSetArguments(args);
    if (const std::string* problem = std::get_if<std::string>(&split)) {
        return Usage("set", "set: " + *problem);
    }
    // Only the files: an assignment's value is the user's text, '*' and '?' among it.
    const cli::SetArguments& set = std::get<cli::SetArguments>(split);
    return cli::Set(FileOperands(set.files), set.values);
}

// For the shell's completion: "fields" prints the field names, "values FIELD" the entries of
// the field's list (none for a number or a text), one a line.
int Complete(const std::vector<std::string>& args) {
    // Prints column names, which FindEditField accepts, not the labels show prints.
    if (args.size() == 1 && args[0] == "fields") {
        for (const cli::EditField& f : cli::EditFields())
            std::cout << f.column << '\n';
        return 0;
    }
    if (args.size() == 2 && args[0] == "values") {
        // An unknown field prints nothing and still exits 0, so completion simply offers no
        // values.
        if (const cli::EditField* f = cli::FindEditField(args[1])) {
            for (const std::string_view entry : f->entries)
                std::cout << entry << '\n';
        }
        return 0;
    }
    return Usage("", "--complete takes 'fields' or 'values FIELD'");
}

int Run(const std::vector<std::string>& all) {
    // No arguments at all is a usage error that points at the general help.
    if (all.empty()) return Usage("", "no command given");
    const std::string& command = all[0];
    // args holds everything after the command; each Run function parses only these.
    const std::vector<std::string> args(all.begin() + 1, all.end());
    // General help, completion and version are recognised only as the first argument, before the
    // command table is searched.
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--complete") return Complete(args);
    if (command == "--version") {
        std::cout << "quorvel-arm " << QUORVEL_VERSION << '\n';
        return 0;
    }

    // One table ties each command name to its help text and its runner, so help and dispatch
    // always agree on the names.
    struct Command {
        std::string_view name;
        std::string_view usage;
        int (*run)(const std::vector<std::string>&);
    };
    const Command commands[] = {
        {"show", kShowUsage, RunShow},       {"export", kExportUsage, RunExport},
        {"import", kImportUsage, RunImport}, {"set", kSetUsage, RunSet},
        {"check", kCheckUsage, RunCheck},    {"diff", kDiffUsage, RunDiff},
    };
    // Names compare exactly, so "Show" is an unknown command.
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

}  // namespace

#ifdef _WIN32
int main() {
    // The guard exists before anything is printed, and main returns whatever output.Finish makes
    // of Run's status.
    cli::StandardOutputGuard output;
    cli::ShowUtf8OnConsole();
    // On Windows the arguments come from cli::WindowsArguments instead of argv.
    return output.Finish(Run(cli::WindowsArguments()));
}
#else
int main(int argc, char* argv[]) {
    cli::StandardOutputGuard output;
    // argv[0], the program's name, is dropped, so Run sees the command first.
    return output.Finish(Run(std::vector<std::string>(argv + 1, argv + argc)));
}
#endif
