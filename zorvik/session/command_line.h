// The library's command line: one text, split into words as a shell would for
// simple cases, then read as a design path and options.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/library/library_switches.h"

namespace zorvik {

// Blanks and tabs separate words; a double-quoted stretch belongs to one word;
// inside double quotes \" stands for a quote and \\ for a backslash. Returns
// false, with `error` set, on a quote that is never closed.
bool SplitCommandLine(std::string_view text, std::vector<std::string>& words, std::string& error);

// The design and the library's switches (run/library/library_switches.h).
struct LibraryArguments : LibrarySwitches {
    std::string design;
};

// Reads the words: exactly one design path and the library's switches
// (run/library/library_switches.h), --rules-default needing --rules FILE or
// --project-rules.
bool ParseLibraryArguments(std::string_view text, LibraryArguments& arguments, std::string& error);

}  // namespace zorvik
