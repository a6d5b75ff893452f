// Holds the library's XML netlist reader to pugixml on arbitrary bytes:
// whatever it takes, pugixml must take too and read the same way, text for
// text and place for place, and XML's rules that pugixml does not hold
// (checked on pugixml's tree) must hold. The seeds are real netlists; the
// dictionary adds what those rules turn on (comment markers inside
// attribute values, text after the root, references).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/pugixml_netlist.h"
#include "zorvik/kicad/kicad_netlist.h"
#include "zorvik/design/source_position.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The library refuses these before the reader sees the file.
    if (text.find('\0') != std::string::npos || zorvik::FirstInvalidUtf8(text.data(), text.size()) < text.size()) {
        return 0;
    }
    zorvik::KicadNetlist ours(text);
    if (zorvik::ReadKicadXml(text, ours)) return 0;  // a fault
    zorvik::KicadNetlist tree(text);
    if (!oracle::PugixmlNetlist(text, tree).read()) std::abort();                         // pugixml refuses it
    if (!oracle::XmlRulesHold(text)) std::abort();                                          // XML forbids it
    if (oracle::NetlistTexts(ours) != oracle::NetlistTexts(tree)) std::abort();             // read two ways
    return 0;
}
