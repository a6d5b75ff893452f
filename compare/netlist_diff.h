// What changed between two netlists, as the layout tool will see it: nets
// are matched by their pins as well as their names, so that renumbered
// unnamed nets, renames, splits and merges read as what they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/netlist.h"
#include "run/format/netlist_words.h"

namespace compare {

// One text of a record that changed; no value where it is absent on that side.
struct FieldChange {
    std::string subject;  // a component's reference or a net's name; empty for the header
    std::string field;    // "title", "dev", "lay", "block", ...
    std::optional<std::string> before;
    std::optional<std::string> after;
};

// The difference holds places in the two netlists, not their texts (two
// different boards of 100 MB differ in millions of pins): a component or
// net by its place in its netlist's records, a pin by its place in
// Netlist::pins. The report writers read the texts, so the netlists must
// outlive the difference.
constexpr uint32_t kNoBlock = UINT32_MAX;

// A component of one side and its key: the reference, numbered from its
// second occurrence on ("R1 (#2)").
struct ComponentEntry {
    uint32_t component = 0;
    uint32_t occurrence = 1;
};

// A component on both sides whose record changed, with the blocks it
// stands in on each (kNoBlock: none); its key is the new side's.
struct ComponentPair {
    uint32_t before = 0;
    uint32_t after = 0;
    uint32_t occurrence = 1;
    uint32_t blockBefore = kNoBlock;
    uint32_t blockAfter = kNoBlock;
};

struct NetPair {
    uint32_t before = 0;
    uint32_t after = 0;
};

// A pin of the new netlist that left net `from` of the old one for `to`.
struct PinMove {
    uint32_t pin = 0;
    uint32_t from = 0;
    uint32_t to = 0;
};

// A split: one old net whose pins went to several new ones. A merge: several
// old nets whose pins came together on one new net. The nets in the order
// the report names them.
struct NetRegrouping {
    std::vector<uint32_t> before;
    std::vector<uint32_t> after;
    std::vector<PinMove> moves;
};

struct NetlistDifference {
    const Netlist* before = nullptr;
    const Netlist* after = nullptr;
    std::vector<FieldChange> header;
    std::vector<ComponentEntry> componentsAdded;    // of the new netlist
    std::vector<ComponentEntry> componentsRemoved;  // of the old one
    std::vector<ComponentPair> componentsChanged;
    size_t componentChanges = 0;  // the changed texts of componentsChanged
    std::vector<NetPair> netsRenamed;
    std::vector<NetRegrouping> netsSplit;
    std::vector<NetRegrouping> netsMerged;
    std::vector<uint32_t> netsAdded;    // of the new netlist
    std::vector<uint32_t> netsRemoved;  // of the old one
    std::vector<PinMove> pinsMoved;     // those of no split or merge
    std::vector<uint32_t> pinsAdded;    // of the new netlist's pins
    std::vector<uint32_t> pinsRemoved;  // of the old one's
    std::vector<NetPair> optionsChanged;
    size_t optionChanges = 0;  // the changed options of optionsChanged
    size_t unnamedNetsRenumbered = 0;

    bool Empty() const;
};

// The changed texts of a component, and of a net's options, in the
// report's order.
std::vector<FieldChange> ComponentChanges(const NetlistDifference& d, const ComponentPair& pair);
std::vector<FieldChange> OptionChanges(const NetlistDifference& d, const NetPair& pair);

// A component's key; a pin as "REF.PIN"; the net of each pin.
std::string ComponentKey(const Netlist& netlist, const ComponentEntry& entry);
std::string PinText(const Netlist& netlist, uint32_t pin);
std::vector<uint32_t> NetOfEachPin(const Netlist& netlist);

struct CompareOptions {
    bool ignoreHeader = false;
};

NetlistDifference CompareNetlists(const Netlist& before, const Netlist& after, const CompareOptions& options);

// "R2" before "R10": the format's natural order (run/format/netlist_words.h).
using ::NaturalLess;

}  // namespace compare
