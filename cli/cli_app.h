// The batch front end: the command line, the run, and the exit status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "run/run_options.h"

struct OptionRow;

struct CliRequest {
    std::string design;
    std::string output;
    std::string logFile;
    std::string rulesFile;       // KiCad project file whose net classes apply
    bool projectRules = false;   // the rules of the project the KiCad netlist came from
    bool rulesDefault = false;   // the Default class applies to nets of no other class
    bool warningsAreErrors = false;
    bool checkOnly = false;  // the whole run, with the netlist written nowhere
    bool kicadNetNames = false;  // KiCad's unnamed nets keep KiCad's names
    std::vector<std::string> partNumberFields;  // where a missing "Part Number" is taken from, in order
    std::string variant;  // the KiCad design variant to write; empty: the base design
    std::string kicadCli;  // the kicad-cli that exports a KiCad project given as the design; empty: PATH's
    RunOptionSet options;
};

// Reads `args` (without the program's name). Returns true to go on with a run;
// otherwise `exitCode` is set and help, the version or the usage error has
// been written.
bool ParseCliArguments(const std::vector<std::string>& args, CliRequest& request, int& exitCode,
                       std::ostream& out, std::ostream& err);

// The options of a run, each with its value's name or none (cli/arguments.h):
// what the tool reads, and what the dialog skips to find the design.
const std::vector<OptionRow>& RunOptionRows();

// The library's part of the command line: the design, the log file, the
// rules, --kicad-net-names and the part number fields.
std::string LibraryCommandLine(const CliRequest& request);

// A whole run as the tool makes it; returns the exit status.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
