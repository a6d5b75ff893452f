// tarvexnet-cli diff: what changed between two netlists, or between a
// netlist and the netlist a design gives.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Exit statuses of diff, as diff(1) has them.
enum DiffExit : int {
    DiffSame = 0,     // the two connect the same, and nothing else the report shows changed
    DiffChanged = 1,  // the report lists changes
    DiffTrouble = 2,  // a file could not be read, or the command line is wrong
};

// `args` come after the word "diff".
int RunDiff(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
