// Reading a design file into a Design.
#pragma once

#include <string>
#include <vector>

#include "design.h"

namespace zorvik {

// Reads and checks the JSON design file at `path`. On failure returns false and
// sets `error` to one line naming the file and, where the content is at fault,
// the line and column and what was expected there. With `kicadNetNames`, a
// KiCad netlist's unnamed nets keep the names KiCad gave them.
bool ReadDesign(const std::string& path, Design& design, std::string& error, bool kicadNetNames = false);

// What a run asks of the reading beyond the design itself.
struct DesignOptions {
    std::string projectFile;   // the KiCad project whose rules apply; empty: no rules
    bool withDefault = false;  // the Default class's values go to nets of no other class
    bool kicadNetNames = false;  // a KiCad netlist's unnamed nets keep KiCad's names
    std::vector<std::string> partNumberFields;  // fields a missing "Part Number" is taken from, in order
};

// The same, then the rules of `options.projectFile` go onto the nets (a bad
// project file fails the read, with the file, line and column) and the
// part numbers are taken from the fields named.
bool ReadDesign(const std::string& path, const DesignOptions& options, Design& design, std::string& error);

}  // namespace zorvik
