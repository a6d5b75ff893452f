/*
 * Defines the global nCurrentNetIndex, which starts at zero.
 */
#include "run/netlist_output.h"

int32_t nCurrentNetIndex = 0;
