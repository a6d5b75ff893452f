// The components of two netlists compared, by their references: added,
// removed, and what changed in those on both sides.
#pragma once

#include "compare/netlist.h"
#include "compare/netlist_diff.h"

namespace compare {

// Fills the components part of `d`, not yet sorted.
void CompareComponents(const Netlist& before, const Netlist& after, NetlistDifference& d);

}  // namespace compare
