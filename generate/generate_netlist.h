// One netlist run: starts the library, calls the section writers in file
// order, ends the library and tells the user whether problems were logged.
#pragma once

#include <functional>
#include <string>

// What the front end supplies to a run.
struct RunHost {
    std::string commandLine;    // handed to the library unchanged
    void* windowHandle = nullptr;
    // Shows the end-of-run message (a modal box in the dialog, a line on the
    // command line). Called at most once per run.
    std::function<void(const std::string& message)> showStatusMessage;
};

enum class RunOutcome {
    NotStarted,  // the library could not start: nothing was written
    Written,     // the netlist file is in place
    NotWritten,  // the library could not complete the file: the old one stays
};

RunOutcome GenerateNetlist(const char* sOutputFile, const char* sSecondText, const RunHost& host);

// The run's own two writers: the end of a net record and the end banner.
void EndNetLine();
void WriteTrailer();
