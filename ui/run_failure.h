// What a person is told when a run wrote no netlist.
#pragma once

#include <string>

#include "generate/generate_netlist.h"

// The netlister library's one-line reason for the failed run (the line it
// also wrote to standard error, which the command-line tool shows), or, from
// a library that does not give it, a line saying what did not happen.
std::string RunFailureText(RunOutcome outcome);
