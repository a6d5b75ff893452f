// The run OK makes, as both dialogs make it: the switches set, the
// session log kept while the run writes it, the status box, the Session Log
// window after it, the reason when nothing was written, and the exit status.
// Each dialog supplies its own windows; nothing here knows a toolkit.
#pragma once

#include <functional>
#include <string>

#include "generate/generate_netlist.h"
#include "run/formatter/run_options.h"

struct DialogRunSteps {
    // The run itself (GenerateNetlist).
    std::function<RunOutcome(const char* fileOut, const RunHost& host)> runNetlist;
    // The modal status box: the end-of-run message, or why nothing was
    // written.
    std::function<void(const std::string& text)> showStatusBox;
    // The Session Log window with the log's bytes; returns once it is closed.
    std::function<void(const std::string& log)> showSessionLog;
};

// Runs with `switches` into `fileOut` (the name as the system takes it) and
// returns the exit status, the command-line tool's (cli/exit_status.h): 1 when
// the log holds errors, 2 when nothing was written. The library gets
// `commandLine` unchanged and `window` as the program's window.
int RunFromDialog(const std::string& fileOut, const RunOptionSet& switches, const std::string& commandLine,
                  void* window, const DialogRunSteps& steps);
