// The comparison: the header, the components (component_diff.cpp), the nets
// (net_diff.cpp), and the report's lines put in order.
#include "compare/netlist_diff.h"

#include <algorithm>

#include "compare/component_diff.h"
#include "compare/net_diff.h"

namespace compare {

// True only when every list of changes is empty and no unnamed net was renumbered; the
// componentChanges and optionChanges counts are not read here.
bool NetlistDifference::Empty() const {
    return header.empty() && componentsAdded.empty() && componentsRemoved.empty() && componentsChanged.empty() &&
           netsRenamed.empty() && netsSplit.empty() && netsMerged.empty() && netsAdded.empty() &&
           netsRemoved.empty() && pinsMoved.empty() && pinsAdded.empty() && pinsRemoved.empty() &&
           optionsChanged.empty() && unnamedNetsRenumbered == 0;
}

namespace {

// When only one side has a header, a single "header" change is recorded, with "present" on the
// side that has it and no value on the other, and no field is compared. Otherwise only title,
// date, revision and document are compared; the organization and address lines are not.
void CompareHeaders(const Header& a, const Header& b, std::vector<FieldChange>& changes) {
    if (a.present != b.present) {
        changes.push_back({"", "header", a.present ? std::optional<std::string>("present") : std::nullopt,
                           b.present ? std::optional<std::string>("present") : std::nullopt});
        return;
    }
    // Pointers to members let one loop compare each field, and this order is the order the
    // header's changes are reported in.
    const std::pair<const char*, std::string_view Header::*> fields[] = {
        {"title", &Header::title}, {"date", &Header::date}, {"revision", &Header::revision}, {"document", &Header::document}};
    for (const auto& [name, field] : fields) {
        if (a.*field != b.*field) changes.push_back({"", name, std::string(a.*field), std::string(b.*field)});
    }
}

// A pin as "REF.PIN", read in place for the natural order.
struct PinName {
    std::string_view reference;
    std::string_view pin;
    // The length of "REF.PIN" without building it: reference "R1" and pin "2" give 2 + 1 + 1 = 4.
    size_t size() const { return reference.size() + 1 + pin.size(); }
    char operator[](size_t i) const {
        // Indexes the joined text in place: for "R1" and "2", index 2 is '.' and index 3 reads
        // pin[0].
        return i < reference.size() ? reference[i] : i == reference.size() ? '.' : pin[i - reference.size() - 1];
    }
};

PinName PinNameOf(const Netlist& n, uint32_t pin) { return {n.view(n.pins[pin].reference()), n.view(n.pins[pin].pin())}; }

// A stable sort, so records that compare equal keep the order the comparison produced them in.
template <typename T, typename Less>
void SortBy(std::vector<T>& items, Less less) {
    std::stable_sort(items.begin(), items.end(), less);
}

// Sorts pins (places in `n`'s pins) in the natural order of their names,
// pins of one name in the order they came. Each is sorted with its name
// beside it where the name is short, as nearly all are, so that the sort
// reads the netlist only for the others.
void SortPins(std::vector<uint32_t>& pins, const Netlist& n) {
    const auto name = [&n](uint32_t pin) { return PinNameOf(n, pin); };
    struct Keyed {
        char text[22];
        uint8_t size;  // 255: the name is longer, and read from the netlist
        uint32_t at;   // the place in `pins`, for the order they came in
    };
    std::vector<Keyed> keyed(pins.size());
    for (size_t k = 0; k < pins.size(); ++k) {
        Keyed& e = keyed[k];
        e.at = static_cast<uint32_t>(k);
        const PinName whole = name(pins[k]);
        // A name of up to 22 bytes is copied beside its place ("R1.2" keeps size 4); a 23-byte
        // name is marked 255 and copies nothing.
        e.size = whole.size() <= sizeof e.text ? static_cast<uint8_t>(whole.size()) : 255;
        for (size_t c = 0; e.size != 255 && c < e.size; ++c) e.text[c] = whole[c];
    }
    // std::sort is not stable, so ties are broken by `at`: two equal names keep the order they
    // came in.
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& x, const Keyed& y) {
        bool less = false;
        bool more = false;
        // Only when both names are copied are the copies compared; if either is marked 255, both
        // names are read from the netlist.
        if (x.size != 255 && y.size != 255) {
            const std::string_view a(x.text, x.size);
            const std::string_view b(y.text, y.size);
            less = NaturalLess(a, b);
            // `more` is needed only to tell equal names apart from greater ones, so it is computed
            // only when `a` is not less.
            more = !less && NaturalLess(b, a);
        } else {
            const PinName a = name(pins[x.at]);
            const PinName b = name(pins[y.at]);
            less = NaturalLessOf(a, b);
            more = !less && NaturalLessOf(b, a);
        }
        return less || (!more && x.at < y.at);
    });
    // Each keyed entry maps back to the pin at its original place.
    std::vector<uint32_t> sorted(pins.size());
    for (size_t k = 0; k < keyed.size(); ++k) sorted[k] = pins[keyed[k].at];
    pins = std::move(sorted);
}

// Each list is ordered by the names of the side its places belong to: added by the new netlist,
// removed by the old.
void SortReport(NetlistDifference& d) {
    const Netlist& a = *d.before;
    const Netlist& b = *d.after;
    const auto byName = [](const Netlist& n) {
        return [&n](uint32_t x, uint32_t y) { return NaturalLess(n.view(n.nets[x].name), n.view(n.nets[y].name)); };
    };
    const auto byPin = [](const Netlist& n) {
        return [&n](uint32_t x, uint32_t y) { return NaturalLessOf(PinNameOf(n, x), PinNameOf(n, y)); };
    };
    const auto byKey = [](const Netlist& n) {
        return [&n](const ComponentEntry& x, const ComponentEntry& y) {
            // When both are first occurrences, the references are compared in place; otherwise
            // both keys are built as strings.
            if (x.occurrence <= 1 && y.occurrence <= 1) {
                return NaturalLess(n.view(n.components[x.component].reference()), n.view(n.components[y.component].reference()));
            }
            return NaturalLess(ComponentKey(n, x), ComponentKey(n, y));
        };
    };
    SortBy(d.componentsAdded, byKey(b));
    SortBy(d.componentsRemoved, byKey(a));
    const auto changedByKey = byKey(b);
    SortBy(d.componentsChanged, [&](const ComponentPair& x, const ComponentPair& y) {
        // A changed component is ordered by its key on the new side, as the report shows it.
        return changedByKey({x.after, x.occurrence}, {y.after, y.occurrence});
    });
    const auto nameA = byName(a);
    const auto nameB = byName(b);
    SortBy(d.netsRenamed, [&](const NetPair& x, const NetPair& y) { return nameA(x.before, y.before); });
    SortBy(d.netsAdded, nameB);
    SortBy(d.netsRemoved, nameA);
    const auto pinB = byPin(b);
    const auto byMovedPin = [&](const PinMove& x, const PinMove& y) { return pinB(x.pin, y.pin); };
    SortBy(d.pinsMoved, byMovedPin);
    SortPins(d.pinsAdded, b);
    SortPins(d.pinsRemoved, a);
    SortBy(d.optionsChanged, [&](const NetPair& x, const NetPair& y) { return nameB(x.after, y.after); });
    // The pin moves within each regrouping are ordered first, then the regroupings themselves.
    // front() requires that each split has at least one old net and each merge at least one new
    // net.
    for (NetRegrouping& g : d.netsSplit) SortBy(g.moves, byMovedPin);
    for (NetRegrouping& g : d.netsMerged) SortBy(g.moves, byMovedPin);
    SortBy(d.netsSplit, [&](const NetRegrouping& x, const NetRegrouping& y) { return nameA(x.before.front(), y.before.front()); });
    SortBy(d.netsMerged, [&](const NetRegrouping& x, const NetRegrouping& y) { return nameB(x.after.front(), y.after.front()); });
}

}  // namespace

// The difference keeps pointers to both netlists, so they must outlive it. SortReport reads the
// texts through those pointers, so they are set before any list is filled. Components and nets are
// compared unsorted, and the report is ordered once at the end.
NetlistDifference CompareNetlists(const Netlist& before, const Netlist& after, const CompareOptions& options) {
    NetlistDifference d;
    d.before = &before;
    d.after = &after;
    if (!options.ignoreHeader) CompareHeaders(before.header, after.header, d.header);
    CompareComponents(before, after, d);
    CompareNets(before, after, d);
    SortReport(d);
    return d;
}

}  // namespace compare
