#include "compare/component_diff.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "run/memory/hash_table.h"
#include "run/memory/large_pages.h"

namespace compare {
namespace {

constexpr uint32_t kNone = UINT32_MAX;
constexpr size_t kAhead = 8;  // how many searches ahead the memory a search reads is asked for

// The text that stands for a component: its reference.
struct ReferenceOf {
    std::string_view operator()(uint32_t i) const { return netlist->view(netlist->components[i].reference()); }
    const Netlist* netlist;
};

// One netlist's components by their reference and its occurrence: the
// first component of a reference is its occurrence 1, the next 2, and so
// on, so that components sharing a reference are compared in file order
// (the report names the second "R1 (#2)"; a component whose reference
// reads so is still another one). And the block each stands in (the
// first, should its reference stand in several).
struct Components {
    explicit Components(const Netlist& n)
        : netlist(n), blocks(n.components.size(), kNone), occurrence(n.components.size(), 1),
          firstOf(ReferenceOf{&n}, n.components.size()) {
        LargeVector<uint32_t> more(n.components.size(), 0);  // by first component: how many more so far
        LargeVector<uint32_t> leader(n.components.size());  // by component: the first of its reference
        for (uint32_t i = 0; i < n.components.size(); ++i) {
            const uint32_t first = firstOf.FindOrAdd(ReferenceOf{&n}(i), i);
            leader[i] = first;
            if (first != i) {
                occurrence[i] = ++more[first] + 1;
                later.emplace(LaterKey(first, occurrence[i]), i);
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

    // The component of reference `reference` and occurrence `nth`, or kNone.
    uint32_t Find(std::string_view reference, uint32_t nth) const {
        const uint32_t first = firstOf.Find(reference);
        if (first == kNone || nth <= 1) return first;
        const auto found = later.find(LaterKey(first, nth));
        return found == later.end() ? kNone : found->second;
    }
    static uint64_t LaterKey(uint32_t first, uint32_t nth) { return (uint64_t{first} << 32) | nth; }

    const Netlist& netlist;
    LargeVector<uint32_t> blocks;      // by component: its block's place in netlist.blocks, or kNone
    LargeVector<uint32_t> occurrence;  // by component: 1 for the first of its reference, 2 for the next, ...
    PlacesByText<ReferenceOf, LargePageAllocator<uint32_t>> firstOf;  // the first component of each reference
    absl::flat_hash_map<uint64_t, uint32_t> later;  // (first of the reference, occurrence from 2 on) -> component
};

std::optional<std::string> Optional(bool present, std::string_view text) {
    return present ? std::optional<std::string>(std::string(text)) : std::nullopt;
}

// The changed attributes, their subject left for the caller.
void CompareAttributes(const Netlist& na, std::span<const Item> a, const Netlist& nb, std::span<const Item> b,
                       std::vector<FieldChange>& changes) {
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
            changes.push_back({{}, std::string(named(na, item)), std::string(na.view(item.value)),
                               std::nullopt});
        } else if (nb.view(it->value) != na.view(item.value)) {
            changes.push_back({{}, std::string(named(na, item)), std::string(na.view(item.value)),
                               std::string(nb.view(it->value))});
        }
    }
    for (const Item& item : b) {
        auto it = std::find_if(a.begin(), a.end(), [&](const Item& o) { return named(na, o) == named(nb, item); });
        if (it == a.end()) {
            changes.push_back({{}, std::string(named(nb, item)), std::nullopt,
                               std::string(nb.view(item.value))});
        }
    }
}

std::string_view BlockName(const Netlist& n, uint32_t block) {
    return block == kNoBlock ? std::string_view() : n.blocks[block].name;
}

}  // namespace

std::string ComponentKey(const Netlist& netlist, const ComponentEntry& entry) {
    const std::string reference(netlist.view(netlist.components[entry.component].reference()));
    return entry.occurrence <= 1 ? reference : reference + " (#" + std::to_string(entry.occurrence) + ")";
}

std::vector<FieldChange> ComponentChanges(const NetlistDifference& d, const ComponentPair& pair) {
    const Netlist& na = *d.before;
    const Netlist& nb = *d.after;
    const Component& ca = na.components[pair.before];
    const Component& cb = nb.components[pair.after];
    std::vector<FieldChange> changes;
    const auto [articleA, articleB] = std::pair(na.view(ca.article()), nb.view(cb.article()));
    if (ca.hasArticle != cb.hasArticle || articleA != articleB) {
        changes.push_back({{}, "art", Optional(ca.hasArticle, articleA), Optional(cb.hasArticle, articleB)});
    }
    if (const auto [x, y] = std::pair(na.view(ca.device()), nb.view(cb.device())); x != y) {
        changes.push_back({{}, "dev", std::string(x), std::string(y)});
    }
    if (const auto [x, y] = std::pair(na.view(ca.type()), nb.view(cb.type())); x != y) {
        changes.push_back({{}, "typ", std::string(x), std::string(y)});
    }
    CompareAttributes(na, na.AttributesOf(ca), nb, nb.AttributesOf(cb), changes);
    const std::string_view inA = BlockName(na, pair.blockBefore);
    const std::string_view inB = BlockName(nb, pair.blockAfter);
    if (inA != inB) changes.push_back({{}, "block", Optional(!inA.empty(), inA), Optional(!inB.empty(), inB)});
    // The key is made only for a component that changed: most did not.
    if (!changes.empty()) {
        const std::string key = ComponentKey(nb, {pair.after, pair.occurrence});
        for (FieldChange& c : changes) c.subject = key;
    }
    return changes;
}

void CompareComponents(const Netlist& na, const Netlist& nb, NetlistDifference& d) {
    const Components a(na);
    const Components b(nb);
    LargeVector<bool> seenA(na.components.size(), false);
    const ReferenceOf referenceOfB{&nb};
    for (uint32_t j = 0; j < nb.components.size(); ++j) {
        if (j + kAhead < nb.components.size()) a.firstOf.Prefetch(referenceOfB(j + static_cast<uint32_t>(kAhead)));
        const uint32_t i = a.Find(referenceOfB(j), b.occurrence[j]);
        if (i == kNone) {
            d.componentsAdded.push_back({j, b.occurrence[j]});
            continue;
        }
        seenA[i] = true;
        const ComponentPair pair{i, j, b.occurrence[j], a.blocks[i], b.blocks[j]};
        if (const size_t changes = ComponentChanges(d, pair).size(); changes > 0) {
            d.componentsChanged.push_back(pair);
            d.componentChanges += changes;
        }
    }
    for (uint32_t i = 0; i < na.components.size(); ++i) {
        if (!seenA[i]) d.componentsRemoved.push_back({i, a.occurrence[i]});
    }
}

}  // namespace compare
