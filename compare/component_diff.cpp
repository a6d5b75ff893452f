#include "compare/component_diff.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <span>

#include "run/hash_table.h"
#include "run/large_pages.h"

namespace compare {
namespace {

constexpr uint32_t kNone = UINT32_MAX;
constexpr size_t kAhead = 8;  // how many searches ahead the memory a search reads is asked for

// The texts that stand for a component: its reference, or its key.
struct ReferenceOf {
    std::string_view operator()(uint32_t i) const { return netlist->view(netlist->components[i].reference); }
    const Netlist* netlist;
};
struct KeyOf {
    std::string_view operator()(uint32_t i) const { return (*keys)[i]; }
    const LargeVector<std::string_view>* keys;
};

// One netlist's components by their keys: the reference, numbered from its
// second occurrence on ("R1 (#2)"), so that components sharing a reference
// are compared in file order; and the block each stands in (the first,
// should its reference stand in several).
struct Components {
    explicit Components(const Netlist& n)
        : netlist(n), keys(n.components.size()), blocks(n.components.size(), kNone),
          firstOf(ReferenceOf{&n}, n.components.size()), numberedOf(KeyOf{&keys}) {
        LargeVector<uint32_t> more(n.components.size(), 0);  // by first component: how many more so far
        LargeVector<uint32_t> leader(n.components.size());  // by component: the first of its reference
        for (uint32_t i = 0; i < n.components.size(); ++i) {
            const std::string_view reference = n.view(n.components[i].reference);
            const uint32_t first = firstOf.FindOrAdd(reference, i);
            leader[i] = first;
            if (first == i) {
                keys[i] = reference;
            } else {
                numbered.push_back(std::string(reference) + " (#" + std::to_string(++more[first] + 1) + ")");
                keys[i] = numbered.back();
                numberedOf.FindOrAdd(keys[i], i);
            }
        }
        for (uint32_t b = 0; b < n.blocks.size(); ++b) {
            for (const std::string_view reference : n.blocks[b].references) {
                const uint32_t k = firstOf.Find(reference);
                if (k != kNone && blocks[k] == kNone) blocks[k] = b;
            }
        }
        for (uint32_t i = 0; i < n.components.size(); ++i) blocks[i] = blocks[leader[i]];
    }

    // The first component whose key is `key`, or kNone: the first of its
    // reference, whose key is the reference, or a numbered one ("R1 (#2)"),
    // whichever comes first should a reference read like a numbered key.
    uint32_t Find(std::string_view key) const {
        const uint32_t first = firstOf.Find(key);
        return numbered.empty() ? first : std::min(first, numberedOf.Find(key));
    }
    std::string_view BlockOf(uint32_t i) const { return blocks[i] == kNone ? std::string_view() : netlist.blocks[blocks[i]].name; }

    const Netlist& netlist;
    LargeVector<std::string_view> keys;
    LargeVector<uint32_t> blocks;  // by component: its block's place in netlist.blocks, or kNone
    std::deque<std::string> numbered;  // the texts of the numbered keys
    PlacesByText<ReferenceOf, LargePageAllocator<uint32_t>> firstOf;  // the first component of each reference
    PlacesByText<KeyOf> numberedOf;  // the numbered keys' components
};

std::string Describe(const Netlist& n, const Component& c) {
    std::string s;
    if (c.hasArticle) s += "art='" + std::string(n.view(c.article)) + "',";
    return s + "dev='" + std::string(n.view(c.device)) + "',typ='" + std::string(n.view(c.type)) + "'";
}

std::optional<std::string> Optional(bool present, std::string_view text) {
    return present ? std::optional<std::string>(std::string(text)) : std::nullopt;
}

void CompareAttributes(const Netlist& na, std::span<const Item> a, const Netlist& nb, std::span<const Item> b,
                       std::string_view subject, std::vector<FieldChange>& changes) {
    const auto same = [&](const Item& x, const Item& y) {
        return na.view(x.key) == nb.view(y.key) && na.view(x.value) == nb.view(y.value);
    };
    if (std::equal(a.begin(), a.end(), b.begin(), b.end(), same)) return;
    // By key; the keyless mirror item is called "mirror".
    auto named = [](const Netlist& n, const Item& item) {
        return item.key.empty() ? std::string_view("mirror") : n.view(item.key);
    };
    for (const Item& item : a) {
        auto it = std::find_if(b.begin(), b.end(), [&](const Item& o) { return named(nb, o) == named(na, item); });
        if (it == b.end()) {
            changes.push_back({std::string(subject), std::string(named(na, item)), std::string(na.view(item.value)),
                               std::nullopt});
        } else if (nb.view(it->value) != na.view(item.value)) {
            changes.push_back({std::string(subject), std::string(named(na, item)), std::string(na.view(item.value)),
                               std::string(nb.view(it->value))});
        }
    }
    for (const Item& item : b) {
        auto it = std::find_if(a.begin(), a.end(), [&](const Item& o) { return named(na, o) == named(nb, item); });
        if (it == a.end()) {
            changes.push_back({std::string(subject), std::string(named(nb, item)), std::nullopt,
                               std::string(nb.view(item.value))});
        }
    }
}

}  // namespace

void CompareComponents(const Netlist& na, const Netlist& nb, NetlistDifference& d) {
    const Components a(na);
    const Components b(nb);
    LargeVector<bool> seenA(na.components.size(), false);
    std::vector<FieldChange>& changes = d.componentsChanged;
    for (uint32_t j = 0; j < nb.components.size(); ++j) {
        if (j + kAhead < nb.components.size()) a.firstOf.Prefetch(b.keys[j + kAhead]);
        const Component& cb = nb.components[j];
        const std::string_view key = b.keys[j];
        const uint32_t i = a.Find(key);
        if (i == kNone) {
            d.componentsAdded.push_back({std::string(key), {Describe(nb, cb)}});
            continue;
        }
        seenA[i] = true;
        const Component& ca = na.components[i];
        const auto [articleA, articleB] = std::pair(na.view(ca.article), nb.view(cb.article));
        if (ca.hasArticle != cb.hasArticle || articleA != articleB) {
            changes.push_back({std::string(key), "art", Optional(ca.hasArticle, articleA), Optional(cb.hasArticle, articleB)});
        }
        if (const auto [x, y] = std::pair(na.view(ca.device), nb.view(cb.device)); x != y) {
            changes.push_back({std::string(key), "dev", std::string(x), std::string(y)});
        }
        if (const auto [x, y] = std::pair(na.view(ca.type), nb.view(cb.type)); x != y) {
            changes.push_back({std::string(key), "typ", std::string(x), std::string(y)});
        }
        CompareAttributes(na, na.AttributesOf(ca), nb, nb.AttributesOf(cb), key, changes);
        const std::string_view inA = a.BlockOf(i);
        const std::string_view inB = b.BlockOf(j);
        if (inA != inB) {
            changes.push_back({std::string(key), "block", Optional(!inA.empty(), inA), Optional(!inB.empty(), inB)});
        }
    }
    for (uint32_t i = 0; i < na.components.size(); ++i) {
        if (!seenA[i]) d.componentsRemoved.push_back({std::string(a.keys[i]), {Describe(na, na.components[i])}});
    }
}

}  // namespace compare
