// The batch front end: the command line, the run, and the exit status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "run/library/library_switches.h"
#include "run/formatter/run_options.h"

struct CliRequest {
    std::string design;
    std::string output;
    bool warningsAreErrors = false;
    bool checkOnly = false;  // the whole run, with the netlist written nowhere
    LibrarySwitches library;  // handed on to the library as read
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

// The library's part of the command line: the design and the library's
// switches.
std::string LibraryCommandLine(const CliRequest& request);

// A whole run as the tool makes it; returns the exit status.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
