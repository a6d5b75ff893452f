#include <algorithm>
#include <charconv>

#include "kicad_netlist.h"

namespace zorvik {
namespace {

Text Store(Design& design, std::string_view text) {
    Text t{static_cast<uint32_t>(design.unescaped.size()),
           static_cast<uint32_t>(text.size()) | Text::kInSideStore};
    design.unescaped.append(text);
    return t;
}

// KiCad's pin types onto ours: input 0, bidirectional 1, output 2, open
// collector 3, passive 4, tri-state 5, open emitter 6, power 7.
uint8_t PinType(std::string_view pintype) {
    if (const size_t plus = pintype.find("+no_connect"); plus != std::string_view::npos) {
        pintype = pintype.substr(0, plus);
    }
    struct Row {
        std::string_view name;
        uint8_t type;
    };
    static constexpr Row rows[] = {{"input", 0},          {"bidirectional", 1}, {"output", 2},
                                   {"open_collector", 3}, {"passive", 4},       {"tri_state", 5},
                                   {"open_emitter", 6},   {"power_in", 7},      {"power_out", 7}};
    for (const Row& row : rows) {
        if (row.name == pintype) return row.type;
    }
    return 4;
}

bool IsMadeUpName(std::string_view name) {
    return name.rfind("Net-(", 0) == 0 || name.rfind("unconnected-(", 0) == 0;
}

int32_t NetNumber(std::string_view code, int32_t fallback) {
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), n);
    if (ec != std::errc() || end != code.data() + code.size() || n < 0 || n > INT32_MAX) return fallback;
    return static_cast<int32_t>(n);
}

void AddProperty(Design& design, Initials& initials, std::vector<std::string>& seen, const std::string& name,
                 const std::string& value) {
    const std::string unescapedName = UnescapeKicad(name);
    if (std::find(seen.begin(), seen.end(), unescapedName) != seen.end()) return;
    seen.push_back(unescapedName);
    const Text stored = Store(design, unescapedName);
    design.addProperty(stored, Store(design, UnescapeKicad(value)), initials);
}

}  // namespace

std::string UnescapeKicad(std::string_view text) {
    static constexpr std::pair<std::string_view, std::string_view> escapes[] = {
        {"{slash}", "/"},  {"{backslash}", "\\"}, {"{dblquote}", "\""}, {"{quote}", "'"},
        {"{lt}", "<"},     {"{gt}", ">"},         {"{colon}", ":"},     {"{tab}", "\t"},
        {"{return}", "\n"}, {"{brace}", "{"},     {"{space}", " "},     {"{comma}", ","},
        {"{dollar}", "$"}, {"{tilde}", "~"},      {"{caret}", "^"},     {"{ampersand}", "&"},
        {"{hash}", "#"},   {"{bar}", "|"},        {"{at}", "@"},        {"{star}", "*"},
        {"{question}", "?"}, {"{percent}", "%"},
    };
    if (text.find('{') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        // "~{...}" is overbar markup, not an escape: it stays as written.
        if (text[i] == '{' && (i == 0 || text[i - 1] != '~')) {
            for (const auto& [escape, plain] : escapes) {
                if (text.substr(i, escape.size()) == escape) {
                    out += plain;
                    i += escape.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

void MapKicadNetlist(const KicadNetlist& netlist, Design& design, bool kicadNetNames) {
    design.titleblock[kTitle] = Store(design, UnescapeKicad(netlist.title));
    design.titleblock[kDate] = Store(design, UnescapeKicad(netlist.date));
    design.titleblock[kRevision] = Store(design, UnescapeKicad(netlist.rev));
    design.titleblock[kOrganization] = Store(design, UnescapeKicad(netlist.company));
    design.titleblock[kDocument] = Store(design, UnescapeKicad(netlist.source));
    for (int i = 0; i < 4; ++i) {
        design.titleblock[kAddress1 + i] = Store(design, UnescapeKicad(netlist.comments[i]));
    }

    std::vector<std::string> seen;
    for (const KicadComponent& kc : netlist.components) {
        Component c;
        c.reference = Store(design, UnescapeKicad(kc.ref));
        c.device = Store(design, UnescapeKicad(kc.value));
        const size_t colon = kc.footprint.find(':');
        c.type = Store(design, UnescapeKicad(colon == std::string::npos ? kc.footprint : kc.footprint.substr(colon + 1)));
        c.firstProperty = static_cast<uint32_t>(design.properties.size());
        seen.clear();
        for (const auto& [name, text] : kc.fields) AddProperty(design, c.propertyInitials, seen, name, text);
        for (const auto& [name, value] : kc.properties) AddProperty(design, c.propertyInitials, seen, name, value);
        c.propertyCount = static_cast<uint32_t>(design.properties.size()) - c.firstProperty;
        design.components.push_back(c);
    }

    const Text kindL = Store(design, "L");
    const Text kindN = Store(design, "N");
    for (const KicadNet& kn : netlist.nets) {
        Net n;
        const bool madeUp = !kicadNetNames && IsMadeUpName(kn.name);
        std::string_view name = kn.name;
        if (!madeUp && !name.empty() && name[0] == '/') name.remove_prefix(1);
        n.name = Store(design, UnescapeKicad(name));
        n.kind = madeUp ? kindN : kindL;
        n.number = NetNumber(kn.code, static_cast<int32_t>(design.nets.size() + 1));
        n.firstProperty = static_cast<uint32_t>(design.properties.size());
        if (!kn.netClass.empty() && kn.netClass != "Default") {
            const Text name = Store(design, "Class");
            design.addProperty(name, Store(design, UnescapeKicad(kn.netClass)), n.propertyInitials);
        }
        n.propertyCount = static_cast<uint32_t>(design.properties.size()) - n.firstProperty;
        n.firstPin = static_cast<uint32_t>(design.pins.size());
        for (const KicadNode& node : kn.nodes) {
            Pin p;
            p.reference = Store(design, UnescapeKicad(node.ref));
            p.number = Store(design, UnescapeKicad(node.pin));
            p.name = Store(design, UnescapeKicad(node.pinfunction));
            p.type = PinType(node.pintype);
            design.pins.push_back(p);
        }
        n.pinCount = static_cast<uint32_t>(design.pins.size()) - n.firstPin;
        design.nets.push_back(n);
    }
}

}  // namespace zorvik
