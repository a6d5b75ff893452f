// The run status: empty, "W" once a warning was logged, "E" once an error was.
#pragma once

#include <string>

extern std::string sRunStatus;

// Raises the status after a warning ("W") or an error ("E") line; an error is
// never turned back into a warning, and any other kind changes nothing.
void RaiseStatus(const char* kind);
