// Every distinct pin of two netlists (a reference and a pin) gets a small
// number, the same in both: comparing the nets then works on arrays indexed
// by these numbers, and a pin's texts are looked up once, here, instead of
// at every question about it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "run/memory/large_pages.h"
#include "compare/netlist.h"

namespace compare {

struct PinNumbers {
    size_t count = 0;              // the numbers run from 0 to count - 1
    LargeVector<uint32_t> before;  // the number of each pin of Netlist::pins of the old netlist
    LargeVector<uint32_t> after;   // and of the new one
};

PinNumbers NumberPins(const Netlist& before, const Netlist& after);

}  // namespace compare
