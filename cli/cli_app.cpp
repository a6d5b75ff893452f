#include "cli/cli_app.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/diff_command.h"
#include "run/command_line.h"
#include "generate/generate_netlist.h"
#include "run/run_status.h"
#include "run/version.h"

// Our netlister library also checks a design without a run; another library
// standing in for it may not, so the tool looks for it when asked.
extern "C" int32_t CheckDesign(const char* commandLine) __attribute__((weak));

namespace {

constexpr const char* kVersion = sProgramVersion;

int CheckOnly(const CliRequest& request, std::ostream& err) {
    if (CheckDesign == nullptr) {
        err << "tarvexnet-cli: --check: this netlister library cannot check a design on its own\n";
        return ExitNotWritten;
    }
    // 2: the design can be read, and a run would log errors.
    switch (CheckDesign(LibraryCommandLine(request).c_str())) {
        case 0: return ExitWritten;
        case 2: return ExitWithErrors;
        default: return ExitNotWritten;
    }
}

}  // namespace

bool ParseCliArguments(const std::vector<std::string>& args, CliRequest& request, int& exitCode,
                       std::ostream& out, std::ostream& err) {
    request = CliRequest{};
    CLI::App app{"Writes a Tarvex netlist from a design file, for the PCB layout tool.",
                 "tarvexnet-cli"};
    app.set_version_flag("--version", std::string("tarvexnet-cli ") + kVersion);

    bool noSort = false, noPartProperties = false, noArticle = false, noNetProperties = false,
         noHeader = false, noHighspeed = false;
    std::string articleSource = "part-number";

    app.footer("Exit status: 0 netlist written (warnings allowed), 1 written with errors logged\n"
               "(or warnings, with --werror), 2 nothing written. With --check: 0 the design\n"
               "is good, 1 a run would log errors about it, 2 it is not good.\n"
               "Also: tarvexnet-cli diff OLD NEW, what changed between two netlists (see diff --help).");
    app.add_option("DESIGN", request.design, "design file to read")->required()->type_name("FILE");
    auto* output = app.add_option("-o,--output", request.output, "netlist file to write (- for standard output)")->type_name("FILE");
    app.add_flag("--check", request.checkOnly, "read and check the design, write nothing")->excludes(output);
    app.add_option("--log", request.logFile,
                   "also write the session log to FILE (with --check: the check's outcome)")
        ->type_name("FILE");
    auto* rules = app.add_option("--rules", request.rulesFile, "net classes from this KiCad project file")
                      ->type_name("FILE.kicad_pro");
    app.add_flag("--rules-default", request.rulesDefault, "the Default class also applies to nets of no other class")
        ->needs(rules);
    app.add_flag("--no-sort", noSort, "do not sort the nets by name");
    app.add_flag("--no-part-properties", noPartProperties,
                 "no placement attributes and no block definitions");
    app.add_flag("--no-article", noArticle, "no article item in component records");
    app.add_flag("--no-net-properties", noNetProperties, "no net option strings");
    app.add_flag("--no-header", noHeader, "no titleblock header");
    app.add_flag("--no-highspeed", noHighspeed, "no high-speed items in net option strings");
    app.add_option("--article-source", articleSource,
                   "part property the article comes from: part-number (default), article, "
                   "varenummer or none")
        ->type_name("SRC")
        ->check(CLI::IsMember({"part-number", "article", "varenummer", "none"}));
    app.add_flag("--werror", request.warningsAreErrors, "exit 1 on warnings too");
    app.add_flag("--kicad-net-names", request.kicadNetNames,
                 "KiCad's unnamed nets keep KiCad's names (Net-(R1-Pad2)) instead of X and the net code");

    std::vector<std::string> words{"tarvexnet-cli"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForVersion&) {
        out << "tarvexnet-cli " << kVersion << "\n";
        exitCode = ExitWritten;
        return false;
    } catch (const CLI::Success&) {
        out << app.help();
        exitCode = ExitWritten;
        return false;
    } catch (const CLI::ParseError& e) {
        err << "tarvexnet-cli: " << e.what() << " (see --help)\n";
        exitCode = ExitNotWritten;
        return false;
    }

    if (!request.checkOnly && request.output.empty()) {
        err << "tarvexnet-cli: --output is required (see --help)\n";
        exitCode = ExitNotWritten;
        return false;
    }

    RunOptionSet& o = request.options;
    o.bSortByNetName = !noSort;
    o.bPartProperties = !noPartProperties;
    o.bArticleProperty = !noArticle;
    o.bNetProperties = !noNetProperties;
    o.bTitleblockHeader = !noHeader;
    o.bHighspeed = !noHighspeed;
    o.bUseArticle = articleSource == "article";
    o.bUsePartNumber = articleSource == "part-number";
    o.bUseVarenummer = articleSource == "varenummer";
    return true;
}

std::string LibraryCommandLine(const CliRequest& request) {
    // A design whose name starts with a dash would read as an option.
    std::string design = request.design;
    if (!design.empty() && design[0] == '-') design = "./" + design;
    std::vector<std::string> words{design};
    if (!request.logFile.empty()) {
        words.push_back("--log");
        words.push_back(request.logFile);
    }
    if (!request.rulesFile.empty()) words.insert(words.end(), {"--rules", request.rulesFile});
    if (request.rulesDefault) words.push_back("--rules-default");
    if (request.kicadNetNames) words.push_back("--kicad-net-names");
    return JoinCommandLine(words);
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty() && args[0] == "diff") return RunDiff({args.begin() + 1, args.end()}, out, err);
    CliRequest request;
    int exitCode = ExitWritten;
    if (!ParseCliArguments(args, request, exitCode, out, err)) return exitCode;
    if (request.checkOnly) return CheckOnly(request, err);

    RunOptions = request.options;
    RunHost host;
    host.commandLine = LibraryCommandLine(request);
    host.showStatusMessage = [&err](const std::string& message) { err << message << "\n"; };

    switch (GenerateNetlist(request.output.c_str(), nullptr, host)) {
        case RunOutcome::NotStarted:
        case RunOutcome::NotWritten:
            return ExitNotWritten;
        case RunOutcome::Written:
            break;
    }
    if (sRunStatus == "E") return ExitWithErrors;
    if (sRunStatus == "W" && request.warningsAreErrors) return ExitWithErrors;
    return ExitWritten;
}
