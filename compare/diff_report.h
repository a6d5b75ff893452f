// The difference between two netlists written for a person (grouped lines,
// sorted, so that two reports diff well themselves) or for a script (one
// JSON object with fixed keys).
#pragma once

#include <iosfwd>
#include <string>

#include "compare/netlist_diff.h"

namespace compare {

void WriteTextReport(const NetlistDifference& d, std::ostream& out);
void WriteJsonReport(const NetlistDifference& d, const std::string& before, const std::string& after, std::ostream& out);

}  // namespace compare
