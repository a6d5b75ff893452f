#include <iostream>

#include "cli/cli_app.h"
#include "run/system/system_files.h"

int main(int argc, char** argv) {
    // Nothing can be written safely when a closed standard stream could not
    // be given the null device: a netlist would take its place.
    if (!os::OpenClosedStandardStreams()) return ExitNotWritten;
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunCli(args, std::cout, std::cerr);
}
