#include "cli/diff_command.h"


#include <cerrno>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <ostream>
#include <sstream>

#include "cli/arguments.h"
#include "cli/cli_app.h"
#include "compare/diff_report.h"
#include "compare/netlist_diff.h"
#include "compare/netlist_reader.h"
#include "run/text/escaped_text.h"
#include "run/library/optional_exports.h"
#include "run/text/text_start.h"
#include "run/system/system_files.h"
#include "run/formatter/version.h"

namespace {

// A run of the tool whose netlist and standard error the library keeps in
// memory: nothing is written to a file or to this process's descriptors.
struct KeptRun {
    int status = ExitNotWritten;
    std::string standardError;  // what the run would have written there
    LargeVector<char> netlist;
};

KeptRun RunKept(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    KeptRun run;
    const KeepOutputInMemoryFunction keep = OptionalKeepOutputInMemory();
    const KeptOutputFunction kept = OptionalKeptOutput();
    keep(1);
    run.status = RunCli(args, out, err);
    size_t length = 0;
    if (const char* bytes = kept(0, &length)) run.standardError.assign(bytes, length);
    if (const char* bytes = kept(1, &length)) run.netlist.assign(bytes, bytes + length);
    keep(0);
    return run;
}

// A netlist starts with "|" (its header or its identification line); a
// design with "{", "(" or "<"; either may have a byte order mark and blanks
// before. An empty file is read as a netlist, which says it is cut short.
bool LooksLikeNetlist(std::string_view bytes) {
    const size_t start = ContentStart(bytes);
    return start == bytes.size() || bytes[start] == '|';
}

// How standard input is named in messages, as the library names it.
constexpr const char* kStandardInput = "(standard input)";

// What diff prints of a text from outside: its control characters shown as
// escapes (run/text/escaped_text.h), so that a netlist's texts cannot drive the
// terminal.
std::string Shown(std::string_view text) { return EscapedText(text); }

// A side as messages name it.
std::string NameOf(const std::string& side) { return side == "-" ? kStandardInput : Shown(side); }

// One side as given: its bytes, read once.
struct Side {
    compare::Netlist read;  // its bytes in read.text, until they are read
    std::string_view bytes() const { return std::string_view(read.text.data(), read.text.size()); }
};

// Why a file of this kind cannot be a side, or nullptr: a regular file or
// a pipe (standard input among them) can. A device is never opened.
const char* NotAFile(mode_t mode) {
    if (S_ISREG(mode) || S_ISFIFO(mode)) return nullptr;
    if (S_ISDIR(mode)) return "is a directory, not a netlist or a design";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a netlist or a design";
    return "is not a regular file";
}

// Reads a side whole, once: a pipe read twice would be empty the second
// time, and a FIFO opened twice would wait for a writer that is gone.
// "-" is standard input.
bool LoadSide(const std::string& path, Side& side, std::ostream& err) {
    constexpr size_t kMaxSize = size_t{1} << 31;
    const bool input = path == "-";
    os::Stat st {};
    if (!input && os::stat(path.c_str(), &st) == 0) {
        if (const char* why = NotAFile(st.st_mode)) {
            err << "tarvexnet-cli: " << Shown(path) << ": " << why << "\n";
            return false;
        }
    }
    const int fd = input ? os::dup(STDIN_FILENO) : os::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err << "tarvexnet-cli: " << NameOf(path) << ": " << (errno == ENOENT ? "no such file" : std::strerror(errno))
            << "\n";
        return false;
    }
    const char* why = os::fstat(fd, &st) != 0 ? "cannot be read" : NotAFile(st.st_mode);
    if (why == nullptr && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) > kMaxSize) why = "is larger than 2 GiB";
    if (S_ISREG(st.st_mode) && why == nullptr) side.read.text.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    while (why == nullptr) {
        const ssize_t got = os::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = std::strerror(errno);
            break;
        }
        if (got == 0) break;
        side.read.text.insert(side.read.text.end(), buffer, buffer + got);
        if (side.read.text.size() > kMaxSize) why = "is larger than 2 GiB";
    }
    os::close(fd);
    if (why != nullptr) {
        err << "tarvexnet-cli: " << NameOf(path) << ": " << why << "\n";
        return false;
    }
    return true;
}

// Reads one side: a netlist as it is, a design through a whole run with the
// switches given, from the bytes already read; its netlist is kept in memory.
bool ReadSide(const std::string& path, Side& side, const std::vector<std::string>& switches,
              compare::Netlist& netlist, std::ostream& err) {
    std::string error;
    const std::string shown = path == "-" ? kStandardInput : path;
    if (LooksLikeNetlist(side.bytes())) {
        netlist = std::move(side.read);
        if (!compare::ReadNetlistText(shown, netlist, error)) {
            err << "tarvexnet-cli: " << Shown(error) << "\n";
            return false;
        }
    } else {
        const GiveDesignFunction give = OptionalGiveDesign();
        if (give == nullptr || OptionalKeepOutputInMemory() == nullptr || OptionalKeptOutput() == nullptr) {
            err << "tarvexnet-cli: diff: the library cannot hand over the netlist of " << NameOf(path) << "\n";
            return false;
        }
        // The run reads the design from its own copy of the bytes, and names
        // it as it was given ("-": standard input); this copy goes first.
        give(side.read.text.data(), side.read.text.size());
        side = Side{};
        std::vector<std::string> args = switches;
        args.insert(args.end(), {"-o", "-", "--", path});
        // The library keeps the run's netlist and what it would write on
        // standard error (the session log, its notices) in memory, not
        // between the report's lines; they are shown when the run had
        // something to say about the design.
        std::ostringstream runOut, runErr;
        KeptRun run = RunKept(args, runOut, runErr);
        give(nullptr, 0);
        const int status = run.status;
        if (status != ExitWritten) {
            std::ostringstream said;
            said << run.standardError << runErr.str();
            // The run's lines, each shown with its escapes; their own line
            // ends stay.
            const std::string lines = said.str();
            for (size_t at = 0; at < lines.size();) {
                const size_t end = std::min(lines.find('\n', at), lines.size());
                err << Shown(std::string_view(lines).substr(at, end - at)) << (end < lines.size() ? "\n" : "");
                at = end + 1;
            }
        }
        if (status == ExitNotWritten) return false;
        netlist = compare::Netlist{};
        netlist.text = std::move(run.netlist);
        if (!compare::ReadNetlistText("netlist of " + shown, netlist, error)) {
            err << "tarvexnet-cli: the netlist made from " << Shown(shown) << " does not read back: " << Shown(error)
                << "\n";
            return false;
        }
    }
    if (!netlist.ambiguities.empty()) {
        const size_t more = netlist.ambiguities.size() - 1;
        err << "tarvexnet-cli: note: " << Shown(netlist.ambiguities.front()) << " (a text holds the format's separators;"
            << " the most likely reading is taken" << (more ? ", here and at " + std::to_string(more) + " more places" : "")
            << ")\n";
    }
    return true;
}

// Where the report starts: when it goes to standard output and that is a
// regular file (diff > report.json), the file's size before it, so that a
// report that cannot be written whole is taken back out; -1 otherwise.
struct ReportStart {
    bool toStandardOutput = false;
    std::int64_t fileSize = -1;
};

ReportStart StartReport(const std::ostream& out) {
    ReportStart start;
    start.toStandardOutput = out.rdbuf() == std::cout.rdbuf();
    os::Stat st {};
    if (start.toStandardOutput && os::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        start.fileSize = static_cast<std::int64_t>(st.st_size);
    }
    errno = 0;
    return start;
}

// Whether the report went out whole. When it did not (a full disk, a closed
// standard output), diff says so and the file it went to is as it was.
bool EndReport(const ReportStart& start, std::ostream& out, std::ostream& err) {
    out.flush();
    if (start.toStandardOutput && out) std::fflush(stdout);
    if (out && !(start.toStandardOutput && std::ferror(stdout))) return true;
    const int why = errno;
    if (start.fileSize >= 0) {
        os::Stat st {};
        if (os::fstat(STDOUT_FILENO, &st) == 0 && st.st_size > start.fileSize) {
            (void)os::ftruncate(STDOUT_FILENO, start.fileSize);
        }
    }
    err << "tarvexnet-cli: diff: cannot write the report: " << (why != 0 ? std::strerror(why) : "write error") << "\n";
    return false;
}

}  // namespace

namespace {

// diff's own options.
const std::vector<OptionRow>& DiffOwnRows() {
    static const std::vector<OptionRow> rows = {
        {"--ignore-header", 0, nullptr, false, "leave the titleblock header out of the comparison"},
        {"--format", 0, "FORMAT", false, "text (default) or json"},
        {"--brief", 'q', nullptr, false, "say only whether the two differ"},
    };
    return rows;
}

// diff's own options, then the run switches that shape the netlist of a
// design (passed on to that run).
const std::vector<OptionRow>& DiffOptionRows() {
    static const std::vector<OptionRow> rows = WithNetlistSwitches(DiffOwnRows());
    return rows;
}

bool IsDiffOwn(const OptionRow& row) {
    for (const OptionRow& own : DiffOwnRows()) {
        if (std::strcmp(own.name, row.name) == 0) return true;
    }
    return false;
}

// The run switches diff takes, named as a list: "--no-sort, --article-source
// SRC, ...", its lines no wider than a terminal's 80 columns.
std::string RunSwitchList() {
    constexpr size_t kWidth = 80;
    std::string lines, line = "  run switches, for a design:";
    const std::vector<OptionRow> rows = NetlistSwitches();
    for (size_t n = 0; n < rows.size(); ++n) {
        std::string item = rows[n].name;
        if (rows[n].valueName != nullptr) item += std::string(" ") + rows[n].valueName;
        if (n + 1 < rows.size()) item += ",";
        if (line.size() + 1 + item.size() > kWidth) {
            lines += line + "\n";
            line = "   ";
        }
        line += " " + item;
    }
    return lines + line + "\n";
}

std::string DiffHelpText() {
    return "Lists what changed between two netlists: components, nets (matched by their pins as well as\n"
           "their names), pins, net options and the header. Either file may be a design instead, which is\n"
           "compared as the netlist it gives with the run switches given; - reads one of them from\n"
           "standard input.\n"
           "\n"
           "tarvexnet-cli diff [OPTIONS] [run switches] OLD NEW\n" +
           OptionLines(DiffOwnRows()) +
           RunSwitchList() +
           "  -h, --help; --version\n"
           "\n"
           "Exit status: 0 no change, 1 changes listed, 2 trouble.\n";
}

int DiffUsage(const std::string& problem, std::ostream& err) {
    err << "tarvexnet-cli diff: " << Shown(problem) << "; see 'tarvexnet-cli diff --help'\n";
    return DiffTrouble;
}

}  // namespace

int RunDiff(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
#ifdef __GLIBC__
    // diff lets go of large tables between its steps; a block of 1 MB or
    // more goes back to the system when freed, not into the heap, whose
    // freed memory the next step may not be able to use.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    ParsedWords words;
    std::string problem;
    if (!ParseWords(args, DiffOptionRows(), words, problem)) return DiffUsage(problem, err);
    if (words.help) {
        out << DiffHelpText();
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
    const std::string before = words.operands[0], after = words.operands[1];
    const std::string* formatGiven = words.value("--format");
    const std::string format = formatGiven ? *formatGiven : "text";
    if (format != "text" && format != "json") return DiffUsage("--format takes text or json, not '" + format + "'", err);
    const bool brief = words.has("--brief");
    if (brief && formatGiven) return DiffUsage("--brief writes no report, so it takes no --format", err);
    if (before == "-" && after == "-") return DiffUsage("only one of OLD and NEW can be standard input", err);
    std::vector<std::string> switches;
    for (const GivenOption& given : words.options) {
        if (IsDiffOwn(*given.row)) continue;
        switches.push_back(given.row->valueName ? std::string(given.row->name) + "=" + given.value
                                                 : std::string(given.row->name));
    }
    LibrarySwitches library;
    if (!ReadLibrarySwitches(words, library, problem)) return DiffUsage(problem, err);
    if (problem = RulesDefaultAlone(library); !problem.empty()) return DiffUsage(problem, err);
    if (problem = RulesGivenTwoWays(library); !problem.empty()) return DiffUsage(problem, err);
    if (std::string source; !ReadArticleSource(words, source, problem)) return DiffUsage(problem, err);

    Side oldSide, newSide;
    if (!LoadSide(before, oldSide, err) || !LoadSide(after, newSide, err)) return DiffTrouble;
    const bool anyDesign = !LooksLikeNetlist(oldSide.bytes()) || !LooksLikeNetlist(newSide.bytes());
    if (!switches.empty() && !anyDesign) {
        return DiffUsage(switches.front() + ": run switches apply only to a design, and both files are netlists", err);
    }

    compare::Netlist oldNetlist, newNetlist;
    if (!ReadSide(before, oldSide, switches, oldNetlist, err)) return DiffTrouble;
    if (!ReadSide(after, newSide, switches, newNetlist, err)) return DiffTrouble;

    compare::CompareOptions options;
    options.ignoreHeader = words.has("--ignore-header");
    const compare::NetlistDifference d = compare::CompareNetlists(oldNetlist, newNetlist, options);
    const ReportStart start = StartReport(out);
    if (brief) {
        if (!d.Empty()) out << Shown(before) << " and " << Shown(after) << " differ\n";
    } else if (format == "json") {
        compare::WriteJsonReport(d, before, after, out);
    } else {
        compare::WriteTextReport(d, out);
    }
    if (!EndReport(start, out, err)) return DiffTrouble;
    return d.Empty() ? DiffSame : DiffChanged;
}
