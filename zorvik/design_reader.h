// Reading a design file into a Design.
#pragma once

#include <string>

#include "design.h"

namespace zorvik {

// Reads and checks the JSON design file at `path`. On failure returns false and
// sets `error` to one line naming the file and, where the content is at fault,
// the line and column and what was expected there. With `kicadNetNames`, a
// KiCad netlist's unnamed nets keep the names KiCad gave them.
bool ReadDesign(const std::string& path, Design& design, std::string& error, bool kicadNetNames = false);

// The design rules a run takes from a KiCad project file, if any.
struct DesignRules {
    std::string projectFile;   // empty: no rules
    bool withDefault = false;  // the Default class's values go to nets of no other class
};

// The same, then the rules of `rules.projectFile` go onto the nets; a bad
// project file fails the read, with the file, line and column.
bool ReadDesign(const std::string& path, const DesignRules& rules, Design& design, std::string& error,
                bool kicadNetNames = false);

}  // namespace zorvik
