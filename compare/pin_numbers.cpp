// The numbers come from one flat table of pins probed in order, filled with
// the old netlist's pins and then the new one's: a pin seen before keeps its
// number, a new one takes the next.
//
// The program's hash table (run/memory/hash_table.h) stands everywhere else; this
// one stays because it asks for the slot, the pin in it and that pin's
// texts in turn a few pins ahead, which the library's table cannot: with
// Abseil's flat map here a whole diff at 160 000 components took 1.20 times
// the CPU time (docs/performance.md). Its hash is the program's one hashing
// of texts.
#include "compare/pin_numbers.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "run/memory/hash_table.h"
#include "run/memory/large_pages.h"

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
        // Room for every pin of both, never copied: what is not used is
        // never touched.
        first_.reserve(before.pins.size() + after.pins.size());
        Rehash(TableCapacity(pins));
    }

    // The texts of pin `index` of the two netlists' pins, the old one's first.
    PinTexts TextsOf(uint32_t index) const {
        const size_t inBefore = before_.pins.size();
        const Netlist& n = index < inBefore ? before_ : after_;
        const Pin& p = n.pins[index < inBefore ? index : index - inBefore];
        return {n.view(p.reference()), n.view(p.pin())};
    }

    // The number of pin `index`, of texts `texts` and hash `hash`, given now
    // if it had none.
    uint32_t NumberOf(uint32_t index, const PinTexts& texts, uint64_t hash) {
        const auto check = static_cast<uint32_t>(hash >> 32);
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            Slot& s = slots_[at];
            if (s.number == kFree) {
                if (first_.size() == limit_) {
                    Rehash(slots_.size() * 2);
                    return NumberOf(index, texts, hash);
                }
                const auto number = static_cast<uint32_t>(first_.size());
                s = {check, number};
                first_.push_back(index);
                return number;
            }
            if (s.check == check && TextsOf(first_[s.number]) == texts) return s.number;
        }
    }
    // Asks for the memory a search for `hash` will read first, in turn: its
    // slot, the first pin of the number in it, that pin and its texts.
    void PrefetchSlot(uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
    void PrefetchFirst(uint64_t hash) const {
        const Slot& s = slots_[hash & mask_];
        if (s.number != kFree) __builtin_prefetch(&first_[s.number]);
    }
    void PrefetchPin(uint64_t hash) const {
        const Slot& s = slots_[hash & mask_];
        if (s.number != kFree) __builtin_prefetch(PinAt(first_[s.number]));
    }
    void PrefetchText(uint64_t hash) const {
        const Slot& s = slots_[hash & mask_];
        if (s.number != kFree) __builtin_prefetch(TextsOf(first_[s.number]).reference.data());
    }
    uint32_t Count() const { return static_cast<uint32_t>(first_.size()); }

private:
    static constexpr uint32_t kFree = UINT32_MAX;
    struct Slot {  // 8 bytes
        uint32_t check = 0;       // the hash's high half; its low bits chose the slot
        uint32_t number = kFree;  // kFree: a free slot
    };
    const Pin* PinAt(uint32_t index) const {
        const size_t inBefore = before_.pins.size();
        return index < inBefore ? &before_.pins[index] : &after_.pins[index - inBefore];
    }
    // Makes it `capacity` slots (a power of two), the numbers held moved over.
    void Rehash(size_t capacity) {
        LargeVector<Slot> old(capacity);
        old.swap(slots_);
        mask_ = capacity - 1;
        limit_ = capacity / 4 * 3;
        for (const Slot& s : old) {
            if (s.number == kFree) continue;
            size_t at = HashOf(TextsOf(first_[s.number])) & mask_;
            while (slots_[at].number != kFree) at = (at + 1) & mask_;
            slots_[at] = s;
        }
    }

    const Netlist& before_;
    const Netlist& after_;
    LargeVector<Slot> slots_;
    LargeVector<uint32_t> first_;  // by number: the first pin that took it, of the two netlists' pins
    size_t mask_ = 0;
    size_t limit_ = 0;  // the numbers it may hold before it grows
};

// Numbers one netlist's pins, whose first is pin `base` of the two
// netlists'. The table is far larger than the caches: what each search
// reads is asked for a few pins ahead.
void NumberAll(PinTable& table, const Netlist& netlist, uint32_t base, LargeVector<uint32_t>& numbers) {
    constexpr size_t kAhead = 16;  // a power of two
    const LargeVector<Pin>& pins = netlist.pins;
    const auto textsOf = [&](size_t k) { return PinTexts{netlist.view(pins[k].reference()), netlist.view(pins[k].pin())}; };
    uint64_t hashes[kAhead];
    const size_t n = pins.size();
    for (size_t k = 0; k < std::min(n, kAhead); ++k) hashes[k] = HashOf(textsOf(k));
    numbers.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const uint64_t hash = hashes[k % kAhead];
        if (k + kAhead / 4 < n) table.PrefetchText(hashes[(k + kAhead / 4) % kAhead]);
        if (k + kAhead / 2 < n) table.PrefetchPin(hashes[(k + kAhead / 2) % kAhead]);
        if (k + kAhead * 3 / 4 < n) table.PrefetchFirst(hashes[(k + kAhead * 3 / 4) % kAhead]);
        if (k + kAhead < n) {
            hashes[k % kAhead] = HashOf(textsOf(k + kAhead));
            table.PrefetchSlot(hashes[k % kAhead]);
        }
        numbers[k] = table.NumberOf(base + static_cast<uint32_t>(k), textsOf(k), hash);
    }
}

}  // namespace

PinNumbers NumberPins(const Netlist& before, const Netlist& after) {
    // Sized for the larger netlist: two versions of one board share most
    // of their pins.
    PinTable table(std::max(before.pins.size(), after.pins.size()), before, after);
    PinNumbers numbers;
    NumberAll(table, before, 0, numbers.before);
    NumberAll(table, after, static_cast<uint32_t>(before.pins.size()), numbers.after);
    numbers.count = table.Count();
    return numbers;
}

}  // namespace compare
