#include "cli/diff_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
bool LooksLikeNetlist(std::string_view bytes) {
    for (const char c : bytes) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return c == '|';
    }
    return true;
}

// What diff prints, with every control character of a text it quotes
// written as an escape (\x1B, \r, \t): a netlist's texts may hold them, and
// they must not drive the terminal. The report's own line ends stay.
std::string Shown(std::string_view text, bool keepLineEnds = false) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 0x20 && c != 0x7F) || (keepLineEnds && c == '\n')) {
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// One side as given: its bytes, read once, and whether it is a regular
// file (which a run can be given by its own name).
struct Side {
    compare::Netlist read;  // its bytes in read.text, until they are read
    std::string_view bytes() const { return std::string_view(read.text.data(), read.text.size()); }
    bool regular = false;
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
bool LoadSide(const std::string& path, Side& side, std::ostream& err) {
    constexpr size_t kMaxSize = size_t{1} << 31;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (const char* why = NotAFile(st.st_mode)) {
            err << "tarvexnet-cli: " << Shown(path) << ": " << why << "\n";
            return false;
        }
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err << "tarvexnet-cli: " << Shown(path) << ": " << (errno == ENOENT ? "no such file" : std::strerror(errno))
            << "\n";
        return false;
    }
    const char* why = ::fstat(fd, &st) != 0 ? "cannot be read" : NotAFile(st.st_mode);
    if (why == nullptr && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) > kMaxSize) why = "is larger than 2 GiB";
    side.regular = S_ISREG(st.st_mode);
    if (side.regular && why == nullptr) side.read.text.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    while (why == nullptr) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = std::strerror(errno);
            break;
        }
        if (got == 0) break;
        side.read.text.insert(side.read.text.end(), buffer, buffer + got);
        if (side.read.text.size() > kMaxSize) why = "is larger than 2 GiB";
    }
    ::close(fd);
    if (why != nullptr) {
        err << "tarvexnet-cli: " << Shown(path) << ": " << why << "\n";
        return false;
    }
    return true;
}

// Every place `from` stands in `text`, as `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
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
bool ReadSide(const std::string& path, Side& side, const std::vector<std::string>& switches,
              const std::string& scratch, const char* name, compare::Netlist& netlist, std::ostream& err) {
    std::string error;
    if (LooksLikeNetlist(side.bytes())) {
        netlist = std::move(side.read);
        if (!compare::ReadNetlistText(path, netlist, error)) {
            err << "tarvexnet-cli: " << Shown(error) << "\n";
            return false;
        }
    } else {
        if (scratch.empty()) {
            err << "tarvexnet-cli: diff: cannot make a temporary folder for the netlist of " << Shown(path) << "\n";
            return false;
        }
        const std::string output = (fs::path(scratch) / name).string();
        // A design from a pipe is run from a copy of the bytes read; its
        // messages name the design as it was given.
        std::string design = path;
        if (!side.regular) {
            design = output + ".design";
            std::ofstream copy(design, std::ios::binary | std::ios::trunc);
            copy.write(side.read.text.data(), static_cast<std::streamsize>(side.read.text.size()));
            if (!copy.flush()) {
                err << "tarvexnet-cli: diff: cannot copy the design of " << Shown(path) << " to a temporary folder\n";
                return false;
            }
        }
        side = Side{};
        std::vector<std::string> args = switches;
        args.insert(args.end(), {"-o", output, "--", design});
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
            std::ostringstream said;
            if (logged.peek() != std::ifstream::traits_type::eof()) said << logged.rdbuf();
            said << runErr.str();
            err << Shown(Replaced(said.str(), design, path), true);
        }
        if (status == ExitNotWritten) return false;
        if (!compare::ReadNetlistFile(output, netlist, error, "netlist of " + path)) {
            err << "tarvexnet-cli: the netlist made from " << Shown(path) << " does not read back: " << Shown(error)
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
    Side oldSide, newSide;
    if (!LoadSide(before, oldSide, err) || !LoadSide(after, newSide, err)) return DiffTrouble;
    const bool anyDesign = !LooksLikeNetlist(oldSide.bytes()) || !LooksLikeNetlist(newSide.bytes());
    if (!switches.empty() && !anyDesign) {
        err << "tarvexnet-cli diff: " << switches.front()
            << ": run switches apply only to a design, and both files are netlists (see tarvexnet-cli diff --help)\n";
        return DiffTrouble;
    }

    const ScratchFolder scratch;
    compare::Netlist oldNetlist, newNetlist;
    if (!ReadSide(before, oldSide, switches, scratch.path(), "old.tnl", oldNetlist, err)) return DiffTrouble;
    if (!ReadSide(after, newSide, switches, scratch.path(), "new.tnl", newNetlist, err)) return DiffTrouble;

    compare::CompareOptions options;
    options.ignoreHeader = ignoreHeader;
    const compare::NetlistDifference d = compare::CompareNetlists(oldNetlist, newNetlist, options);
    if (format == "json") {
        compare::WriteJsonReport(d, before, after, out);
    } else {
        std::ostringstream report;
        compare::WriteTextReport(d, report);
        out << Shown(report.str(), true);
    }
    out.flush();
    return d.Empty() ? DiffSame : DiffChanged;
}
