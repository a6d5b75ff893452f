#include "cli/diff_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>

#include "cli/arguments.h"
#include "cli/cli_app.h"
#include "compare/diff_report.h"
#include "compare/netlist_diff.h"
#include "compare/netlist_reader.h"
#include "run/version.h"

namespace fs = std::filesystem;

namespace {

// How standard input is named in messages, as the library names it.
constexpr const char* kStandardInput = "(standard input)";

// A netlist starts with "|" (its header or its identification line); a
// design with "{", "(" or "<". An empty file is read as a netlist, which
// says it is cut short.
bool LooksLikeNetlist(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char c = 0;
    while (in.get(c)) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return c == '|';
    }
    return true;
}

// A folder of its own for the netlists made from designs, gone at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string name = (fs::path(base && *base ? base : "/tmp") / "tarvexnet-diff-XXXXXX").string();
        if (::mkdtemp(name.data()) != nullptr) path_ = name;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Standard input, whole, into `path`.
bool CopyStandardInput(const std::string& path, std::ostream& err) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        err << "tarvexnet-cli: diff: cannot keep standard input: " << std::strerror(errno) << "\n";
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            err << "tarvexnet-cli: diff: cannot read standard input: " << std::strerror(errno) << "\n";
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(fd, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) {
                err << "tarvexnet-cli: diff: cannot keep standard input: " << std::strerror(errno) << "\n";
                ::close(fd);
                return false;
            }
            done += put;
        }
    }
    return ::close(fd) == 0;
}

// Points standard input at a file for as long as it lives, then back.
class InputFrom {
public:
    explicit InputFrom(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        saved_ = ::dup(STDIN_FILENO);
        if (saved_ >= 0) ::dup2(fd, STDIN_FILENO);
        ::close(fd);
    }
    ~InputFrom() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    InputFrom(const InputFrom&) = delete;
    InputFrom& operator=(const InputFrom&) = delete;

private:
    int saved_ = -1;
};

// Reads one side: a netlist as it is, a design through a whole run with the
// switches given, into the scratch folder. `side` is the name as given ("-"
// for standard input), `path` where its bytes are.
bool ReadSide(const std::string& side, const std::string& path, const std::vector<std::string>& switches,
              const std::string& scratch, const char* name, compare::Netlist& netlist, std::ostream& err) {
    std::string error;
    if (LooksLikeNetlist(path)) {
        if (!compare::ReadNetlistFile(path, netlist, error, side == "-" ? kStandardInput : "")) {
            err << "tarvexnet-cli: " << error << "\n";
            return false;
        }
    } else {
        if (scratch.empty()) {
            err << "tarvexnet-cli: diff: cannot make a temporary folder for the netlist of " << side << "\n";
            return false;
        }
        const std::string output = (fs::path(scratch) / name).string();
        std::vector<std::string> args = switches;
        args.insert(args.end(), {"-o", output, "--", side});
        // The run's session log and messages go to a file of their own, not
        // between the report's lines; they are shown when the run had
        // something to say about the design.
        const std::string logPath = output + ".log";
        std::ostringstream runOut, runErr;
        int status = ExitNotWritten;
        {
            const InputFrom input(side == "-" ? path : std::string());
            std::cerr.flush();
            const int saved = ::dup(STDERR_FILENO);
            const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (saved >= 0 && log >= 0) ::dup2(log, STDERR_FILENO);
            if (log >= 0) ::close(log);
            status = RunCli(args, runOut, runErr);
            if (saved >= 0) {
                ::dup2(saved, STDERR_FILENO);
                ::close(saved);
            }
        }
        if (status != ExitWritten) {
            std::ifstream logged(logPath, std::ios::binary);
            if (logged.peek() != std::ifstream::traits_type::eof()) err << logged.rdbuf();
            err << runErr.str();
        }
        if (status == ExitNotWritten) return false;
        const std::string shown = side == "-" ? kStandardInput : side;
        if (!compare::ReadNetlistFile(output, netlist, error, "netlist of " + shown)) {
            err << "tarvexnet-cli: the netlist made from " << shown << " does not read back: " << error << "\n";
            return false;
        }
    }
    if (!netlist.ambiguities.empty()) {
        const size_t more = netlist.ambiguities.size() - 1;
        err << "tarvexnet-cli: note: " << netlist.ambiguities.front() << " (a text holds the format's separators;"
            << " the most likely reading is taken" << (more ? ", here and at " + std::to_string(more) + " more places" : "")
            << ")\n";
    }
    return true;
}

}  // namespace

namespace {

// diff's own options, then the run switches that shape the netlist of a
// design (passed on to that run).
const std::vector<OptionSpec>& DiffOptionSpecs() {
    static const std::vector<OptionSpec> specs = {
        {"--ignore-header", 0, nullptr},
        {"--format", 0, "FORMAT"},
        {"--brief", 'q', nullptr},
        {"--rules", 0, "FILE.kicad_pro"},
        {"--rules-default", 0, nullptr},
        {"--kicad-net-names", 0, nullptr},
        {"--no-sort", 0, nullptr},
        {"--no-part-properties", 0, nullptr},
        {"--no-article", 0, nullptr},
        {"--no-net-properties", 0, nullptr},
        {"--no-header", 0, nullptr},
        {"--no-highspeed", 0, nullptr},
        {"--article-source", 0, "SRC"},
    };
    return specs;
}

bool IsDiffOwn(const OptionSpec& spec) {
    const std::string name = spec.name;
    return name == "--ignore-header" || name == "--format" || name == "--brief";
}

constexpr const char* kDiffHelp =
    "Lists what changed between two netlists: components, nets (matched by their pins as well as\n"
    "their names), pins, net options and the header. Either file may be a design instead, which is\n"
    "compared as the netlist it gives with the run switches given; - reads one of them from\n"
    "standard input.\n"
    "\n"
    "tarvexnet-cli diff [OPTIONS] [run switches] OLD NEW\n"
    "  --ignore-header         leave the titleblock header out of the comparison\n"
    "  --format FORMAT         text (default) or json\n"
    "  -q, --brief             say only whether the two differ\n"
    "  run switches, for a design: --no-sort, --no-part-properties, --no-article,\n"
    "    --no-net-properties, --no-header, --no-highspeed, --article-source SRC,\n"
    "    --rules FILE.kicad_pro, --rules-default, --kicad-net-names\n"
    "  -h, --help; --version\n"
    "\n"
    "Exit status: 0 no change, 1 changes listed, 2 trouble.\n";

int DiffUsage(const std::string& problem, std::ostream& err) {
    err << "tarvexnet-cli diff: " << problem << "; see 'tarvexnet-cli diff --help'\n";
    return DiffTrouble;
}

}  // namespace

int RunDiff(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedWords words;
    std::string problem;
    if (!ParseWords(args, DiffOptionSpecs(), words, problem)) return DiffUsage(problem, err);
    if (words.help) {
        out << kDiffHelp;
        return DiffSame;
    }
    if (words.version) {
        out << "tarvexnet-cli " << sProgramVersion << "\n";
        return DiffSame;
    }
    if (words.operands.size() < 2) {
        return DiffUsage(words.operands.empty() ? "two files are needed, OLD and NEW"
                                                : "two files are needed, OLD and NEW; only one is given",
                         err);
    }
    if (words.operands.size() > 2) {
        return DiffUsage("more than two files given ('" + words.operands[0] + "', '" + words.operands[1] +
                             "', '" + words.operands[2] + "')",
                         err);
    }
    std::string before = words.operands[0], after = words.operands[1];
    const std::string* formatGiven = words.value("--format");
    const std::string format = formatGiven ? *formatGiven : "text";
    if (format != "text" && format != "json") return DiffUsage("--format takes text or json, not '" + format + "'", err);
    const bool brief = words.has("--brief");
    if (brief && formatGiven) return DiffUsage("--brief writes no report, so it takes no --format", err);
    if (before == "-" && after == "-") return DiffUsage("only one of OLD and NEW can be standard input", err);
    std::vector<std::string> switches;
    for (const GivenOption& given : words.options) {
        if (IsDiffOwn(*given.spec)) continue;
        switches.push_back(given.spec->valueName ? std::string(given.spec->name) + "=" + given.value
                                                 : std::string(given.spec->name));
    }
    if (words.has("--rules-default") && !words.has("--rules")) {
        return DiffUsage("--rules-default needs --rules FILE.kicad_pro", err);
    }
    if (const std::string* source = words.value("--article-source");
        source && *source != "part-number" && *source != "article" && *source != "varenummer" && *source != "none") {
        return DiffUsage("--article-source takes part-number, article, varenummer or none, not '" + *source + "'", err);
    }

    const ScratchFolder scratch;
    // Standard input is read once, into the scratch folder; the side is
    // then read from there, and named as standard input.
    std::string fromInput;
    if (before == "-" || after == "-") {
        if (scratch.path().empty()) {
            err << "tarvexnet-cli: diff: cannot make a temporary folder for standard input\n";
            return DiffTrouble;
        }
        fromInput = (fs::path(scratch.path()) / "standard-input").string();
        if (!CopyStandardInput(fromInput, err)) return DiffTrouble;
    }
    const auto pathOf = [&fromInput](const std::string& side) { return side == "-" ? fromInput : side; };

    const bool anyDesign = !LooksLikeNetlist(pathOf(before)) || !LooksLikeNetlist(pathOf(after));
    if (!switches.empty() && !anyDesign) {
        for (const GivenOption& given : words.options) {
            if (IsDiffOwn(*given.spec)) continue;
            return DiffUsage(given.word + ": run switches apply only to a design, and both files are netlists", err);
        }
    }
    for (const std::string& path : {before, after}) {
        if (path != "-" && !fs::exists(path)) {
            err << "tarvexnet-cli: " << path << ": no such file\n";
            return DiffTrouble;
        }
    }

    compare::Netlist oldNetlist, newNetlist;
    if (!ReadSide(before, pathOf(before), switches, scratch.path(), "old.tnl", oldNetlist, err)) return DiffTrouble;
    if (!ReadSide(after, pathOf(after), switches, scratch.path(), "new.tnl", newNetlist, err)) return DiffTrouble;

    compare::CompareOptions options;
    options.ignoreHeader = words.has("--ignore-header");
    const compare::NetlistDifference d = compare::CompareNetlists(oldNetlist, newNetlist, options);
    if (brief) {
        if (!d.Empty()) out << before << " and " << after << " differ\n";
    } else if (format == "json") {
        compare::WriteJsonReport(d, before, after, out);
    } else {
        compare::WriteTextReport(d, out);
    }
    out.flush();
    return d.Empty() ? DiffSame : DiffChanged;
}
