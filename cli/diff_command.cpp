#include "cli/diff_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>

#include "cli/cli_app.h"
#include "compare/diff_report.h"
#include "compare/netlist_diff.h"
#include "compare/netlist_reader.h"

namespace fs = std::filesystem;

namespace {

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

// Reads one side: a netlist as it is, a design through a whole run with the
// switches given, into the scratch folder.
bool ReadSide(const std::string& path, const std::vector<std::string>& switches, const std::string& scratch,
              const char* name, compare::Netlist& netlist, std::ostream& err) {
    std::string error;
    if (LooksLikeNetlist(path)) {
        if (!compare::ReadNetlistFile(path, netlist, error)) {
            err << "tarvexnet-cli: " << error << "\n";
            return false;
        }
    } else {
        if (scratch.empty()) {
            err << "tarvexnet-cli: diff: cannot make a temporary folder for the netlist of " << path << "\n";
            return false;
        }
        const std::string output = (fs::path(scratch) / name).string();
        std::vector<std::string> args = switches;
        args.insert(args.end(), {"-o", output, "--", path});
        // The run's session log and messages go to a file of their own, not
        // between the report's lines; they are shown when the run had
        // something to say about the design.
        const std::string logPath = output + ".log";
        std::ostringstream runOut, runErr;
        int status = ExitNotWritten;
        {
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
        if (!compare::ReadNetlistFile(output, netlist, error, "netlist of " + path)) {
            err << "tarvexnet-cli: the netlist made from " << path << " does not read back: " << error << "\n";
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

int RunDiff(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app{"Lists what changed between two netlists: components, nets (matched by their pins as well as\n"
                 "their names), pins, net options and the header. Either file may be a design instead, which is\n"
                 "compared as the netlist it gives with the run switches given (--no-sort, --no-header, ...).",
                 "tarvexnet-cli diff"};
    std::string before, after, format = "text";
    bool ignoreHeader = false;
    app.add_option("OLD", before, "netlist (or design) before the change")->required()->type_name("FILE");
    app.add_option("NEW", after, "netlist (or design) after the change")->required()->type_name("FILE");
    app.add_flag("--ignore-header", ignoreHeader, "leave the titleblock header out of the comparison");
    app.add_option("--format", format, "text (default) or json")->check(CLI::IsMember({"text", "json"}));
    // Run switches pass on to the run over a design; the ones with a value
    // are taken here, so that a value is not read as a file.
    std::string articleSource;
    std::vector<std::string> partNumberFields;
    app.add_option("--article-source", articleSource, "as for a run, when a file is a design")->type_name("SRC");
    app.add_option("--part-number-field", partNumberFields, "as for a run, when a file is a design")
        ->type_name("FIELD")
        ->allow_extra_args(false);
    app.allow_extras();
    app.footer("Exit status: 0 no change, 1 changes listed, 2 trouble.");

    std::vector<std::string> words{"tarvexnet-cli diff"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::Success&) {
        out << app.help();
        return DiffSame;
    } catch (const CLI::ParseError& e) {
        err << "tarvexnet-cli diff: " << e.what() << " (see tarvexnet-cli diff --help)\n";
        return DiffTrouble;
    }
    std::vector<std::string> switches = app.remaining();
    if (!articleSource.empty()) switches.push_back("--article-source=" + articleSource);
    for (const std::string& field : partNumberFields) switches.push_back("--part-number-field=" + field);
    const bool anyDesign = !LooksLikeNetlist(before) || !LooksLikeNetlist(after);
    if (!switches.empty() && !anyDesign) {
        err << "tarvexnet-cli diff: " << switches.front()
            << ": run switches apply only to a design, and both files are netlists (see tarvexnet-cli diff --help)\n";
        return DiffTrouble;
    }
    for (const std::string& path : {before, after}) {
        if (!fs::exists(path)) {
            err << "tarvexnet-cli: " << path << ": no such file\n";
            return DiffTrouble;
        }
    }

    const ScratchFolder scratch;
    compare::Netlist oldNetlist, newNetlist;
    if (!ReadSide(before, switches, scratch.path(), "old.tnl", oldNetlist, err)) return DiffTrouble;
    if (!ReadSide(after, switches, scratch.path(), "new.tnl", newNetlist, err)) return DiffTrouble;

    compare::CompareOptions options;
    options.ignoreHeader = ignoreHeader;
    const compare::NetlistDifference d = compare::CompareNetlists(oldNetlist, newNetlist, options);
    if (format == "json") {
        compare::WriteJsonReport(d, before, after, out);
    } else {
        compare::WriteTextReport(d, out);
    }
    out.flush();
    return d.Empty() ? DiffSame : DiffChanged;
}
