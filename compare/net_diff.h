// The nets of two netlists compared: matched by their pins as well as their
// names, so that renumbered unnamed nets, renames, splits and merges read as
// what they are.
#pragma once

#include "compare/netlist.h"
#include "compare/netlist_diff.h"

namespace compare {

// Fills the nets, pins and options parts of `d`, not yet sorted.
void CompareNets(const Netlist& before, const Netlist& after, NetlistDifference& d);

}  // namespace compare
