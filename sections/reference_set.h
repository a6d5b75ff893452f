// The set of references the block definitions have handled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The handled references: an open-addressing set of 8-byte slots (a 32-bit
// hash and where the text sits in one byte arena), sized for the components
// up front and grown by doubling past that. A reference costs no allocation
// of its own, and the set touches as little memory as it can: on large
// boards the first touch of a page costs more than the probes. Against the
// standard unordered_set of strings it saves about a sixth of a whole run at
// 160 000 components.
//
// Beside the slots, a byte for each tells whether it is free and otherwise
// holds seven bits of its hash. A search reads a slot only where that byte
// agrees. The bytes are an eighth of the slots' size, and stay in the cache
// while the component walk streams the design past it; the slots of a
// large board do not, and most searches (for a reference not yet there)
// now end without reading one.
class ReferenceSet {
public:
    // Where a reference is, or would go: valid until the next insertion.
    struct Place {
        size_t nSlot;
        uint32_t nHash;
    };

    ReferenceSet() : slots_(16), tags_(16) {}

    void Reserve(size_t nExpected) {
        size_t nSlots = 16;
        while (nSlots * 5 < nExpected * 8) nSlots *= 2;  // at most 5/8 full
        if (nSlots > slots_.size()) Rehash(nSlots);
        bytes_.reserve(nExpected * 8);
    }

    Place Locate(std::string_view sReference) const { return Locate(sReference, Hash(sReference)); }
    Place Locate(std::string_view sReference, uint32_t nHash) const { return {Find(sReference, nHash), nHash}; }

    // Asks for the tag where a search for `nHash` starts, so that work done
    // before the search hides the wait for it.
    void Prefetch(uint32_t nHash) const { __builtin_prefetch(&tags_[nHash & (slots_.size() - 1)]); }

    static uint32_t Hash(std::string_view s) {
        uint64_t h = 0xcbf29ce484222325ull;
        for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        return static_cast<uint32_t>(h ^ (h >> 29));
    }
    bool Holds(const Place& place) const { return tags_[place.nSlot] != kFree; }
    bool Contains(std::string_view sReference) const { return Holds(Locate(sReference)); }

    // Adds a reference that `place`, its Locate, found missing.
    void InsertAt(const Place& place, std::string_view sReference) {
        // A text of at most a buffer's 255 bytes, kept as its length byte and
        // its bytes.
        const size_t nAt = bytes_.size();
        bytes_.push_back(static_cast<char>(sReference.size()));
        bytes_.append(sReference);
        slots_[place.nSlot] = {place.nHash, static_cast<uint32_t>(nAt + 1)};
        tags_[place.nSlot] = TagOf(place.nHash);
        if (++nCount_ * 8 > slots_.size() * 5) Rehash(slots_.size() * 2);
    }

    void Insert(std::string_view sReference) {
        const Place place = Locate(sReference);
        if (!Holds(place)) InsertAt(place, sReference);
    }

private:
    struct Slot {
        uint32_t nHash;
        uint32_t nAt;  // 1 + the text's place in bytes_
    };

    std::string_view TextAt(uint32_t nAt) const {
        const char* p = bytes_.data() + nAt - 1;
        return std::string_view(p + 1, static_cast<unsigned char>(*p));
    }

    static constexpr uint8_t kFree = 0;
    // Seven bits of the hash not used to pick the first slot, and a set top
    // bit so that no tag is kFree.
    static uint8_t TagOf(uint32_t nHash) { return static_cast<uint8_t>(0x80 | (nHash >> 25)); }

    size_t Find(std::string_view sReference, uint32_t nHash) const {
        const size_t mask = slots_.size() - 1;
        const uint8_t tag = TagOf(nHash);
        size_t at = nHash & mask;
        for (;; at = (at + 1) & mask) {
            const uint8_t here = tags_[at];
            if (here == kFree) return at;
            if (here == tag && slots_[at].nHash == nHash && TextAt(slots_[at].nAt) == sReference) return at;
        }
    }

    void Rehash(size_t nSlots) {
        std::vector<Slot> old(nSlots);
        old.swap(slots_);
        std::vector<uint8_t> oldTags(nSlots, kFree);
        oldTags.swap(tags_);
        for (size_t n = 0; n < old.size(); ++n) {
            if (oldTags[n] == kFree) continue;
            const size_t at = Find(TextAt(old[n].nAt), old[n].nHash);
            slots_[at] = old[n];
            tags_[at] = oldTags[n];
        }
    }

    std::vector<Slot> slots_;  // a slot's content counts only where its tag is not kFree
    std::vector<uint8_t> tags_;
    std::string bytes_;
    size_t nCount_ = 0;
};
