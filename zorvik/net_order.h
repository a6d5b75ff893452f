// The order of nets by name that people reading a netlist expect.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "design.h"

namespace zorvik {

// Natural order: where both names go on with a digit, the two whole runs of
// ASCII digits are compared by value, equal values by length (shorter first);
// elsewhere bytes are compared as unsigned numbers; a name that ends first
// comes first.
bool NaturalLess(std::string_view a, std::string_view b);

// A text whose byte order is the natural order of `name`: bytes stay as they
// are, and each digit run becomes its length class, its digits without
// leading zeros and the count of those zeros, so that plain comparison of two
// keys agrees with NaturalLess of the names.
std::string NaturalKey(std::string_view name);

// Net indices in natural order of their names; equal names keep file order.
std::vector<uint32_t> SortedNetOrder(const Design& design);

}  // namespace zorvik
