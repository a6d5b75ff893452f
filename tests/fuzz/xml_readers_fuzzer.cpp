// Holds the two readers of KiCad's XML netlists to each other on arbitrary
// bytes: whatever the one-pass reader takes, the pugixml reader must take
// too and read the same way, text for text and place for place. The seeds
// are real netlists; the dictionary adds what XML's rules turn on (comment
// markers inside attribute values, text after the root, references).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "zorvik/kicad_netlist.h"
#include "zorvik/kicad_xml_stream.h"
#include "zorvik/source_position.h"

namespace {

// Every text of the neutral form, with its counts and places.
std::vector<std::string> Texts(const zorvik::KicadNetlist& netlist) {
    std::vector<std::string> texts;
    const auto add = [&](zorvik::Text t) { texts.emplace_back(netlist.view(t)); };
    for (zorvik::Text t : {netlist.title, netlist.date, netlist.rev, netlist.company, netlist.source}) add(t);
    for (zorvik::Text t : netlist.comments) add(t);
    for (const auto& c : netlist.components) {
        add(c.ref), add(c.value), add(c.footprint);
        texts.push_back(std::to_string(c.at) + " " + std::to_string(c.fieldCount) + " " + std::to_string(c.propertyCount));
    }
    for (const auto& f : netlist.fields) add(f.name), add(f.value);
    for (const auto& p : netlist.properties) add(p.name), add(p.value);
    for (const auto& n : netlist.nets) {
        add(n.code), add(n.name), add(n.netClass);
        texts.push_back(std::to_string(n.hasCode) + " " + std::to_string(n.codeAt) + " " + std::to_string(n.nodeCount));
    }
    for (const auto& n : netlist.nodes) add(n.ref), add(n.pin), add(n.pinfunction), texts.push_back(std::to_string(n.type));
    texts.push_back(std::to_string(netlist.firstControlAt));
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The library refuses these before either reader sees the file.
    if (text.find('\0') != std::string::npos || zorvik::FirstInvalidUtf8(text.data(), text.size()) < text.size()) {
        return 0;
    }
    zorvik::KicadNetlist fast(text);
    if (!zorvik::ReadKicadXmlStream(text, fast)) return 0;
    zorvik::KicadNetlist tree(text);
    std::string error;
    if (!zorvik::ReadKicadXmlTree("design.xml", text, tree, error)) std::abort();  // taken by one reader only
    if (Texts(fast) != Texts(tree)) std::abort();                                  // read two ways
    return 0;
}
