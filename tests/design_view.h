// A design's components, nets and pins as the layout tool must find them in
// the netlist, taken through the netlister library's functions alone (not
// through the section writers): references, device names, types (the device
// name where a type is empty), net names as each kind of net is named, and
// each pin's number (its name where the number is empty), cut as the library
// cuts its texts. Used to check that every netlist written reads back to its
// design.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "compare/netlist.h"
#include "run/library/zorvik.h"

struct ViewedPin {
    std::string reference;
    std::string pin;
};

struct ViewedNet {
    std::string name;
    int32_t nameLength = 0;  // the whole name's length: longer names are written whole, not cut
    std::vector<ViewedPin> pins;
};

struct ViewedComponent {
    std::string reference;
    std::string device;
    std::string type;
};

struct DesignView {
    std::vector<ViewedComponent> components;
    std::vector<ViewedNet> nets;
    // Whether a text the netlist writes (a symbol, a titleblock field, or a
    // property the sections ask for) holds a line break: written as it is,
    // it ends a record early.
    bool textsHoldLineBreaks = false;
};

namespace design_view_detail {

// The part and net properties the sections read, under both names.
inline const std::vector<std::string>& WrittenPropertyNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {"Article", "Part Number", "Varenummer", "Block", "X", "Y", "Layer", "Direction",
                                      "Mirror", "Height", "Lambda", "Room", "Kind", "Mwatt", "Compstatus", "Alternate",
                                      "Minlen", "Maxlen", "Lay", "Clearance", "Plane", "Impedance", "Mindelay",
                                      "Maxdelay", "PowerLen", "Powerminlen", "Negshape", "Current", "Tfall", "Tperiod",
                                      "Tpulse", "Trise", "Trackwidth", "Matchdelay", "Matchlen", "Matchnetdelay",
                                      "Matchnetlen", "Imptol", "Matchnetlentol", "Matchnetdelaytol", "Laycrossdist",
                                      "Laycrossseglen", "Laycrosstotlen", "Maxcross", "Starpoint", "Stublen", "Termlen",
                                      "Tracksha", "Vianum", "Viasha", "Viastack", "Class", "Classclr"};
        const size_t count = n.size();
        for (size_t k = 0; k < count; ++k) {
            std::string lower = n[k];
            for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            n.push_back(lower);
        }
        return n;
    }();
    return names;
}

inline bool HasLineBreak(const char* text) {
    for (; *text != '\0'; ++text) {
        if (*text == '\n' || *text == '\r') return true;
    }
    return false;
}

}  // namespace design_view_detail

// Starts the library on `commandLine` with `scratchOutput` as the output (a
// file the view never keeps) and walks the design. False when the design does
// not load.
inline bool ViewDesign(const std::string& commandLine, const std::string& scratchOutput, bool sortedNets,
                       DesignView& view) {
    view = DesignView{};
    if (InitNetDLL(commandLine.c_str(), scratchOutput.c_str(), nullptr, nullptr) != 0) return false;
    SetCharSet("0123456789");
    SetNumberWidth(5);
    char buffer[ZorvikBufferSize];
    bool& breaks = view.textsHoldLineBreaks;
    auto copy = [&buffer, &breaks](int32_t symbol) {
        CopySymbol(symbol, buffer);
        breaks = breaks || design_view_detail::HasLineBreak(buffer);
        return std::string(buffer);
    };
    auto checkProperties = [&buffer, &breaks](int32_t (*lookup)(const char*, char*)) {
        for (const std::string& name : design_view_detail::WrittenPropertyNames()) {
            buffer[0] = '\0';
            lookup(name.c_str(), buffer);
            breaks = breaks || design_view_detail::HasLineBreak(buffer);
        }
    };
    for (int32_t symbol = 25; symbol <= 33; ++symbol) copy(symbol);
    while (LoadInstance() != 0) {
        ViewedComponent c;
        CopySymbol(3, buffer);
        PadSpaces(buffer, CLen(buffer));
        c.reference = buffer;
        c.device = copy(7);
        c.type = copy(8);
        if (c.type.empty()) c.type = c.device;
        breaks = breaks || design_view_detail::HasLineBreak(c.reference.c_str());
        checkProperties(GetNamedPartProperty);
        view.components.push_back(std::move(c));
    }
    if (sortedNets) SortNets();
    const int32_t count = GetNetCount();
    for (int32_t k = 0; k < count; ++k) {
        MakeNetCurrent(k);
        ViewedNet net;
        switch (GetStandardSymbol(2)) {
            case 'L':
            case 'P':
            case 'S':
                net.name = copy(0);
                net.nameLength = SymbolLength(0);
                break;
            case 'N':
            case 'U':
                net.name = "X" + copy(10);
                net.nameLength = static_cast<int32_t>(net.name.size());
                break;
            default:
                break;
        }
        checkProperties(GetNamedNetProperty);
        for (int32_t more = FirstNetPin(); more != 0; more = NextNetPin()) {
            ViewedPin pin{copy(3), copy(4)};
            if (pin.pin.empty()) pin.pin = copy(5);
            net.pins.push_back(std::move(pin));
        }
        view.nets.push_back(std::move(net));
    }
    NetDLLCleanup();
    return true;
}

// Where a netlist read back differs from the view, or empty when it holds
// the same components, nets and pins in the same order.
inline std::string FirstDifference(const DesignView& view, const compare::Netlist& netlist) {
    auto quoted = [](std::string_view s) { return "'" + std::string(s) + "'"; };
    if (view.components.size() != netlist.components.size()) {
        return std::to_string(netlist.components.size()) + " components read, the design has " +
               std::to_string(view.components.size());
    }
    for (size_t n = 0; n < view.components.size(); ++n) {
        const ViewedComponent& v = view.components[n];
        const compare::Component& c = netlist.components[n];
        const std::string_view reference = netlist.view(c.reference());
        const std::string_view device = netlist.view(c.device());
        const std::string_view type = netlist.view(c.type());
        if (v.reference != reference || v.device != device || v.type != type) {
            return "component " + std::to_string(n + 1) + ": read " + quoted(reference) + " " + quoted(device) +
                   " " + quoted(type) + ", the design has " + quoted(v.reference) + " " + quoted(v.device) + " " +
                   quoted(v.type);
        }
    }
    if (view.nets.size() != netlist.nets.size()) {
        return std::to_string(netlist.nets.size()) + " nets read, the design has " + std::to_string(view.nets.size());
    }
    for (size_t n = 0; n < view.nets.size(); ++n) {
        const ViewedNet& v = view.nets[n];
        const compare::Net& net = netlist.nets[n];
        const std::span<const compare::Pin> pins = netlist.PinsOf(net);
        // A name longer than a buffer is written whole: its first bytes are
        // what the library copies.
        const std::string_view name = netlist.view(net.name);
        const bool nameMatches = name.size() == static_cast<size_t>(v.nameLength) && name.starts_with(v.name);
        if (!nameMatches) return "net " + std::to_string(n + 1) + ": read " + quoted(name) + ", the design has " + quoted(v.name);
        if (v.pins.size() != pins.size()) {
            return "net " + quoted(v.name) + ": " + std::to_string(pins.size()) + " pins read, the design has " +
                   std::to_string(v.pins.size());
        }
        for (size_t p = 0; p < v.pins.size(); ++p) {
            const std::string_view reference = netlist.view(pins[p].reference());
            const std::string_view pin = netlist.view(pins[p].pin());
            if (v.pins[p].reference != reference || v.pins[p].pin != pin) {
                return "net " + quoted(v.name) + ", pin " + std::to_string(p + 1) + ": read " +
                       quoted(reference) + " " + quoted(pin) + ", the design has " +
                       quoted(v.pins[p].reference) + " " + quoted(v.pins[p].pin);
            }
        }
    }
    return "";
}

// Whether a text of the view holds a single quote: the format writes such
// texts unescaped, and where one also holds what reads as a separator, no
// reader can always tell where it ends.
inline bool ViewHoldsQuotes(const DesignView& view) {
    auto has = [](const std::string& s) { return s.find('\'') != std::string::npos; };
    for (const ViewedComponent& c : view.components) {
        if (has(c.reference) || has(c.device) || has(c.type)) return true;
    }
    for (const ViewedNet& n : view.nets) {
        if (has(n.name)) return true;
        for (const ViewedPin& p : n.pins) {
            if (has(p.reference) || has(p.pin)) return true;
        }
    }
    return false;
}
