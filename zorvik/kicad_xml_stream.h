// KiCad's XML netlist read in one pass with no tree, for the plainly written
// files KiCad makes (see kicad_xml_stream.cpp).
#pragma once

#include <string>
#include <string_view>

#include "kicad_netlist.h"

namespace zorvik {

// Fills `netlist` from `text` and returns true; false, with `netlist` half
// filled, when the file is not written plainly enough for this pass.
bool ReadKicadXmlStream(std::string_view text, KicadNetlist& netlist);

// The reader that takes every file pugixml takes and words every fault,
// through a tree of the whole document: ReadKicadXml's way when the pass
// above gives up.
bool ReadKicadXmlTree(const std::string& path, std::string_view text, KicadNetlist& netlist, std::string& error);

}  // namespace zorvik
