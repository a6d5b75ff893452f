// The comparison: the header, the components (component_diff.cpp), the nets
// (net_diff.cpp), and the report's lines put in order.
#include "compare/netlist_diff.h"

#include <algorithm>

#include "compare/component_diff.h"
#include "compare/net_diff.h"

namespace compare {

bool NetlistDifference::Empty() const {
    return header.empty() && componentsAdded.empty() && componentsRemoved.empty() && componentsChanged.empty() &&
           netsRenamed.empty() && netsSplit.empty() && netsMerged.empty() && netsAdded.empty() &&
           netsRemoved.empty() && pinsMoved.empty() && pinsAdded.empty() && pinsRemoved.empty() &&
           optionsChanged.empty() && unnamedNetsRenumbered == 0;
}

namespace {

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
