// While a temporary netlist exists, the signals that end the process by
// default (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, the real-time
// signals, ...) remove it before
// they end the process, as they would have ended it, and SIGXFSZ is
// ignored, so that a file-size limit fails the write instead: only SIGKILL
// (or a crash) can leave one behind. A signal the process ignores, or
// handles itself, is left as it is.
#pragma once

#include <string>

namespace zorvik {

// Creates the temporary file from `name`, a mkostemp pattern it fills in,
// and watches it (one file at a time) until ForgetTemporary; a signal that
// comes while the file is created waits until it is watched. Returns the
// open file, or -1 with errno set.
int CreateWatchedTemporary(std::string& name);
void ForgetTemporary();

// Creates a private folder (mode 0700) from `pattern`, a mkdtemp pattern
// it fills in, for a program to write the file `file` of into, and watches
// both as above until RemoveWatchedFolder: the same signals first end the program
// WatchProgram names, if one runs, then remove the file and the folder.
// False, with errno set, when the folder cannot be made.
bool CreateWatchedFolder(std::string& pattern, const std::string& file);
// The program writing into the watched folder; 0: none any more.
void WatchProgram(int processId);
// Removes the file and the folder, and stops watching them.
void RemoveWatchedFolder();

}  // namespace zorvik
