// The session log of the dialog's run, for a person who started the dialog
// from a schematic program or a file manager and has no terminal: the run's
// standard error is kept while the run lasts, passed on to the real
// standard error when it is over, and shown in the Session Log window when
// the run logged warnings or errors. standard_error_keeper.cpp for POSIX,
// windows/standard_error_keeper.cpp for Windows.
#pragma once

#include <string>

// Keeps what is written to standard error (descriptor 2) between its
// making and Finish, in an unnamed temporary file. A library writes the
// session log there, and any library does: nothing is asked of it.
class StandardErrorKeeper {
public:
    StandardErrorKeeper();
    ~StandardErrorKeeper();
    StandardErrorKeeper(const StandardErrorKeeper&) = delete;
    StandardErrorKeeper& operator=(const StandardErrorKeeper&) = delete;

    // Puts standard error back, writes what was kept to it, and returns what
    // was kept. Empty when nothing could be kept (standard error was then
    // left as it was).
    std::string Finish();

private:
    int saved_ = -1;  // the real standard error, while it is kept
    int kept_ = -1;   // the temporary file
};
