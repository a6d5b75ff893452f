// While a temporary netlist exists, SIGTERM, SIGINT and SIGHUP remove it
// before they end the process, as they would have ended it: only SIGKILL
// (or a crash) can leave one behind. A signal the process ignores, or
// handles itself, is left as it is.
#pragma once

namespace zorvik {

// Watches `path` (one file at a time) until ForgetTemporary.
void WatchTemporary(const char* path);
void ForgetTemporary();

}  // namespace zorvik
