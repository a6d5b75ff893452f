// A Tarvex netlist as read back from its text: what the layout tool takes
// from the file. Every text lies in the file's bytes, which the netlist
// holds, since the format writes all of them unescaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/memory/large_pages.h"
#include "run/format/netlist_words.h"

namespace compare {

// A text of a record: where it starts in the netlist's bytes and how long it
// is, half the size of a view, since a large netlist holds millions of them
// (Netlist::view gives the text).
struct TextRef {
    uint32_t at = 0;
    uint32_t size = 0;
    bool empty() const { return size == 0; }
};

// A keyed item of an attribute group (x, y, lay, ...; an empty key is the
// keyless mirror item) or of a net option string (lay, clearance, ...,
// classclr).
struct Item {
    TextRef key;
    TextRef value;
};

// Where a record's items or pins stand in the netlist's one array of them
// (a netlist in memory holds far fewer than four billion of either).
struct Run {
    uint32_t first = 0;
    uint32_t count = 0;
};

struct Header {
    bool present = false;
    std::string_view title, date, document, revision;
    std::string_view organization;
    std::string_view address[4];
};

// A component record, .cmp (art='ART',dev='DEV',typ='TYP') 'REF' in the
// file: its texts follow one another, each after the words that stand
// between them (run/format/netlist_words.h).
struct Component {
    uint32_t at = 0;  // the first text's first byte: the article's, or the device's
    uint32_t articleSize = 0;
    uint32_t deviceSize = 0;
    uint32_t typeSize = 0;
    uint32_t referenceSize = 0;
    bool hasArticle = false;
    bool hasAttributes = false;
    Run attributes;  // in Netlist::items

    TextRef article() const { return {at, hasArticle ? articleSize : 0}; }
    TextRef device() const {
        return {hasArticle ? at + articleSize + static_cast<uint32_t>(DeviceAfterArticle.size()) : at, deviceSize};
    }
    TextRef type() const { return {device().at + deviceSize + static_cast<uint32_t>(TypeAfterDevice.size()), typeSize}; }
    TextRef reference() const {
        return {type().at + typeSize + static_cast<uint32_t>(ReferenceAfterType.size()), referenceSize};
    }
};

struct Block {
    std::string_view name;
    std::vector<std::string_view> references;
};

// A pin entry, 'REF' PIN; in the file: the pin (its number, or its name
// where it has none) starts after the quote and blank that end the
// reference.
struct Pin {
    uint32_t at = 0;  // the reference's first byte
    uint32_t referenceSize = 0;
    uint32_t pinSize = 0;

    TextRef reference() const { return {at, referenceSize}; }
    TextRef pin() const { return {at + referenceSize + static_cast<uint32_t>(PinAfterReference.size()), pinSize}; }
};

struct Net {
    TextRef name;
    bool hasOptions = false;
    Run options;  // in Netlist::items
    Run pins;     // in Netlist::pins
};

// The records sit in a few flat arrays, so that a netlist of hundreds of
// thousands of nets costs a few allocations, not one or two per record.
struct Netlist {
    Netlist() = default;
    Netlist(Netlist&&) = default;
    Netlist& operator=(Netlist&&) = default;
    Netlist(const Netlist&) = delete;  // the header's views point into this netlist's own bytes
    Netlist& operator=(const Netlist&) = delete;

    std::string_view view(TextRef t) const { return {text.data() + t.at, t.size}; }
    // The record text that `s`, a part of the netlist's bytes, is.
    TextRef refer(std::string_view s) const {
        return s.empty() ? TextRef{} : TextRef{static_cast<uint32_t>(s.data() - text.data()), static_cast<uint32_t>(s.size())};
    }

    std::span<const Item> AttributesOf(const Component& c) const { return {items.data() + c.attributes.first, c.attributes.count}; }
    std::span<const Item> OptionsOf(const Net& net) const { return {items.data() + net.options.first, net.options.count}; }
    std::span<const Pin> PinsOf(const Net& net) const { return {pins.data() + net.pins.first, net.pins.count}; }

    LargeVector<char> text;  // the file's bytes, which every view points into
    Header header;
    LargeVector<Component> components;
    bool hasBlockSection = false;
    std::vector<Block> blocks;
    LargeVector<Net> nets;
    LargeVector<Pin> pins;    // the nets' pins, net after net
    LargeVector<Item> items;  // the components' attributes and the nets' options, record after record
    // Places where the format itself cannot tell how a line splits (a quote
    // inside a quoted text, a separator inside a name): each says where and
    // how it was read. Empty when every record read with certainty.
    std::vector<std::string> ambiguities;
};

// "X" and one or more digits: a net the design left unnamed, written with its
// number.
bool IsUnnamedNetName(std::string_view name);

}  // namespace compare
