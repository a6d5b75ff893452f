// While a temporary netlist exists, every signal sent to the process whose
// standard action ends it (SIGTERM, SIGINT, SIGHUP, SIGPIPE,
// SIGQUIT, SIGALRM, SIGUSR1, the real-time ones, ...) removes it before it
// ends the process, as it would have ended it, and SIGXFSZ is ignored so a
// write past the file size limit fails with its reason: only SIGKILL (or a
// crash) can leave one behind. A signal the process ignores, or handles
// itself, is left as it is.
#pragma once

#include <string>

namespace zorvik {

// Creates the temporary file from `name`, a mkostemp pattern it fills in,
// and watches it (one file at a time) until ForgetTemporary; a signal that
// comes while the file is created waits until it is watched. Returns the
// open file, or -1 with errno set.
int CreateWatchedTemporary(std::string& name);
void ForgetTemporary();

}  // namespace zorvik
