// A JSON design as the library's reader takes it, every record and text in
// one line each, or the one line of its fault: two ways of reading a file
// agree exactly when these agree. Reaches the library's inside.
#pragma once

#include <string>

#include "run/text/source_fault.h"
#include "zorvik/design/design.h"
#include "zorvik/json/json_design.h"

inline std::string DesignRecords(const zorvik::Design& d) {
    std::string out;
    const auto text = [&](zorvik::Text t) { return "'" + std::string(d.view(t)) + "'"; };
    const auto properties = [&](uint32_t first, uint32_t count) {
        std::string s;
        for (uint32_t i = first; i < first + count; ++i) {
            s += " " + text(d.properties[i].name) + "=" + text(d.properties[i].value);
        }
        return s;
    };
    for (const zorvik::Text t : d.titleblock) out += "title " + text(t) + "\n";
    size_t run = 0;
    for (size_t i = 0; i < d.components.size(); ++i) {
        const zorvik::Component& c = d.components[i];
        uint32_t copies = 0;
        if (run < d.emptyRuns.size() && d.emptyRuns[run].component == i) copies = d.emptyRuns[run++].copies;
        out += "component " + text(c.reference) + " " + text(c.device) + " " + text(c.type) +
               properties(c.firstProperty, c.propertyCount) + " x" + std::to_string(copies + 1) + "\n";
    }
    for (const zorvik::Net& n : d.nets) {
        out += "net " + text(n.name) + " " + text(n.kind) + " " + std::to_string(n.number) +
               properties(n.firstProperty, n.propertyCount) + "\n";
        for (uint32_t i = n.firstPin; i < n.firstPin + n.pinCount; ++i) {
            const zorvik::Pin& p = d.pins[i];
            out += "  pin " + text(p.reference) + " " + text(p.number) + " " + text(p.name) + " " +
                   std::to_string(p.type) + "\n";
        }
    }
    return out;
}

// The records of the JSON design in the file `path`, read with `windowing`.
inline std::string JsonRecords(const std::string& path, const zorvik::JsonWindowing& windowing) {
    zorvik::Design design;
    std::string error;
    if (!design.source.load(path, error)) return "not loaded: " + error;
    if (zorvik::HoldsNoJson({design.source.data(), design.source.size()})) return "empty";
    if (const auto fault = zorvik::ReadJsonDesign(design, windowing)) return FaultLine("design", *fault);
    return DesignRecords(design);
}

// Read whole, or cut into windows of about `bytes` each.
inline constexpr zorvik::JsonWindowing kWhole{SIZE_MAX, SIZE_MAX};
inline zorvik::JsonWindowing Windows(size_t bytes) { return {0, bytes}; }
