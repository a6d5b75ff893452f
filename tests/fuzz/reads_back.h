// What every fuzzer that makes a whole run asks of the netlist written: that
// diff's reader takes it back. A finding ends the process, as libFuzzer
// expects.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "compare/netlist_reader.h"

inline void RequireReadsBack(const std::string& output, compare::Netlist& netlist) {
    std::string error;
    if (!compare::ReadNetlistFile(output, netlist, error)) {
        std::fprintf(stderr, "the netlist written does not read back: %s\n", error.c_str());
        std::abort();
    }
}
