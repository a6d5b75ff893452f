// Matching the two netlists' nets, in rounds, each on what the earlier ones
// left: the same pins (whatever the names); the same name; then the most
// shared pins, both ways. A net that stays unmatched is new, or part of a
// split, when its pins come from a matched net; an old one is gone, or part
// of a merge, when its pins went to one.
#include "compare/netlist_diff.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace compare {

bool NaturalLess(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t ie = i;
            size_t je = j;
            while (ie < a.size() && isDigit(a[ie])) ++ie;
            while (je < b.size() && isDigit(b[je])) ++je;
            size_t is = i;
            size_t js = j;
            while (is + 1 < ie && a[is] == '0') ++is;
            while (js + 1 < je && b[js] == '0') ++js;
            if (ie - is != je - js) return ie - is < je - js;
            if (const int c = a.substr(is, ie - is).compare(b.substr(js, je - js)); c != 0) return c < 0;
            if (ie - i != je - j) return ie - i < je - j;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

bool NetlistDifference::Empty() const {
    return header.empty() && componentsAdded.empty() && componentsRemoved.empty() && componentsChanged.empty() &&
           netsRenamed.empty() && netsSplit.empty() && netsMerged.empty() && netsAdded.empty() &&
           netsRemoved.empty() && pinsMoved.empty() && pinsAdded.empty() && pinsRemoved.empty() &&
           optionsChanged.empty() && unnamedNetsRenumbered == 0;
}

namespace {

constexpr uint32_t kNone = UINT32_MAX;

struct PinKey {
    std::string_view reference;
    std::string_view pin;
    bool operator==(const PinKey&) const = default;
};

uint64_t Mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

struct PinKeyHash {
    size_t operator()(const PinKey& k) const {
        const size_t r = std::hash<std::string_view>{}(k.reference);
        const size_t p = std::hash<std::string_view>{}(k.pin);
        return static_cast<size_t>(Mix(r ^ (p * 0x100000001b3ull)));
    }
};

std::string PinText(const Pin& p) { return std::string(p.reference) + "." + std::string(p.pin); }

uint64_t HashOf(const Pin& p) { return Mix(PinKeyHash{}(PinKey{p.reference, p.pin})); }

// Pins to a number, in one flat array probed in order: a large netlist
// looks pins up millions of times, and a slot costs one cache line where a
// node-based map costs several. Sized once for all the pins it will hold.
class PinTable {
public:
    explicit PinTable(size_t pins) {
        size_t capacity = 16;
        while (capacity * 5 < pins * 8) capacity *= 2;  // at most 5/8 full
        slots_.resize(capacity);
        mask_ = capacity - 1;
    }
    // The number kept for `pin`, after keeping `value` for it if it had none;
    // true when it was added.
    std::pair<uint32_t*, bool> Emplace(const Pin& pin, uint32_t value) {
        const auto hash = static_cast<uint32_t>(HashOf(pin));
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            Slot& s = slots_[at];
            if (s.pin == nullptr) {
                s = {hash, value, &pin};
                return {&s.value, true};
            }
            if (s.hash == hash && Same(*s.pin, pin)) return {&s.value, false};
        }
    }
    const uint32_t* Find(const Pin& pin) const {
        const auto hash = static_cast<uint32_t>(HashOf(pin));
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& s = slots_[at];
            if (s.pin == nullptr) return nullptr;
            if (s.hash == hash && Same(*s.pin, pin)) return &s.value;
        }
    }

private:
    struct Slot {  // 16 bytes
        uint32_t hash = 0;
        uint32_t value = 0;
        const Pin* pin = nullptr;  // none: a free slot
    };
    static bool Same(const Pin& a, const Pin& b) { return a.reference == b.reference && a.pin == b.pin; }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

size_t PinCount(const Netlist& n) {
    size_t pins = 0;
    for (const Net& net : n.nets) pins += net.pins.size();
    return pins;
}

// One netlist's nets with what the matching needs.
struct Side {
    explicit Side(const Netlist& n)
        : netlist(n), netOfPin(PinCount(n)), counterpart(n.nets.size(), kNone), signature(n.nets.size()) {
        for (uint32_t i = 0; i < n.nets.size(); ++i) {
            uint64_t sum = 0;
            for (const Pin& p : n.nets[i].pins) {
                sum += HashOf(p);
                // Most pins are on one net; one listed on several keeps
                // them all, in a list of its own.
                const auto [value, added] = netOfPin.Emplace(p, i);
                if (added || *value == i) continue;
                if ((*value & kListed) == 0) {
                    lists.push_back({*value});
                    *value = kListed | static_cast<uint32_t>(lists.size() - 1);
                }
                std::vector<uint32_t>& list = lists[*value & ~kListed];
                if (std::find(list.begin(), list.end(), i) == list.end()) list.push_back(i);
            }
            signature[i] = sum;
        }
    }
    // The nets a pin is on, in net order; none when it is not in this netlist.
    std::span<const uint32_t> NetsOf(const Pin& p) const {
        const uint32_t* value = netOfPin.Find(p);
        if (value == nullptr) return {};
        if ((*value & kListed) == 0) return {value, 1};
        return lists[*value & ~kListed];
    }
    bool IsOn(const Pin& p, uint32_t net) const {
        const std::span<const uint32_t> nets = NetsOf(p);
        return std::find(nets.begin(), nets.end(), net) != nets.end();
    }
    std::string Name(uint32_t i) const { return std::string(netlist.nets[i].name); }

    const Netlist& netlist;
    static constexpr uint32_t kListed = 0x80000000u;  // the value is a place in `lists`
    PinTable netOfPin;
    std::vector<std::vector<uint32_t>> lists;
    std::vector<uint32_t> counterpart;
    std::vector<uint64_t> signature;
};

void Match(Side& a, Side& b, uint32_t i, uint32_t j) {
    a.counterpart[i] = j;
    b.counterpart[j] = i;
}

// Old and new nets with the very same pins.
void MatchSamePins(Side& a, Side& b) {
    std::unordered_multimap<uint64_t, uint32_t> bySignature;
    bySignature.reserve(a.netlist.nets.size());
    for (uint32_t i = 0; i < a.netlist.nets.size(); ++i) {
        if (!a.netlist.nets[i].pins.empty()) bySignature.emplace(a.signature[i], i);
    }
    for (uint32_t j = 0; j < b.netlist.nets.size(); ++j) {
        const Net& net = b.netlist.nets[j];
        if (net.pins.empty()) continue;
        const auto [from, to] = bySignature.equal_range(b.signature[j]);
        uint32_t chosen = kNone;
        for (auto it = from; it != to; ++it) {
            const uint32_t i = it->second;
            if (a.counterpart[i] != kNone || a.netlist.nets[i].pins.size() != net.pins.size()) continue;
            const bool same = std::all_of(net.pins.begin(), net.pins.end(), [&](const Pin& p) { return a.IsOn(p, i); });
            if (!same) continue;
            if (chosen == kNone || a.netlist.nets[i].name == net.name) chosen = i;
            if (a.netlist.nets[i].name == net.name) break;
        }
        if (chosen != kNone) Match(a, b, chosen, j);
    }
}

// Named nets (and nets without pins) that kept their name.
void MatchSameNames(Side& a, Side& b) {
    std::unordered_multimap<std::string_view, uint32_t> byName;
    for (uint32_t i = 0; i < a.netlist.nets.size(); ++i) {
        const Net& net = a.netlist.nets[i];
        if (a.counterpart[i] == kNone && (!IsUnnamedNetName(net.name) || net.pins.empty())) byName.emplace(net.name, i);
    }
    for (uint32_t j = 0; j < b.netlist.nets.size(); ++j) {
        const Net& net = b.netlist.nets[j];
        if (b.counterpart[j] != kNone || (IsUnnamedNetName(net.name) && !net.pins.empty())) continue;
        const auto [from, to] = byName.equal_range(net.name);
        for (auto it = from; it != to; ++it) {
            if (a.counterpart[it->second] == kNone) {
                Match(a, b, it->second, j);
                break;
            }
        }
    }
}

// The rest: each old net with the new net that shares most of its pins,
// where that new net shares most of its pins with it too.
void MatchMostSharedPins(Side& a, Side& b) {
    std::unordered_map<uint64_t, uint32_t> shared;
    for (uint32_t j = 0; j < b.netlist.nets.size(); ++j) {
        if (b.counterpart[j] != kNone) continue;
        for (const Pin& p : b.netlist.nets[j].pins) {
            for (const uint32_t i : a.NetsOf(p)) {
                if (a.counterpart[i] == kNone) ++shared[(uint64_t{i} << 32) | j];
            }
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
    for (const Pin& p : self.netlist.nets[net].pins) {
        for (const uint32_t k : other.NetsOf(p)) {
            if (other.counterpart[k] != kNone) ++counts[k];
        }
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

NetPins PinsOf(const Net& net) {
    NetPins n{std::string(net.name), {}};
    n.pins.reserve(net.pins.size());
    for (const Pin& p : net.pins) n.pins.push_back(PinText(p));
    return n;
}

void CompareOptionsOf(const Net& a, const Net& b, const std::string& subject, std::vector<FieldChange>& changes) {
    // A key's values in order (classclr may repeat), joined.
    auto collect = [](const Net& net) {
        std::vector<std::pair<std::string, std::string>> items;
        for (const Item& item : net.options) {
            auto it = std::find_if(items.begin(), items.end(), [&](const auto& held) { return held.first == item.key; });
            if (it == items.end()) {
                items.emplace_back(std::string(item.key), std::string(item.value));
            } else {
                it->second += ", " + std::string(item.value);
            }
        }
        return items;
    };
    const auto before = collect(a);
    const auto after = collect(b);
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

void CompareHeaders(const Header& a, const Header& b, std::vector<FieldChange>& changes) {
    if (a.present != b.present) {
        changes.push_back({"", "header", a.present ? std::optional<std::string>("present") : std::nullopt,
                           b.present ? std::optional<std::string>("present") : std::nullopt});
        return;
    }
    const std::pair<const char*, std::string_view Header::*> fields[] = {
        {"title", &Header::title}, {"date", &Header::date}, {"revision", &Header::revision}, {"document", &Header::document}};
    for (const auto& [name, field] : fields) {
        if (a.*field != b.*field) changes.push_back({"", name, std::string(a.*field), std::string(b.*field)});
    }
}

// A component's reference, numbered from its second occurrence on, so that
// components sharing a reference are compared in file order.
std::vector<std::string> ComponentKeys(const Netlist& n) {
    std::unordered_map<std::string_view, uint32_t> seen;
    std::vector<std::string> keys;
    keys.reserve(n.components.size());
    for (const Component& c : n.components) {
        const uint32_t k = seen[c.reference]++;
        keys.push_back(k == 0 ? std::string(c.reference) : std::string(c.reference) + " (#" + std::to_string(k + 1) + ")");
    }
    return keys;
}

std::unordered_map<std::string_view, std::string_view> BlockOfReference(const Netlist& n) {
    std::unordered_map<std::string_view, std::string_view> blocks;
    for (const Block& b : n.blocks) {
        for (std::string_view r : b.references) blocks.emplace(r, b.name);
    }
    return blocks;
}

std::string Describe(const Component& c) {
    std::string s;
    if (c.hasArticle) s += "art='" + std::string(c.article) + "',";
    return s + "dev='" + std::string(c.device) + "',typ='" + std::string(c.type) + "'";
}

std::optional<std::string> Optional(bool present, std::string_view text) {
    return present ? std::optional<std::string>(std::string(text)) : std::nullopt;
}

void CompareComponent(const Component& a, const Component& b, const std::string& subject,
                      std::string_view blockA, std::string_view blockB, std::vector<FieldChange>& changes) {
    if (a.hasArticle != b.hasArticle || a.article != b.article) {
        changes.push_back({subject, "art", Optional(a.hasArticle, a.article), Optional(b.hasArticle, b.article)});
    }
    if (a.device != b.device) changes.push_back({subject, "dev", std::string(a.device), std::string(b.device)});
    if (a.type != b.type) changes.push_back({subject, "typ", std::string(a.type), std::string(b.type)});
    // Attributes by key; the keyless mirror item is called "mirror".
    auto named = [](const Item& item) { return item.key.empty() ? std::string_view("mirror") : item.key; };
    for (const Item& item : a.attributes) {
        auto it = std::find_if(b.attributes.begin(), b.attributes.end(), [&](const Item& o) { return named(o) == named(item); });
        if (it == b.attributes.end()) {
            changes.push_back({subject, std::string(named(item)), std::string(item.value), std::nullopt});
        } else if (it->value != item.value) {
            changes.push_back({subject, std::string(named(item)), std::string(item.value), std::string(it->value)});
        }
    }
    for (const Item& item : b.attributes) {
        auto it = std::find_if(a.attributes.begin(), a.attributes.end(), [&](const Item& o) { return named(o) == named(item); });
        if (it == a.attributes.end()) changes.push_back({subject, std::string(named(item)), std::nullopt, std::string(item.value)});
    }
    if (blockA != blockB) {
        changes.push_back({subject, "block", Optional(!blockA.empty(), blockA), Optional(!blockB.empty(), blockB)});
    }
}

void CompareComponents(const Netlist& a, const Netlist& b, NetlistDifference& d) {
    const std::vector<std::string> keysA = ComponentKeys(a);
    const std::vector<std::string> keysB = ComponentKeys(b);
    std::unordered_map<std::string_view, uint32_t> indexA;
    indexA.reserve(keysA.size());
    for (uint32_t i = 0; i < keysA.size(); ++i) indexA.emplace(keysA[i], i);
    const auto blocksA = BlockOfReference(a);
    const auto blocksB = BlockOfReference(b);
    auto blockOf = [](const auto& blocks, std::string_view reference) {
        const auto it = blocks.find(reference);
        return it == blocks.end() ? std::string_view() : it->second;
    };
    std::vector<bool> seenA(keysA.size(), false);
    for (uint32_t j = 0; j < keysB.size(); ++j) {
        const Component& cb = b.components[j];
        const auto it = indexA.find(keysB[j]);
        if (it == indexA.end()) {
            d.componentsAdded.push_back({keysB[j], {Describe(cb)}});
            continue;
        }
        seenA[it->second] = true;
        const Component& ca = a.components[it->second];
        CompareComponent(ca, cb, keysB[j], blockOf(blocksA, ca.reference), blockOf(blocksB, cb.reference),
                         d.componentsChanged);
    }
    for (uint32_t i = 0; i < keysA.size(); ++i) {
        if (!seenA[i]) d.componentsRemoved.push_back({keysA[i], {Describe(a.components[i])}});
    }
}

void CompareNets(const Netlist& na, const Netlist& nb, NetlistDifference& d) {
    Side a(na);
    Side b(nb);
    MatchSamePins(a, b);
    MatchSameNames(a, b);
    MatchMostSharedPins(a, b);

    // The matched pairs: renames, renumbering, options.
    for (uint32_t i = 0; i < na.nets.size(); ++i) {
        const uint32_t j = a.counterpart[i];
        if (j == kNone) continue;
        const Net& x = na.nets[i];
        const Net& y = nb.nets[j];
        if (x.name != y.name) {
            if (IsUnnamedNetName(x.name) && IsUnnamedNetName(y.name)) {
                ++d.unnamedNetsRenumbered;
            } else {
                d.netsRenamed.push_back({a.Name(i), b.Name(j)});
            }
        }
        CompareOptionsOf(x, y, b.Name(j), d.optionsChanged);
    }

    // Unmatched nets: part of a split or merge, or new, or gone.
    std::map<uint32_t, std::vector<uint32_t>> splitOf;   // old net -> new nets that took its pins
    std::map<uint32_t, std::vector<uint32_t>> mergeInto;  // new net -> old nets that joined it
    std::vector<uint32_t> splitGroupOfB(nb.nets.size(), kNone);
    std::vector<uint32_t> mergeGroupOfA(na.nets.size(), kNone);
    std::vector<bool> addedB(nb.nets.size(), false);
    std::vector<bool> removedA(na.nets.size(), false);
    for (uint32_t j = 0; j < nb.nets.size(); ++j) {
        if (b.counterpart[j] != kNone) continue;
        const uint32_t source = LargestMatchedOther(b, a, j);
        if (source == kNone) {
            addedB[j] = true;
        } else {
            splitOf[source].push_back(j);
            splitGroupOfB[j] = source;
        }
    }
    for (uint32_t i = 0; i < na.nets.size(); ++i) {
        if (a.counterpart[i] != kNone) continue;
        const uint32_t target = LargestMatchedOther(a, b, i);
        if (target == kNone) {
            removedA[i] = true;
        } else {
            mergeInto[target].push_back(i);
            mergeGroupOfA[i] = target;
        }
    }

    std::map<uint32_t, NetRegrouping> splits;
    std::map<uint32_t, NetRegrouping> merges;
    for (const auto& [i, parts] : splitOf) {
        NetRegrouping& g = splits[i];
        g.before.push_back(a.Name(i));
        g.after.push_back(b.Name(a.counterpart[i]));
        for (const uint32_t j : parts) g.after.push_back(b.Name(j));
        std::sort(g.after.begin() + 1, g.after.end(), NaturalLess);
    }
    for (const auto& [j, parts] : mergeInto) {
        NetRegrouping& g = merges[j];
        g.after.push_back(b.Name(j));
        g.before.push_back(a.Name(b.counterpart[j]));
        for (const uint32_t i : parts) g.before.push_back(a.Name(i));
        std::sort(g.before.begin() + 1, g.before.end(), NaturalLess);
    }

    // Pins: moved, added, removed. A pin on several nets has moved to a
    // net when none of its old nets has that net for counterpart; it came
    // from the old net whose counterpart it left.
    std::unordered_set<std::string> placed;  // pin and net, for pins listed more than once
    for (uint32_t j = 0; j < nb.nets.size(); ++j) {
        for (const Pin& p : nb.nets[j].pins) {
            const std::span<const uint32_t> before = a.NetsOf(p);
            if (before.empty()) {
                if (!addedB[j]) d.pinsAdded.push_back({PinText(p), b.Name(j)});
                continue;
            }
            if (std::any_of(before.begin(), before.end(), [&](uint32_t i) { return a.counterpart[i] == j; })) continue;
            uint32_t i = before.front();
            for (const uint32_t k : before) {
                if (a.counterpart[k] == kNone || !b.IsOn(p, a.counterpart[k])) {
                    i = k;
                    break;
                }
            }
            if (b.NetsOf(p).size() > 1 || before.size() > 1) {
                if (!placed.insert(PinText(p) + '\0' + std::to_string(j)).second) continue;  // twice on this net
            }
            PinMove move{PinText(p), a.Name(i), b.Name(j)};
            if (splitGroupOfB[j] != kNone) {
                splits[splitGroupOfB[j]].moves.push_back(std::move(move));
            } else if (mergeGroupOfA[i] != kNone) {
                merges[mergeGroupOfA[i]].moves.push_back(std::move(move));
            } else {
                d.pinsMoved.push_back(std::move(move));
            }
        }
        if (addedB[j]) d.netsAdded.push_back(PinsOf(nb.nets[j]));
    }
    for (uint32_t i = 0; i < na.nets.size(); ++i) {
        if (removedA[i]) {
            d.netsRemoved.push_back(PinsOf(na.nets[i]));
            continue;
        }
        for (const Pin& p : na.nets[i].pins) {
            if (b.NetsOf(p).empty()) d.pinsRemoved.push_back({PinText(p), a.Name(i)});
        }
    }
    for (auto& [i, g] : splits) d.netsSplit.push_back(std::move(g));
    for (auto& [j, g] : merges) d.netsMerged.push_back(std::move(g));
}

template <typename T, typename Key>
void SortBy(std::vector<T>& items, Key key) {
    std::stable_sort(items.begin(), items.end(), [&](const T& x, const T& y) { return NaturalLess(key(x), key(y)); });
}

void SortReport(NetlistDifference& d) {
    auto bySubject = [](const FieldChange& c) -> std::string_view { return c.subject; };
    auto byName = [](const NetPins& n) -> std::string_view { return n.name; };
    auto byPin = [](const PinMove& m) -> std::string_view { return m.pin; };
    auto byPinOnNet = [](const PinOnNet& m) -> std::string_view { return m.pin; };
    SortBy(d.componentsAdded, byName);
    SortBy(d.componentsRemoved, byName);
    SortBy(d.componentsChanged, bySubject);
    SortBy(d.netsRenamed, [](const Rename& r) -> std::string_view { return r.before; });
    SortBy(d.netsAdded, byName);
    SortBy(d.netsRemoved, byName);
    SortBy(d.pinsMoved, byPin);
    SortBy(d.pinsAdded, byPinOnNet);
    SortBy(d.pinsRemoved, byPinOnNet);
    SortBy(d.optionsChanged, bySubject);
    for (NetRegrouping& g : d.netsSplit) SortBy(g.moves, byPin);
    for (NetRegrouping& g : d.netsMerged) SortBy(g.moves, byPin);
    SortBy(d.netsSplit, [](const NetRegrouping& g) -> std::string_view { return g.before.front(); });
    SortBy(d.netsMerged, [](const NetRegrouping& g) -> std::string_view { return g.after.front(); });
}

}  // namespace

NetlistDifference CompareNetlists(const Netlist& before, const Netlist& after, const CompareOptions& options) {
    NetlistDifference d;
    if (!options.ignoreHeader) CompareHeaders(before.header, after.header, d.header);
    CompareComponents(before, after, d);
    CompareNets(before, after, d);
    SortReport(d);
    return d;
}

}  // namespace compare
