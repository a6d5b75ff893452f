// Files that are plainly something other than a design, told by their first
// bytes (and a project file by its name), so that the person hears what the
// file is rather than where its grammar breaks.
#pragma once

#include <string>
#include <string_view>

namespace zorvik {

// What the file is, and what to do, when it is known not to be a design,
// such as "a PDF document, not a design"; empty otherwise.
std::string NotADesign(std::string_view text, const std::string& path);

// For a file given as a KiCad project file: what it is when it is plainly
// not one ("a KiCad netlist"), "" when it may be one.
std::string NotAProject(std::string_view text);

}  // namespace zorvik
