// The program's one hash table, and its one hashing of texts: the flat
// tables of Abseil (one array of slots and a byte of control bits for each,
// searched a group of 16 at a time), which every folder uses for a set or a
// map found by a key. (diff's pin numbering keeps a table of its own, for
// the reason docs/performance.md gives.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

// The hash of a text, the same wherever a text is hashed: FNV-1a over its
// bytes, a multiply a byte (the texts hashed are references, names and
// pins, mostly a few bytes long, where it beats the standard library's
// hash, which Abseil's own uses here), then its bits spread by the
// splitmix64 finalizer, since a table takes some bits from the top of the
// hash and some from the bottom.
inline uint64_t HashOfText(std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    return h ^ (h >> 31);
}

// The tables' hash of texts.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return HashOfText(text); }
};

// A set or map of texts (views: the caller keeps the bytes).
using TextSet = absl::flat_hash_set<std::string_view, TextHash>;
template <typename Value>
using TextMap = absl::flat_hash_map<std::string_view, Value, TextHash>;

// A set of places (0, 1, 2, ... in an array of the caller's) found by the
// texts they stand for. It keeps no text of its own: `textOf(place)` gives
// a place's text each time it is needed, so the caller's texts may move
// while the set holds their places (as the design's do while it grows). A
// place is 4 bytes of the table; a large table takes `Allocator`
// (LargePageAllocator of run/memory/large_pages.h) to sit on 2 MB pages.
template <typename TextOf, typename Allocator = std::allocator<uint32_t>>
class PlacesByText {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    explicit PlacesByText(TextOf textOf, size_t expected = 0)
        : set_(expected, Hash{textOf}, Equal{textOf}) {}

    // The place that stands for `text`, or kNone.
    uint32_t Find(std::string_view text) const {
        const auto found = set_.find(text);
        return found == set_.end() ? kNone : *found;
    }

    // The place that stands for `text`; `place` when none did, which then
    // does (its text need not be in the caller's array yet).
    uint32_t FindOrAdd(std::string_view text, uint32_t place) {
        return *set_.lazy_emplace(text, [place](const auto& make) { make(place); });
    }

    // Asks for the memory a search for `text` reads first, ahead of it.
    void Prefetch(std::string_view text) const { set_.prefetch(text); }
    void Clear() { set_.clear(); }
    void Reserve(size_t count) { set_.reserve(count); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return HashOfText(text); }
        size_t operator()(uint32_t place) const { return HashOfText(textOf(place)); }
        TextOf textOf;
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(uint32_t a, uint32_t b) const { return a == b || textOf(a) == textOf(b); }
        bool operator()(uint32_t place, std::string_view text) const { return textOf(place) == text; }
        bool operator()(std::string_view text, uint32_t place) const { return textOf(place) == text; }
        TextOf textOf;
    };

    absl::flat_hash_set<uint32_t, Hash, Equal, Allocator> set_;
};
