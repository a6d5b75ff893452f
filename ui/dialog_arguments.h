// What the dialog itself takes from its command line, which it otherwise
// hands to the run unchanged: where the design lies, for the save dialog to
// open there, and the --log file, for the Session Log window to name.
#pragma once

#include <QString>
#include <string>
#include <vector>

struct DialogArguments {
    QString designFolder;  // the design file's folder, absolute; empty when there is none
    QString logFile;       // the --log file as given; empty when none
};

// Reads the arguments as the library does: --log and --rules take a value,
// other words starting with a dash are switches, the first other word is the
// design ("-", standard input, has no folder).
DialogArguments ReadDialogArguments(const std::vector<std::string>& arguments);
