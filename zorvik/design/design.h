// The design as the library holds it: flat arrays of small records whose texts
// point into the design file's own bytes, or into a side store for the few
// texts that had to be unescaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/library/zorvik.h"
#include "source_file.h"

namespace zorvik {

// A text of the design. Texts are stored as an offset and a size; the top bit
// of the size says which of the two stores the offset points into.
struct Text {
    uint32_t offset = 0;
    uint32_t size = 0;  // top bit set: the text lives in Design::unescaped

    static constexpr uint32_t kInSideStore = 0x80000000u;
    uint32_t length() const { return size & ~kInSideStore; }

    // `text` appended to `sideStore`, as a text of that store.
    static Text AppendedTo(std::string& sideStore, std::string_view text) {
        const Text t{static_cast<uint32_t>(sideStore.size()), static_cast<uint32_t>(text.size()) | kInSideStore};
        sideStore.append(text);
        return t;
    }
};

struct Property {
    Text name;
    Text value;
    uint32_t namePrefix = 0;  // NamePrefix of the name
};

// A name's first four bytes as a number, zeros past its end. Two names with
// different prefixes differ, which a lookup can tell without reading the
// stored name, whose text lies elsewhere in memory.
inline uint32_t NamePrefix(const char* name) {
    uint32_t prefix = 0;
    for (int i = 0; i < 4 && name[i] != '\0'; ++i) prefix |= uint32_t{static_cast<unsigned char>(name[i])} << (8 * i);
    return prefix;
}
inline uint32_t NamePrefix(std::string_view name) {
    uint32_t prefix = 0;
    for (size_t i = 0; i < 4 && i < name.size(); ++i) prefix |= uint32_t{static_cast<unsigned char>(name[i])} << (8 * i);
    return prefix;
}

// The first bytes of a record's property names as a set of 64 bits, a bit
// for each value of a byte's low six bits (so "Lay" and "lay" differ). Most
// lookups ask for a name that the record cannot hold by this test, and are
// answered without a look at its properties, whose texts lie elsewhere in
// memory. An empty name counts as its ending zero.
using Initials = uint64_t;
inline Initials InitialBit(const char* name) { return Initials{1} << (static_cast<unsigned char>(name[0]) & 63); }
inline Initials InitialBit(std::string_view name) {
    return Initials{1} << (name.empty() ? 0 : static_cast<unsigned char>(name[0]) & 63);
}

struct Component {
    Text reference;
    Text device;
    Text type;
    uint32_t firstProperty = 0;
    uint32_t propertyCount = 0;
    Initials propertyInitials = 0;  // InitialBit of every property name

    // No texts and no properties: written as a component all the same.
    bool holdsNothing() const {
        return reference.length() == 0 && device.length() == 0 && type.length() == 0 && propertyCount == 0;
    }
};

// Components that hold nothing, one after another, are kept as one record:
// the record `component` stands for itself and `copies` more after it. A
// file of nothing else (three bytes a component in JSON) would otherwise
// take far more memory than the file.
struct EmptyRun {
    uint32_t component = 0;
    uint32_t copies = 0;
};

struct Pin {
    Text reference;
    Text number;
    Text name;
    uint8_t type = 4;
};

struct Net {
    Text name;
    Text kind;
    int32_t number = 0;
    uint32_t firstProperty = 0;
    uint32_t propertyCount = 0;
    Initials propertyInitials = 0;  // InitialBit of every property name
    uint32_t firstPin = 0;
    uint32_t pinCount = 0;
};

// The titleblock's texts, in the order of their symbols from
// SymbolTitleDocument on.
enum TitleField : int {
    kDocument, kDate, kRevision, kTitle, kOrganization,
    kAddress1, kAddress2, kAddress3, kAddress4, kTitleFieldCount
};
// The symbol that names a titleblock text.
constexpr int32_t TitleSymbol(TitleField field) { return int32_t{SymbolTitleDocument} + int32_t{field}; }
static_assert(TitleSymbol(kDocument) == SymbolTitleDocument);
static_assert(TitleSymbol(kDate) == SymbolTitleDate);
static_assert(TitleSymbol(kRevision) == SymbolTitleRevision);
static_assert(TitleSymbol(kTitle) == SymbolTitle);
static_assert(TitleSymbol(kOrganization) == SymbolTitleOrganization);
static_assert(TitleSymbol(kAddress1) == SymbolTitleAddress1);
static_assert(TitleSymbol(kAddress4) == SymbolTitleAddress4);
static_assert(TitleSymbol(TitleField(kTitleFieldCount - 1)) == SymbolTitleAddress4);

struct Design {
    SourceBytes source;              // the design file's bytes, then zero padding
    std::string unescaped;           // texts that held escapes, unescaped
    Text titleblock[kTitleFieldCount];
    std::vector<Component> components;
    std::vector<EmptyRun> emptyRuns;  // by component, each with copies
    std::vector<Net> nets;
    std::vector<Pin> pins;
    std::vector<Property> properties;
    // What the readers changed and the run should be told of, a line each
    // naming the file and the place.
    std::vector<std::string> readerNotices;
    // A line the session log file gets too (standard error has it, with the
    // file's name, among the notices): which design variants a KiCad
    // netlist has when none was chosen. Empty: none.
    // What the design holds that cannot be right, as session log lines
    // ("Error: ... Please correct this"); the run goes on, and the formatter
    // writes them and raises its status.
    std::vector<std::string> faults;
    bool fromKicad = false;  // read from a KiCad netlist
    std::string schematic;   // a KiCad netlist's root schematic, as it names it; empty: none named
    std::string projectFile;  // the KiCad project whose rules were applied; empty: none

    // Adds a component; one that holds nothing after another such is only
    // counted. True when a record was added.
    bool addComponent(const Component& c) {
        if (c.holdsNothing() && !components.empty() && components.back().holdsNothing()) {
            const auto last = static_cast<uint32_t>(components.size() - 1);
            if (emptyRuns.empty() || emptyRuns.back().component != last) emptyRuns.push_back({last, 0});
            ++emptyRuns.back().copies;
            return false;
        }
        components.push_back(c);
        return true;
    }

    // Every component, each copy of a run counted.
    size_t componentCount() const {
        size_t count = components.size();
        for (const EmptyRun& run : emptyRuns) count += run.copies;
        return count;
    }

    // Adds a property of the record whose initials are `initials`.
    void addProperty(Text name, Text value, Initials& initials) {
        const std::string_view stored = view(name);
        properties.push_back({name, value, NamePrefix(stored)});
        initials |= InitialBit(stored);
    }

    // A copy of `text` in the side store.
    Text keep(std::string_view text) { return Text::AppendedTo(unescaped, text); }

    std::string_view view(Text t) const {
        const char* store = (t.size & Text::kInSideStore) ? unescaped.data() : source.data();
        return std::string_view(store + t.offset, t.length());
    }

    // The property called exactly `name` (a zero-ended text) among `count`
    // properties from `first`, or nullptr when there is none. Lookups are many
    // and mostly miss, so the name is compared as it is read, without first
    // measuring it; a stored name holds no zero byte, so the two agree exactly
    // when the stored name ends where `name` does.
    const Property* findProperty(uint32_t first, uint32_t count, const char* name) const {
        const uint32_t prefix = NamePrefix(name);
        for (uint32_t i = first; i < first + count; ++i) {
            if (properties[i].namePrefix != prefix) continue;
            const std::string_view stored = view(properties[i].name);
            size_t n = 0;
            while (n < stored.size() && stored[n] == name[n]) ++n;
            if (n == stored.size() && name[n] == '\0') return &properties[i];
        }
        return nullptr;
    }
};

}  // namespace zorvik
