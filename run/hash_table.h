// The program's one hash table, and its one hashing of texts: the flat
// tables of Abseil (one array of slots and a byte of control bits for each,
// searched a group of 16 at a time), which every folder uses for a set or a
// map found by a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

// The hash of a text, the same wherever a text is hashed.
inline size_t HashOfText(std::string_view text) { return absl::Hash<std::string_view>{}(text); }

// A set of places (0, 1, 2, ... in an array of the caller's) found by the
// texts they stand for. It keeps no text of its own: `textOf(place)` gives
// a place's text each time it is needed, so the caller's texts may move
// while the set holds their places (as the design's do while it grows).
template <typename TextOf>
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

    absl::flat_hash_set<uint32_t, Hash, Equal> set_;
};
