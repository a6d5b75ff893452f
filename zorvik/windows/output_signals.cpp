// Windows has no signals to catch: the temporary netlist is a file the
// system itself deletes when the process ends, by Ctrl+C, by
// TerminateProcess or by a crash, until the netlist is moved into place.
#include "zorvik/output_signals.h"

#include "run/system_files.h"

namespace zorvik {

int CreateWatchedTemporary(std::string& name) { return os::CreateDeleteOnExit(name); }

void ForgetTemporary() { os::DropDeleteOnExit(); }

}  // namespace zorvik
