// What changed between two netlists, as the layout tool will see it: nets
// are matched by their pins as well as their names, so that renumbered
// unnamed nets, renames, splits and merges read as what they are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "compare/netlist.h"
#include "run/netlist_words.h"

namespace compare {

// One text of a record that changed; no value where it is absent on that side.
struct FieldChange {
    std::string subject;  // a component's reference or a net's name; empty for the header
    std::string field;    // "title", "dev", "lay", "block", ...
    std::optional<std::string> before;
    std::optional<std::string> after;
};

struct PinMove {
    std::string pin;  // "R12.2": the reference, a dot, the pin
    std::string from;
    std::string to;
};

struct NetPins {
    std::string name;
    std::vector<std::string> pins;
};

// A split: one old net whose pins went to several new ones. A merge: several
// old nets whose pins came together on one new net.
struct NetRegrouping {
    std::vector<std::string> before;
    std::vector<std::string> after;
    std::vector<PinMove> moves;
};

struct Rename {
    std::string before;
    std::string after;
};

struct PinOnNet {
    std::string pin;
    std::string net;
};

struct NetlistDifference {
    std::vector<FieldChange> header;
    std::vector<NetPins> componentsAdded;   // name: the reference; pins: "dev='...',typ='...'"
    std::vector<NetPins> componentsRemoved;
    std::vector<FieldChange> componentsChanged;
    std::vector<Rename> netsRenamed;
    std::vector<NetRegrouping> netsSplit;
    std::vector<NetRegrouping> netsMerged;
    std::vector<NetPins> netsAdded;
    std::vector<NetPins> netsRemoved;
    std::vector<PinMove> pinsMoved;  // those of no split or merge
    std::vector<PinOnNet> pinsAdded;
    std::vector<PinOnNet> pinsRemoved;
    std::vector<FieldChange> optionsChanged;
    size_t unnamedNetsRenumbered = 0;

    bool Empty() const;
};

struct CompareOptions {
    bool ignoreHeader = false;
};

NetlistDifference CompareNetlists(const Netlist& before, const Netlist& after, const CompareOptions& options);

// "R2" before "R10": the format's natural order (run/netlist_words.h).
using ::NaturalLess;

}  // namespace compare
