#include "cli/cli_app.h"


#include <ostream>

#include "cli/arguments.h"
#include "cli/diff_command.h"
#include "generate/generate_netlist.h"
#include "run/library/command_line.h"
#include "run/text/escaped_text.h"
#include "run/formatter/run_status.h"
#include "run/system/system_files.h"
#include "run/formatter/version.h"

namespace {

constexpr const char* kVersion = sProgramVersion;

// Where a check's netlist goes: a whole run is made, so that the log, the
// message and the exit status are the run's, and its netlist is dropped.
// A device is written straight through by the library, never replaced.
constexpr const char* kNowhere = os::kNullDevice;

// Whether `path` names the device a check's netlist goes to.
bool IsNowhere(const std::string& path) {
    os::Stat named {};
    os::Stat nowhere {};
    return !path.empty() && os::stat(path.c_str(), &named) == 0 && os::stat(kNowhere, &nowhere) == 0 &&
           S_ISCHR(named.st_mode) && named.st_rdev == nowhere.st_rdev;
}

// What --help prints: the options are the rows the line is read against.
std::string HelpText() {
    return "Writes a Tarvex netlist from a design file (our JSON design, a KiCad netlist, or a KiCad\nproject "
           "through kicad-cli).\n"
           "\n"
           "tarvexnet-cli [OPTIONS] DESIGN\n"
           "  DESIGN                  the design file; - reads it from standard input\n" +
           OptionLines(RunOptionRows()) +
           "  -h, --help; --version\n"
           "tarvexnet-cli diff [--ignore-header] [--format json] [-q] [run switches] OLD NEW\n"
           "\n"
           "Exit status: 0 netlist written (warnings allowed), 1 written with errors logged\n"
           "(or warnings, with --werror), 2 nothing written. --check exits as the run would.\n";
}

// What the line quotes of the words typed is shown with its control
// characters escaped: a word cannot end the message or forge another line.
bool UsageError(const std::string& problem, int& exitCode, std::ostream& err) {
    err << "tarvexnet-cli: " << EscapedText(problem) << "; see 'tarvexnet-cli --help'\n";
    exitCode = ExitNotWritten;
    return false;
}

}  // namespace

const std::vector<OptionRow>& RunOptionRows() {
    static const std::vector<OptionRow> rows = WithNetlistSwitches({
        {"--output", 'o', "FILE", false, "netlist file to write (required; - for standard output)"},
        LogSwitchRow(),
        {"--werror", 0, nullptr, false, "exit 1 on warnings too"},
        {"--check", 0, nullptr, false, "make the run without writing a netlist: its log, message and exit status"},
    });
    return rows;
}

bool ParseCliArguments(const std::vector<std::string>& args, CliRequest& request, int& exitCode,
                       std::ostream& out, std::ostream& err) {
    request = CliRequest{};
    ParsedWords words;
    std::string problem;
    if (!ParseWords(args, RunOptionRows(), words, problem)) return UsageError(problem, exitCode, err);
    if (words.help) {
        out << HelpText();
        exitCode = ExitWritten;
        return false;
    }
    if (words.version) {
        out << "tarvexnet-cli " << kVersion << "\n";
        exitCode = ExitWritten;
        return false;
    }
    // A value that is not one of the words it may be is said before the
    // design is missed: the design may be the word taken for that value.
    std::string articleSource;
    if (!ReadArticleSource(words, articleSource, problem)) return UsageError(problem, exitCode, err);
    if (const std::string* log = words.value("--log"); log != nullptr && *log == "-") {
        return UsageError("--log takes a file; the session log goes to standard error in any case", exitCode, err);
    }
    if (words.operands.empty()) return UsageError("no design file given", exitCode, err);
    if (words.operands.size() > 1) {
        return UsageError("more than one design file given ('" + words.operands[0] + "' and '" +
                              words.operands[1] + "')",
                          exitCode, err);
    }
    request.design = words.operands[0];
    if (request.design.empty()) return UsageError("the design file's name is empty", exitCode, err);

    if (const std::string* output = words.value("--output")) request.output = *output;
    request.checkOnly = words.has("--check");
    request.warningsAreErrors = words.has("--werror");
    if (!ReadLibrarySwitches(words, request.library, problem)) return UsageError(problem, exitCode, err);
    if (problem = RulesGivenTwoWays(request.library); !problem.empty()) return UsageError(problem, exitCode, err);
    if (request.checkOnly && !request.output.empty()) {
        return UsageError("--check writes no netlist, so it takes no --output", exitCode, err);
    }
    if (!request.checkOnly && request.output.empty()) {
        return UsageError("--output FILE is required (or --check)", exitCode, err);
    }
    if (problem = RulesDefaultAlone(request.library); !problem.empty()) return UsageError(problem, exitCode, err);

    RunOptionSet& o = request.options;
    o.bSortByNetName = !words.has("--no-sort");
    o.bPartProperties = !words.has("--no-part-properties");
    o.bArticleProperty = !words.has("--no-article");
    o.bNetProperties = !words.has("--no-net-properties");
    o.bTitleblockHeader = !words.has("--no-header");
    o.bHighspeed = !words.has("--no-highspeed");
    o.bUseArticle = articleSource == "article";
    o.bUsePartNumber = articleSource == "part-number";
    o.bUseVarenummer = articleSource == "varenummer";
    return true;
}

std::string LibraryCommandLine(const CliRequest& request) {
    // A design whose name starts with a dash would read as an option; "-"
    // alone is standard input.
    std::string design = request.design;
    if (design.size() > 1 && design[0] == '-') design = "./" + design;
    std::vector<std::string> words{design};
    const std::vector<std::string> switches = LibrarySwitchWords(request.library);
    words.insert(words.end(), switches.begin(), switches.end());
    return JoinCommandLine(words);
}

int RunCli(const std::vector<std::string>& given, std::ostream& out, std::ostream& err) {
    // "tarvexnet-cli /?" (and "diff /?") on Windows is --help.
    std::vector<std::string> args = given;
    if (const size_t first = !args.empty() && args[0] == "diff" ? 1 : 0;
        first < args.size() && os::IsSystemHelpWord(args[first])) {
        args[first] = "--help";
    }
    if (!args.empty() && args[0] == "diff") return RunDiff({args.begin() + 1, args.end()}, out, err);
    CliRequest request;
    int exitCode = ExitWritten;
    if (!ParseCliArguments(args, request, exitCode, out, err)) return exitCode;

    RunOptions = request.options;
    RunHost host;
    host.commandLine = LibraryCommandLine(request);
    host.showStatusMessage = [&err](const std::string& message) { err << message << "\n"; };

    // A check's log sent nowhere as well is no log at all, and not the
    // output file either.
    if (request.checkOnly && IsNowhere(request.library.logFile)) {
        request.library.logFile.clear();
        host.commandLine = LibraryCommandLine(request);
    }
    const std::string output = request.checkOnly ? kNowhere : request.output;
    switch (GenerateNetlist(output.c_str(), nullptr, host)) {
        case RunOutcome::NotStarted:
        case RunOutcome::NotWritten:
            return ExitNotWritten;
        case RunOutcome::Written:
            break;
    }
    if (RunStatusSoFar == RunStatus::Errors) return ExitWithErrors;
    if (RunStatusSoFar == RunStatus::Warnings && request.warningsAreErrors) return ExitWithErrors;
    return ExitWritten;
}
