// Matching the two netlists' nets, in rounds, each on what the earlier ones
// left: the same pins (whatever the names); the same name; then the most
// shared pins, both ways. A net that stays unmatched is new, or part of a
// split, when its pins come from a matched net; an old one is gone, or part
// of a merge, when its pins went to one.
//
// Pins are known by their numbers (pin_numbers.h), so that "which nets is
// this pin on" is a look into an array.
#include "compare/net_diff.h"

#include <algorithm>
#include <map>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "compare/pin_numbers.h"
#include "run/memory/hash_table.h"

namespace compare {
namespace {

constexpr uint32_t kNone = UINT32_MAX;
// Of the old nets a moved pin is on, how many are looked at for the one it
// left.
constexpr size_t kNetsLookedAt = 16;

// A pin's number spread over 64 bits, so that the sum of a net's numbers
// (its signature) tells pin sets apart.
uint64_t Mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

std::string PinTextOf(const Netlist& n, const Pin& p) { return std::string(n.view(p.reference())) + "." + std::string(n.view(p.pin())); }

// One netlist's nets with what the matching needs.
struct Side {
    Side(const Netlist& n, std::span<const uint32_t> pinNumbers, size_t numbers)
        : netlist(n), numbers(pinNumbers), netOf(numbers, kNone), counterpart(n.nets.size(), kNone),
          signature(n.nets.size()) {
        for (uint32_t i = 0; i < n.nets.size(); ++i) {
            uint64_t sum = 0;
            for (const uint32_t pin : NumbersOf(i)) {
                sum += Mix(pin);
                // Most pins are on one net; one listed on several keeps
                // them all, in a list of its own.
                uint32_t& value = netOf[pin];
                if (value == kNone) {
                    value = i;
                    continue;
                }
                if (value == i) continue;
                if ((value & kListed) == 0) {
                    lists.push_back({value});
                    value = kListed | static_cast<uint32_t>(lists.size() - 1);
                }
                // Nets come in order, so this net, if listed, is last.
                std::vector<uint32_t>& list = lists[value & ~kListed];
                if (list.back() != i) list.push_back(i);
            }
            signature[i] = sum;
        }
    }
    // The numbers of a net's pins, in its order.
    std::span<const uint32_t> NumbersOf(uint32_t net) const {
        const Run pins = netlist.nets[net].pins;
        return numbers.subspan(pins.first, pins.count);
    }
    std::span<const Pin> PinsOf(uint32_t net) const { return netlist.PinsOf(netlist.nets[net]); }
    // The nets a pin is on, in net order; none when it is not in this netlist.
    std::span<const uint32_t> NetsOf(uint32_t pin) const {
        const uint32_t& value = netOf[pin];
        if (value == kNone) return {};
        if ((value & kListed) == 0) return {&value, 1};
        return lists[value & ~kListed];
    }
    bool IsOn(uint32_t pin, uint32_t net) const {
        const uint32_t value = netOf[pin];
        if (value == net) return true;
        if (value == kNone || (value & kListed) == 0) return false;
        const std::vector<uint32_t>& list = lists[value & ~kListed];
        return std::binary_search(list.begin(), list.end(), net);
    }
    // The first net a pin is on, the one that counts when the pin is weighed
    // for a match: a pin listed on several nets is a fault of its own, and
    // weighing it on each would cost the product of the two sides' lists.
    uint32_t FirstNetOf(uint32_t pin) const {
        const std::span<const uint32_t> nets = NetsOf(pin);
        return nets.empty() ? kNone : nets.front();
    }
    size_t PinCount(uint32_t net) const { return netlist.nets[net].pins.count; }
    std::string_view NameView(uint32_t net) const { return netlist.view(netlist.nets[net].name); }
    std::string PinText(const Pin& p) const { return PinTextOf(netlist, p); }
    uint32_t NetCount() const { return static_cast<uint32_t>(netlist.nets.size()); }

    const Netlist& netlist;
    std::span<const uint32_t> numbers;  // of netlist.pins
    static constexpr uint32_t kListed = 0x80000000u;  // the value is a place in `lists`
    LargeVector<uint32_t> netOf;  // by pin number: the net, kNone, or kListed and a place in `lists`
    std::vector<std::vector<uint32_t>> lists;
    LargeVector<uint32_t> counterpart;
    LargeVector<uint64_t> signature;
};

void Match(Side& a, Side& b, uint32_t i, uint32_t j) {
    a.counterpart[i] = j;
    b.counterpart[j] = i;
}

// Old nets in groups of the same key, each group in file order, with a
// cursor at each end that skips nets matched since.
class NetGroups {
public:
    // `groupOf[k]` for the nets `nets[k]`; groups numbered from 0.
    NetGroups(std::span<const uint32_t> nets, std::span<const uint32_t> groupOf, uint32_t groups)
        : start_(groups + 1, 0), members_(nets.size()) {
        for (const uint32_t g : groupOf) ++start_[g + 1];
        for (uint32_t g = 0; g < groups; ++g) start_[g + 1] += start_[g];
        std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
        for (size_t k = 0; k < nets.size(); ++k) members_[fill[groupOf[k]]++] = nets[k];
        front_.assign(start_.begin(), start_.end() - 1);
        back_.assign(start_.begin() + 1, start_.end());
    }
    uint32_t Size(uint32_t group) const { return start_[group + 1] - start_[group]; }
    // The group's first (or last) net not matched yet, or kNone.
    uint32_t First(uint32_t group, const Side& side) {
        uint32_t& at = front_[group];
        while (at < start_[group + 1] && side.counterpart[members_[at]] != kNone) ++at;
        return at < start_[group + 1] ? members_[at] : kNone;
    }
    uint32_t Last(uint32_t group, const Side& side) {
        uint32_t& end = back_[group];
        while (end > start_[group] && side.counterpart[members_[end - 1]] != kNone) --end;
        return end > start_[group] ? members_[end - 1] : kNone;
    }

private:
    std::vector<uint32_t> start_;  // by group: where its nets begin in members_
    std::vector<uint32_t> members_;
    std::vector<uint32_t> front_, back_;
};

bool SamePins(const Side& a, uint32_t i, const Side& b, uint32_t j) {
    if (a.PinCount(i) != b.PinCount(j)) return false;
    const std::span<const uint32_t> pins = b.NumbersOf(j);
    return std::all_of(pins.begin(), pins.end(), [&](uint32_t p) { return a.IsOn(p, i); });
}

// A net of one side or the other, as a search for its group of old nets
// with the same pins is asked.
struct NetOfSide {
    const Side* side;
    uint32_t net;
};

// The groups of old nets with the same pins, each known by its first net
// (`first`), hashed by the pins' signature and told apart by the pins.
struct GroupHash {
    using is_transparent = void;
    size_t operator()(uint32_t group) const { return a->signature[(*first)[group]]; }
    size_t operator()(NetOfSide n) const { return n.side->signature[n.net]; }
    const Side* a;
    const std::vector<uint32_t>* first;
};
struct GroupEqual {
    using is_transparent = void;
    bool operator()(uint32_t g, uint32_t h) const { return g == h || SamePins(*a, (*first)[g], *a, (*first)[h]); }
    bool operator()(uint32_t group, NetOfSide n) const { return SamePins(*a, (*first)[group], *n.side, n.net); }
    bool operator()(NetOfSide n, uint32_t group) const { return (*this)(group, n); }
    const Side* a;
    const std::vector<uint32_t>* first;
};

// Old and new nets with the very same pins. Where several old nets have
// them, the first of the same name is taken, else the last in the file.
//
// The old nets are put in groups of the same pins first, so that a new net
// is checked against one net of each group its pins' hash leads to, however
// many old nets have those pins.
void MatchSamePins(Side& a, Side& b) {
    std::vector<uint32_t> nets, groupOf, first;  // first: by group, the net that stands for it
    absl::flat_hash_set<uint32_t, GroupHash, GroupEqual> bySignature(a.NetCount(), GroupHash{&a, &first},
                                                                     GroupEqual{&a, &first});
    // The table is larger than the caches: the memory a net's search reads
    // first is asked for a few nets ahead.
    constexpr uint32_t kAhead = 8;
    for (uint32_t i = 0; i < a.NetCount(); ++i) {
        if (i + kAhead < a.NetCount()) bySignature.prefetch(NetOfSide{&a, i + kAhead});
        if (a.PinCount(i) == 0) continue;
        const uint32_t group = *bySignature.lazy_emplace(NetOfSide{&a, i}, [&](const auto& make) {
            first.push_back(i);
            make(static_cast<uint32_t>(first.size() - 1));
        });
        nets.push_back(i);
        groupOf.push_back(group);
    }
    const auto groups = static_cast<uint32_t>(first.size());
    NetGroups samePins(nets, groupOf, groups);

    // Groups of more than one net are split again by name, for the first net
    // of the same name: (group, name, net) in order, searched by halves.
    struct Named {
        uint32_t group;
        std::string_view name;
        uint32_t net;
    };
    std::vector<Named> named;
    for (size_t k = 0; k < nets.size(); ++k) {
        if (samePins.Size(groupOf[k]) > 1) named.push_back({groupOf[k], a.NameView(nets[k]), nets[k]});
    }
    const auto before = [](const Named& x, const Named& y) {
        return x.group != y.group ? x.group < y.group : x.name != y.name ? x.name < y.name : x.net < y.net;
    };
    std::sort(named.begin(), named.end(), before);
    std::vector<uint32_t> cursor(named.size());
    for (size_t k = 0; k < named.size(); ++k) cursor[k] = static_cast<uint32_t>(k);

    for (uint32_t j = 0; j < b.NetCount(); ++j) {
        if (j + kAhead < b.NetCount()) bySignature.prefetch(NetOfSide{&b, j + kAhead});
        if (b.PinCount(j) == 0) continue;
        const auto found = bySignature.find(NetOfSide{&b, j});
        if (found == bySignature.end()) continue;
        const uint32_t group = *found;
        uint32_t chosen = kNone;
        if (samePins.Size(group) == 1) {
            chosen = samePins.First(group, a);
        } else {
            const Named key{group, b.NameView(j), 0};
            const auto run = std::lower_bound(named.begin(), named.end(), key, before);
            if (run != named.end() && run->group == group && run->name == key.name) {
                // The run's first entry keeps the place of its first net not
                // matched yet.
                uint32_t& at = cursor[run - named.begin()];
                while (at < named.size() && named[at].group == group && named[at].name == key.name &&
                       a.counterpart[named[at].net] != kNone) {
                    ++at;
                }
                if (at < named.size() && named[at].group == group && named[at].name == key.name) chosen = named[at].net;
            }
            if (chosen == kNone) chosen = samePins.Last(group, a);
        }
        if (chosen != kNone) Match(a, b, chosen, j);
    }
}

// Named nets (and nets without pins) that kept their name; of several old
// nets of one name, the first in the file first, so that a netlist compared
// with itself pairs every net with itself.
void MatchSameNames(Side& a, Side& b) {
    auto byName = [](const Side& s, uint32_t net) {
        return s.counterpart[net] == kNone && (!IsUnnamedNetName(s.NameView(net)) || s.PinCount(net) == 0);
    };
    // What the rounds before left is few nets as a rule, but any number may
    // share one name: they are found by halves among the names in order.
    std::vector<uint32_t> candidates;
    for (uint32_t i = 0; i < a.NetCount(); ++i) {
        if (byName(a, i)) candidates.push_back(i);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](uint32_t x, uint32_t y) { return a.NameView(x) < a.NameView(y); });
    std::vector<uint32_t> cursor(candidates.size());
    for (size_t k = 0; k < candidates.size(); ++k) cursor[k] = static_cast<uint32_t>(k);
    for (uint32_t j = 0; j < b.NetCount(); ++j) {
        if (!byName(b, j)) continue;
        const std::string_view name = b.NameView(j);
        const auto run = std::lower_bound(candidates.begin(), candidates.end(), name,
                                          [&](uint32_t i, std::string_view n) { return a.NameView(i) < n; });
        if (run == candidates.end() || a.NameView(*run) != name) continue;
        uint32_t& at = cursor[run - candidates.begin()];
        while (at < candidates.size() && a.NameView(candidates[at]) == name && a.counterpart[candidates[at]] != kNone) ++at;
        if (at < candidates.size() && a.NameView(candidates[at]) == name) Match(a, b, candidates[at], j);
    }
}

// The rest: each old net with the new net that shares most of its pins,
// where that new net shares most of its pins with it too.
void MatchMostSharedPins(Side& a, Side& b) {
    std::unordered_map<uint64_t, uint32_t> shared;
    for (uint32_t j = 0; j < b.NetCount(); ++j) {
        if (b.counterpart[j] != kNone) continue;
        for (const uint32_t p : b.NumbersOf(j)) {
            if (b.FirstNetOf(p) != j) continue;
            const uint32_t i = a.FirstNetOf(p);
            if (i != kNone && a.counterpart[i] == kNone) ++shared[(uint64_t{i} << 32) | j];
        }
    }
    std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> bestOfA;  // net -> (count, other)
    std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> bestOfB;
    auto better = [](const std::pair<uint32_t, uint32_t>& held, uint32_t count, uint32_t other) {
        return count > held.first || (count == held.first && other < held.second);
    };
    for (const auto& [key, count] : shared) {
        const auto i = static_cast<uint32_t>(key >> 32);
        const auto j = static_cast<uint32_t>(key & 0xffffffffu);
        auto ia = bestOfA.try_emplace(i, 0, kNone).first;
        if (better(ia->second, count, j)) ia->second = {count, j};
        auto jb = bestOfB.try_emplace(j, 0, kNone).first;
        if (better(jb->second, count, i)) jb->second = {count, i};
    }
    for (const auto& [i, best] : bestOfA) {
        const uint32_t j = best.second;
        if (bestOfB[j].second == i) Match(a, b, i, j);
    }
}

// Where most of a net's pins went (or came from) among the other side's
// matched nets, or kNone.
uint32_t LargestMatchedOther(const Side& self, const Side& other, uint32_t net) {
    std::map<uint32_t, uint32_t> counts;
    for (const uint32_t p : self.NumbersOf(net)) {
        const uint32_t k = other.FirstNetOf(p);
        if (k != kNone && other.counterpart[k] != kNone) ++counts[k];
    }
    uint32_t best = kNone;
    uint32_t bestCount = 0;
    for (const auto& [k, count] : counts) {
        if (count > bestCount) {
            best = k;
            bestCount = count;
        }
    }
    return best;
}

// The nets of `self` that have no counterpart, each as a part of the matched
// net of `other` that most of its pins went to (or came from), by that net:
// `groupOf` says which for each part; the others are new or gone (`alone`).
std::map<uint32_t, std::vector<uint32_t>> GroupUnmatched(const Side& self, const Side& other,
                                                         std::vector<uint32_t>& groupOf, std::vector<bool>& alone) {
    std::map<uint32_t, std::vector<uint32_t>> groups;
    for (uint32_t net = 0; net < self.NetCount(); ++net) {
        if (self.counterpart[net] != kNone) continue;
        const uint32_t whole = LargestMatchedOther(self, other, net);
        if (whole == kNone) {
            alone[net] = true;
        } else {
            groups[whole].push_back(net);
            groupOf[net] = whole;
        }
    }
    return groups;
}

// The names of a split (or, mirrored, a merge): `whole` on its own side, and
// on the other its counterpart first, then the parts in natural order.
void Regroup(const Side& wholeSide, uint32_t whole, const Side& partSide, const std::vector<uint32_t>& parts,
             std::vector<uint32_t>& wholeNets, std::vector<uint32_t>& partNets) {
    wholeNets.push_back(whole);
    partNets.push_back(wholeSide.counterpart[whole]);
    partNets.insert(partNets.end(), parts.begin(), parts.end());
    std::stable_sort(partNets.begin() + 1, partNets.end(),
                     [&](uint32_t x, uint32_t y) { return NaturalLess(partSide.NameView(x), partSide.NameView(y)); });
}

// Whether two option strings differ: the same items in the same order do not.
bool OptionsDiffer(const Netlist& na, std::span<const Item> a, const Netlist& nb, std::span<const Item> b) {
    const auto same = [&](const Item& x, const Item& y) {
        return na.view(x.key) == nb.view(y.key) && na.view(x.value) == nb.view(y.value);
    };
    return !std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

void CompareOptionsOf(const Netlist& na, std::span<const Item> a, const Netlist& nb, std::span<const Item> b,
                      const std::string& subject, std::vector<FieldChange>& changes) {
    // A key's values in order (classclr may repeat), joined.
    auto collect = [](const Netlist& n, std::span<const Item> options) {
        std::vector<std::pair<std::string, std::string>> items;
        for (const Item& item : options) {
            const std::string_view key = n.view(item.key);
            auto it = std::find_if(items.begin(), items.end(), [&](const auto& held) { return held.first == key; });
            if (it == items.end()) {
                items.emplace_back(std::string(key), std::string(n.view(item.value)));
            } else {
                it->second += ", " + std::string(n.view(item.value));
            }
        }
        return items;
    };
    const auto before = collect(na, a);
    const auto after = collect(nb, b);
    auto find = [](const auto& items, const std::string& key) {
        return std::find_if(items.begin(), items.end(), [&key](const auto& held) { return held.first == key; });
    };
    for (const auto& item : before) {
        const auto it = find(after, item.first);
        if (it == after.end()) {
            changes.push_back({subject, item.first, item.second, std::nullopt});
        } else if (it->second != item.second) {
            changes.push_back({subject, item.first, item.second, it->second});
        }
    }
    for (const auto& item : after) {
        if (find(before, item.first) == before.end()) changes.push_back({subject, item.first, std::nullopt, item.second});
    }
}

}  // namespace

std::vector<FieldChange> OptionChanges(const NetlistDifference& d, const NetPair& pair) {
    const Netlist& na = *d.before;
    const Netlist& nb = *d.after;
    const Net& x = na.nets[pair.before];
    const Net& y = nb.nets[pair.after];
    std::vector<FieldChange> changes;
    CompareOptionsOf(na, na.OptionsOf(x), nb, nb.OptionsOf(y), std::string(nb.view(y.name)), changes);
    return changes;
}

std::string PinText(const Netlist& netlist, uint32_t pin) { return PinTextOf(netlist, netlist.pins[pin]); }

std::vector<uint32_t> NetOfEachPin(const Netlist& netlist) {
    std::vector<uint32_t> netOf(netlist.pins.size());
    for (uint32_t net = 0; net < netlist.nets.size(); ++net) {
        const Run pins = netlist.nets[net].pins;
        std::fill(netOf.begin() + pins.first, netOf.begin() + pins.first + pins.count, net);
    }
    return netOf;
}

namespace {

// All but the pins added and removed, which are marked: they are listed
// once the tables here are let go, being the most numerous lines of a
// report.
void CompareNetsMarking(const Netlist& na, const Netlist& nb, NetlistDifference& d, std::vector<bool>& pinAdded,
                        std::vector<bool>& pinRemoved) {
    const PinNumbers numbers = NumberPins(na, nb);
    Side a(na, numbers.before, numbers.count);
    Side b(nb, numbers.after, numbers.count);
    MatchSamePins(a, b);
    // The signatures served the first round only.
    LargeVector<uint64_t>().swap(a.signature);
    LargeVector<uint64_t>().swap(b.signature);
    MatchSameNames(a, b);
    MatchMostSharedPins(a, b);

    // The matched pairs: renames, renumbering, options.
    for (uint32_t i = 0; i < a.NetCount(); ++i) {
        const uint32_t j = a.counterpart[i];
        if (j == kNone) continue;
        const Net& x = na.nets[i];
        const Net& y = nb.nets[j];
        if (const auto [nameA, nameB] = std::pair(a.NameView(i), b.NameView(j)); nameA != nameB) {
            if (IsUnnamedNetName(nameA) && IsUnnamedNetName(nameB)) {
                ++d.unnamedNetsRenumbered;
            } else {
                d.netsRenamed.push_back({i, j});
            }
        }
        const std::span<const Item> before = na.OptionsOf(x);
        const std::span<const Item> after = nb.OptionsOf(y);
        if ((!before.empty() || !after.empty()) && OptionsDiffer(na, before, nb, after)) {
            if (const size_t changes = OptionChanges(d, {i, j}).size(); changes > 0) {
                d.optionsChanged.push_back({i, j});
                d.optionChanges += changes;
            }
        }
    }

    // Unmatched nets: part of a split or merge, or new, or gone.
    std::vector<uint32_t> splitGroupOfB(b.NetCount(), kNone);
    std::vector<uint32_t> mergeGroupOfA(a.NetCount(), kNone);
    std::vector<bool> addedB(b.NetCount(), false);
    std::vector<bool> removedA(a.NetCount(), false);
    const auto splitOf = GroupUnmatched(b, a, splitGroupOfB, addedB);   // old net -> new nets that took its pins
    const auto mergeInto = GroupUnmatched(a, b, mergeGroupOfA, removedA);  // new net -> old nets that joined it

    std::map<uint32_t, NetRegrouping> splits;
    std::map<uint32_t, NetRegrouping> merges;
    for (const auto& [i, parts] : splitOf) {
        NetRegrouping& g = splits[i];
        Regroup(a, i, b, parts, g.before, g.after);
    }
    for (const auto& [j, parts] : mergeInto) {
        NetRegrouping& g = merges[j];
        Regroup(b, j, a, parts, g.after, g.before);
    }

    // Pins: moved, added, removed. A pin on several nets has moved to a
    // net when none of its old nets has that net for counterpart; it came
    // from the old net whose counterpart it left.
    std::unordered_set<std::string> placed;  // pin and net, for pins listed more than once
    for (uint32_t j = 0; j < b.NetCount(); ++j) {
        const std::span<const uint32_t> pinNumbers = b.NumbersOf(j);
        const std::span<const Pin> pins = b.PinsOf(j);
        for (size_t k = 0; k < pins.size(); ++k) {
            const uint32_t p = pinNumbers[k];
            const std::span<const uint32_t> before = a.NetsOf(p);
            if (before.empty()) {
                if (!addedB[j]) pinAdded[nb.nets[j].pins.first + k] = true;
                continue;
            }
            if (b.counterpart[j] != kNone && a.IsOn(p, b.counterpart[j])) continue;
            // It came from the first of its old nets it is not on the
            // counterpart of; a pin on many old nets is looked for among
            // the first few only, which is enough for any real netlist.
            uint32_t i = before.front();
            for (size_t k2 = 0; k2 < before.size() && k2 < kNetsLookedAt; ++k2) {
                const uint32_t o = before[k2];
                if (a.counterpart[o] == kNone || !b.IsOn(p, a.counterpart[o])) {
                    i = o;
                    break;
                }
            }
            if (b.NetsOf(p).size() > 1 || before.size() > 1) {
                if (!placed.insert(b.PinText(pins[k]) + '\0' + std::to_string(j)).second) continue;  // twice on this net
            }
            const PinMove move{nb.nets[j].pins.first + static_cast<uint32_t>(k), i, j};
            if (splitGroupOfB[j] != kNone) {
                splits[splitGroupOfB[j]].moves.push_back(move);
            } else if (mergeGroupOfA[i] != kNone) {
                merges[mergeGroupOfA[i]].moves.push_back(move);
            } else {
                d.pinsMoved.push_back(move);
            }
        }
        if (addedB[j]) d.netsAdded.push_back(j);
    }
    for (uint32_t i = 0; i < a.NetCount(); ++i) {
        if (removedA[i]) {
            d.netsRemoved.push_back(i);
            continue;
        }
        const std::span<const uint32_t> pinNumbers = a.NumbersOf(i);
        const std::span<const Pin> pins = a.PinsOf(i);
        for (size_t k = 0; k < pins.size(); ++k) {
            if (b.NetsOf(pinNumbers[k]).empty()) pinRemoved[na.nets[i].pins.first + k] = true;
        }
    }
    for (auto& [i, g] : splits) d.netsSplit.push_back(std::move(g));
    for (auto& [j, g] : merges) d.netsMerged.push_back(std::move(g));
}

// The places of the marked pins, in order.
std::vector<uint32_t> Marked(const std::vector<bool>& marks) {
    std::vector<uint32_t> places;
    places.reserve(static_cast<size_t>(std::count(marks.begin(), marks.end(), true)));
    for (size_t p = 0; p < marks.size(); ++p) {
        if (marks[p]) places.push_back(static_cast<uint32_t>(p));
    }
    return places;
}

}  // namespace

void CompareNets(const Netlist& na, const Netlist& nb, NetlistDifference& d) {
    std::vector<bool> pinAdded(nb.pins.size(), false);
    std::vector<bool> pinRemoved(na.pins.size(), false);
    CompareNetsMarking(na, nb, d, pinAdded, pinRemoved);
    d.pinsAdded = Marked(pinAdded);
    d.pinsRemoved = Marked(pinRemoved);
}

}  // namespace compare
