// A Tarvex netlist as read back from its text: what the layout tool takes
// from the file. Every text is a view into the file's bytes, which the
// netlist holds, since the format writes all of them unescaped.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace compare {

// A keyed item of an attribute group (x, y, lay, ...; an empty key is the
// keyless mirror item) or of a net option string (lay, clearance, ...,
// classclr).
struct Item {
    std::string_view key;
    std::string_view value;
};

struct Header {
    bool present = false;
    std::string_view title, date, document, revision;
    std::string_view organization;
    std::string_view address[4];
};

struct Component {
    std::string_view reference;
    std::string_view device;
    std::string_view type;
    std::string_view article;
    bool hasArticle = false;
    bool hasAttributes = false;
    std::vector<Item> attributes;
    size_t line = 0;
};

struct Block {
    std::string_view name;
    std::vector<std::string_view> references;
    size_t line = 0;
};

struct Pin {
    std::string_view reference;
    std::string_view pin;  // the pin number, or its name where it has none
};

struct Net {
    std::string_view name;
    bool hasOptions = false;
    std::vector<Item> options;
    std::vector<Pin> pins;
    size_t line = 0;
};

struct Netlist {
    std::shared_ptr<const std::string> text;  // the bytes every view points into
    Header header;
    std::vector<Component> components;
    bool hasBlockSection = false;
    std::vector<Block> blocks;
    std::vector<Net> nets;
    // Places where the format itself cannot tell how a line splits (a quote
    // inside a quoted text, a separator inside a name): each says where and
    // how it was read. Empty when every record read with certainty.
    std::vector<std::string> ambiguities;
};

// "X" and one or more digits: a net the design left unnamed, written with its
// number.
bool IsUnnamedNetName(std::string_view name);

}  // namespace compare
