/*
 * Defines the shared index of the net being written, which GenerateNetlist sets before each net's
 * writers run.
 */
#include "run/formatter/netlist_output.h"

int32_t nCurrentNetIndex = 0;
