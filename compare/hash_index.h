// Records found again by the 64-bit hashes of their keys, in one flat array
// probed in order: a large netlist looks up hundreds of thousands of
// references and nets, and a slot costs one cache line where a node-based
// map costs several, and an allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "run/large_pages.h"

namespace compare {

inline uint64_t Mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

inline uint64_t HashText(std::string_view text) { return Mix(std::hash<std::string_view>{}(text)); }

// The slots (a power of two) of a table probed in order for `records`, at
// most three quarters full.
inline size_t TableCapacity(size_t records) {
    size_t capacity = 16;
    while (capacity * 3 < records * 4) capacity *= 2;
    return capacity;
}

// The positions of records (0, 1, 2, ... in some array of the caller's) by
// the hashes of their keys. It holds no keys: a search offers the positions
// added under the hash asked for, in the order they were added (and, rarely,
// one whose hash only looks the same), and the caller compares the keys.
// Sized once for all the records it will hold.
class HashIndex {
public:
    static constexpr uint32_t kNotFound = UINT32_MAX;

    explicit HashIndex(size_t records) {
        const size_t capacity = TableCapacity(records);
        slots_.resize(capacity);
        mask_ = capacity - 1;
    }

    void Add(uint64_t hash, uint32_t position) {
        size_t at = hash & mask_;
        while (slots_[at].position != kNotFound) at = (at + 1) & mask_;
        slots_[at] = {Check(hash), position};
    }

    // Calls visit(position) for each position added under `hash`, in the
    // order added, until it returns true; returns that position, or
    // kNotFound.
    template <typename Visit>
    uint32_t Find(uint64_t hash, Visit visit) const {
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& s = slots_[at];
            if (s.position == kNotFound) return kNotFound;
            if (s.check == Check(hash) && visit(s.position)) return s.position;
        }
    }

    // Asks for the slot a search for `hash` starts at, ahead of the search:
    // a large index is far larger than the caches.
    void Prefetch(uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

private:
    struct Slot {
        uint32_t check = 0;  // the hash's high half; its low bits chose the slot
        uint32_t position = kNotFound;
    };
    static uint32_t Check(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

    LargeVector<Slot> slots_;
    size_t mask_ = 0;
};

}  // namespace compare
