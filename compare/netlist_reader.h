// Reads a Tarvex netlist, as tarvexnet writes it or as a person may have
// edited it (LF line ends, extra blank lines between records).
#pragma once

#include <string>
#include <string_view>

#include "compare/netlist.h"

namespace compare {

// Reads `text`, the content of the file `path`. On failure returns false and
// sets `error` to one line: path:line:column, what was expected there and what
// was found.
bool ReadNetlist(const std::string& path, std::string_view text, Netlist& netlist, std::string& error);

// The same for bytes the caller has put in `netlist.text`.
bool ReadNetlistText(const std::string& path, Netlist& netlist, std::string& error);

// The same for a file on disk; messages name it `shownAs` when that is given.
bool ReadNetlistFile(const std::string& path, Netlist& netlist, std::string& error, const std::string& shownAs = "");

}  // namespace compare
