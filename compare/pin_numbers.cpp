// The numbers come from one hash table of pins, filled with the old
// netlist's pins and then the new one's: a pin seen before keeps its number,
// a new one takes the next.
#include "compare/pin_numbers.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "run/hash_table.h"

namespace compare {
namespace {

// A pin by its texts: a reference and a pin, which point into the netlists.
using PinKey = std::pair<std::string_view, std::string_view>;
using PinTable = absl::flat_hash_map<PinKey, uint32_t>;

// Numbers one netlist's pins. The table is far larger than the caches: the
// memory each search reads first is asked for a few pins ahead.
void NumberAll(PinTable& table, const LargeVector<Pin>& pins, LargeVector<uint32_t>& numbers) {
    constexpr size_t kAhead = 8;
    const size_t n = pins.size();
    numbers.resize(n);
    for (size_t k = 0; k < n; ++k) {
        if (k + kAhead < n) table.prefetch(PinKey(pins[k + kAhead].reference, pins[k + kAhead].pin));
        const auto next = static_cast<uint32_t>(table.size());
        numbers[k] = table.try_emplace(PinKey(pins[k].reference, pins[k].pin), next).first->second;
    }
}

}  // namespace

PinNumbers NumberPins(const Netlist& before, const Netlist& after) {
    // Sized for the larger netlist: two versions of one board share most
    // of their pins.
    PinTable table;
    table.reserve(std::max(before.pins.size(), after.pins.size()));
    PinNumbers numbers;
    NumberAll(table, before.pins, numbers.before);
    NumberAll(table, after.pins, numbers.after);
    numbers.count = table.size();
    return numbers;
}

}  // namespace compare
