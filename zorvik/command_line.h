// The library's command line: one text, split into words as a shell would for
// simple cases, then read as a design path and options.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// Blanks and tabs separate words; a double-quoted stretch belongs to one word;
// inside double quotes \" stands for a quote and \\ for a backslash. Returns
// false, with `error` set, on a quote that is never closed.
bool SplitCommandLine(std::string_view text, std::vector<std::string>& words, std::string& error);

struct LibraryArguments {
    std::string design;
    std::string logFile;  // empty: the session log goes to standard error only
    std::string rulesFile;  // --rules FILE.kicad_pro; empty: none
    bool projectRules = false;  // --project-rules: the rules of the project the netlist came from
    bool rulesDefault = false;  // --rules-default
    bool kicadNetNames = false;  // KiCad's unnamed nets keep KiCad's names
    std::vector<std::string> partNumberFields;  // --part-number-field FIELD, in the order given, each once
    std::string variant;  // --variant NAME: the KiCad design variant to write; empty: the base design
    std::string kicadCli;  // --kicad-cli FILE: the kicad-cli that exports a KiCad project; empty: the one on PATH
};

// Reads the words: exactly one design path, and optionally --log FILE,
// --rules FILE or --project-rules, --rules-default (which needs one of them),
// --kicad-net-names, --part-number-field FIELD (any number of times) and
// --variant NAME and --kicad-cli FILE.
bool ParseLibraryArguments(std::string_view text, LibraryArguments& arguments, std::string& error);

// Reads --rules FILE, --project-rules or --rules-default at words[i], moving
// i past what it took; rules_arguments.cpp.
bool ParseRulesOption(const std::vector<std::string>& words, size_t& i, LibraryArguments& arguments,
                      std::string& error);

}  // namespace zorvik
