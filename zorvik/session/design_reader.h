// Reading a design file into a Design.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "zorvik/design/design.h"
#include "zorvik/design/source_file.h"

namespace zorvik {

// Reads and checks the JSON design file at `path`. On failure returns false and
// sets `error` to one line naming the file and, where the content is at fault,
// the line and column and what was expected there. With `kicadNetNames`, a
// KiCad netlist's unnamed nets keep the names KiCad gave them.
bool ReadDesign(const std::string& path, Design& design, std::string& error, bool kicadNetNames = false);

// What a run asks of the reading beyond the design itself.
struct DesignOptions {
    std::string projectFile;   // the KiCad project whose rules apply; empty: no rules
    // The rules of the project the KiCad netlist came from: the .kicad_pro
    // named after the root schematic the netlist names, beside it, else
    // beside the netlist; when neither is there, the read fails naming both.
    bool projectRules = false;
    bool withDefault = false;  // the Default class's values go to nets of no other class
    bool kicadNetNames = false;  // a KiCad netlist's unnamed nets keep KiCad's names
    std::vector<std::string> partNumberFields;  // fields a missing "Part Number" is taken from, in order
    // The design's bytes, already read, taken over by the read; null: the
    // file at the path is read. The path names the design in messages.
    SourceBytes* given = nullptr;
    std::string variant;  // the KiCad design variant whose values the components take; empty: the base
    // The kicad-cli that exports a KiCad schematic or project given as the
    // design; empty: "kicad-cli" on PATH.
    std::string kicadCli;
    std::string shownName;  // how messages name the design file; empty: by its path
};

// The same, then the rules of `options.projectFile` go onto the nets (a bad
// project file fails the read, with the file, line and column) and the
// part numbers are taken from the fields named.
// What the library's command line asks of the reading.
inline DesignOptions OptionsOf(const LibraryArguments& args) {
    DesignOptions options;
    options.projectFile = args.rulesFile;
    options.projectRules = args.projectRules;
    options.withDefault = args.rulesDefault;
    options.kicadNetNames = args.kicadNetNames;
    options.partNumberFields = args.partNumberFields;
    options.variant = args.variant;
    options.kicadCli = args.kicadCli;
    return options;
}

// The line that says which project --project-rules found for the design at
// `path`: the first of the design's reader notices, and a line of the log file.
std::string ProjectUsedLine(const std::string& path, const std::string& projectFile);

// With `options.projectRules`, the project file found is `design.projectFile`.
// A KiCad schematic or project (NAME.kicad_sch, NAME.kicad_pro) is exported
// by kicad-cli, when there is one, and read with its project's rules (as
// with `projectRules`) unless `projectFile` names others; when kicad-cli
// fails, `quoted` gets what it printed, a line each.
bool ReadDesign(const std::string& path, const DesignOptions& options, Design& design, std::string& error,
                std::vector<std::string>* quoted = nullptr);

}  // namespace zorvik
