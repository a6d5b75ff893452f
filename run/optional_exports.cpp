#include "run/optional_exports.h"

// Declared weak: a library without it leaves the address null.
extern "C" const char* DesignFault(int32_t index) __attribute__((weak));

DesignFaultFunction OptionalDesignFault() { return DesignFault; }
