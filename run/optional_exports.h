// The functions our library exports besides the 22, which another library
// standing in for it may lack: each is looked up when the run needs it and
// is null when the library has none.
#pragma once

#include <cstdint>

// What the library found in the design that cannot be right, a session log
// line each, until it returns null.
using DesignFaultFunction = const char* (*)(int32_t index);
DesignFaultFunction OptionalDesignFault();
