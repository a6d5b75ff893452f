// The numbers come from one flat table of pins probed in order, filled with
// the old netlist's pins and then the new one's: a pin seen before keeps its
// number, a new one takes the next.
//
// The program's hash table (run/hash_table.h) stands everywhere else; this
// one stays because it asks for the slot, the pin in it and that pin's
// texts in turn a few pins ahead, which the library's table cannot: with
// Abseil's flat map here a whole diff at 160 000 components took 1.20 times
// the CPU time (docs/performance.md). Its hash is the program's one hashing
// of texts.
#include "compare/pin_numbers.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "run/hash_table.h"
#include "run/large_pages.h"

namespace compare {
namespace {

// A pin's texts, in the netlist that holds it.
struct PinTexts {
    std::string_view reference;
    std::string_view pin;
    bool operator==(const PinTexts&) const = default;
};

// A pin's hash, of its texts.
uint64_t HashOf(const PinTexts& p) { return HashOfText(p.reference) ^ (HashOfText(p.pin) * 0x9e3779b97f4a7c15ull); }

// The slots (a power of two) of a table probed in order for `records`, at
// most three quarters full.
size_t TableCapacity(size_t records) {
    size_t capacity = 16;
    while (capacity * 3 < records * 4) capacity *= 2;
    return capacity;
}

class PinTable {
public:
    // Room for `pins` distinct pins of the two netlists; it grows should
    // more come.
    PinTable(size_t pins, const Netlist& before, const Netlist& after) : before_(before), after_(after) {
        Rehash(TableCapacity(pins));
    }

    // The texts of a pin of either netlist.
    PinTexts TextsOf(const Pin& p) const {
        const Netlist& n = &p >= before_.pins.data() && &p < before_.pins.data() + before_.pins.size() ? before_ : after_;
        return {n.view(p.reference), n.view(p.pin)};
    }

    // The number of `pin`, of texts `texts` and hash `hash`, given now if
    // it had none.
    uint32_t NumberOf(const Pin& pin, const PinTexts& texts, uint64_t hash) {
        const auto check = static_cast<uint32_t>(hash >> 32);
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            Slot& s = slots_[at];
            if (s.pin == nullptr) {
                if (count_ == limit_) {
                    Rehash(slots_.size() * 2);
                    return NumberOf(pin, texts, hash);
                }
                s = {check, count_, &pin};
                return count_++;
            }
            if (s.check == check && TextsOf(*s.pin) == texts) return s.number;
        }
    }
    // Asks for the memory a search for `hash` will read first: its slot,
    // and (once the slot is at hand) the pin in it and that pin's texts.
    void PrefetchSlot(uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
    void PrefetchPin(uint64_t hash) const {
        const Slot& s = slots_[hash & mask_];
        if (s.pin != nullptr) __builtin_prefetch(s.pin);
    }
    void PrefetchText(uint64_t hash) const {
        const Slot& s = slots_[hash & mask_];
        if (s.pin != nullptr) __builtin_prefetch(TextsOf(*s.pin).reference.data());
    }
    uint32_t Count() const { return count_; }

private:
    struct Slot {  // 16 bytes
        uint32_t check = 0;  // the hash's high half; its low bits chose the slot
        uint32_t number = 0;
        const Pin* pin = nullptr;  // the first pin that took the number; none: a free slot
    };
    // Makes it `capacity` slots (a power of two), the pins held moved over.
    void Rehash(size_t capacity) {
        LargeVector<Slot> old(capacity);
        old.swap(slots_);
        mask_ = capacity - 1;
        limit_ = capacity / 4 * 3;
        for (const Slot& s : old) {
            if (s.pin == nullptr) continue;
            size_t at = HashOf(TextsOf(*s.pin)) & mask_;
            while (slots_[at].pin != nullptr) at = (at + 1) & mask_;
            slots_[at] = s;
        }
    }

    const Netlist& before_;
    const Netlist& after_;
    LargeVector<Slot> slots_;
    size_t mask_ = 0;
    size_t limit_ = 0;  // the pins it may hold before it grows
    uint32_t count_ = 0;
};

// Numbers one netlist's pins. The table is far larger than the caches: each
// search's slot, the pin in it and its text are asked for a few pins ahead.
void NumberAll(PinTable& table, const Netlist& netlist, LargeVector<uint32_t>& numbers) {
    constexpr size_t kAhead = 16;  // a power of two
    const LargeVector<Pin>& pins = netlist.pins;
    const auto textsOf = [&](size_t k) { return PinTexts{netlist.view(pins[k].reference), netlist.view(pins[k].pin)}; };
    uint64_t hashes[kAhead];
    const size_t n = pins.size();
    for (size_t k = 0; k < std::min(n, kAhead); ++k) hashes[k] = HashOf(textsOf(k));
    numbers.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const uint64_t hash = hashes[k % kAhead];
        if (k + kAhead / 4 < n) table.PrefetchText(hashes[(k + kAhead / 4) % kAhead]);
        if (k + kAhead / 2 < n) table.PrefetchPin(hashes[(k + kAhead / 2) % kAhead]);
        if (k + kAhead < n) {
            hashes[k % kAhead] = HashOf(textsOf(k + kAhead));
            table.PrefetchSlot(hashes[k % kAhead]);
        }
        numbers[k] = table.NumberOf(pins[k], textsOf(k), hash);
    }
}

}  // namespace

PinNumbers NumberPins(const Netlist& before, const Netlist& after) {
    // Sized for the larger netlist: two versions of one board share most
    // of their pins.
    PinTable table(std::max(before.pins.size(), after.pins.size()), before, after);
    PinNumbers numbers;
    NumberAll(table, before, numbers.before);
    NumberAll(table, after, numbers.after);
    numbers.count = table.Count();
    return numbers;
}

}  // namespace compare
