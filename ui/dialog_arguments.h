// What the dialog itself takes from its command line, which it otherwise
// hands to the run unchanged: where the design lies, for the save dialog to
// open there, and the --log file, for the Session Log window to name. The
// Qt dialog and the Windows one read it so.
#pragma once

#include <string>
#include <vector>

struct DialogArguments {
    std::string designFolder;  // the design file's folder, absolute; empty when there is none
    std::string logFile;       // the --log file as given; empty when none
};

// Reads the arguments as the library reads its command line
// (run/library/library_switches.h): a switch with a value takes the word after it,
// other words starting with a dash are the run's to refuse, the first other
// word is the design ("-", standard input, has no folder). Names are UTF-8 on Windows, the system's bytes
// elsewhere.
DialogArguments ReadDialogArguments(const std::vector<std::string>& arguments);
