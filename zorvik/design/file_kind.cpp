#include "file_kind.h"

#include <cctype>

#include "run/text/text_start.h"
#include "run/format/netlist_words.h"

namespace zorvik {
namespace {

constexpr const char* kExportNetlist = "File \u2192 Export \u2192 Netlist, or kicad-cli sch export netlist";
// What makes the tool export a NAME.kicad_sch or NAME.kicad_pro itself.
constexpr const char* kInstallKicadCli =
    "or install kicad-cli (in the package kicad) or name it with --kicad-cli FILE, and the tool runs it on "
    "NAME.kicad_sch or NAME.kicad_pro";

// The text after a UTF-8 byte order mark and leading white space.
std::string_view Start(std::string_view text) { return text.substr(ContentStart(text)); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[text.size() - suffix.size() + i]);
        if (std::tolower(c) != suffix[i]) return false;
    }
    return true;
}

// "(kicad_sch" and the like, blanks allowed after the parenthesis.
bool OpensWith(std::string_view text, std::string_view head) {
    if (text.empty() || text[0] != '(') return false;
    text.remove_prefix(1);
    while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n')) {
        text.remove_prefix(1);
    }
    if (!StartsWith(text, head)) return false;
    text.remove_prefix(head.size());
    return text.empty() || !(std::isalnum(static_cast<unsigned char>(text[0])) || text[0] == '_');
}

// A table of values separated by commas, semicolons or tabs: its first line
// starts like a cell (a letter, a digit or a quote) and holds a separator.
// No design starts so: JSON opens with "{", KiCad's netlists with "(" or "<".
bool LooksLikeTable(std::string_view text) {
    if (text.empty()) return false;
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (!std::isalnum(first) && first != '"') return false;
    const std::string_view line = text.substr(0, text.find('\n'));
    return line.find_first_of(",;\t") != std::string_view::npos;
}

// What the bytes plainly are, when they are no text of a design at all.
std::string Kind(std::string_view start) {
    if (OpensWith(start, "kicad_sch")) {
        return std::string("a KiCad schematic; export a netlist from it: ") + kExportNetlist + "; " + kInstallKicadCli;
    }
    if (StartsWith(start, "EESchema Schematic File")) {
        return std::string("a KiCad schematic; export a netlist from it: ") + kExportNetlist;
    }
    if (OpensWith(start, "kicad_pcb")) {
        return std::string("a KiCad board, not a netlist; export the netlist from its schematic: ") + kExportNetlist;
    }
    // KiCad 4's and earlier netlist: "# EESchema Netlist Version 1.1 ...".
    if (StartsWith(start, "# EESchema Netlist")) {
        return std::string("a KiCad netlist in the legacy format of KiCad 4 and earlier, which is not read; open the "
                           "schematic in KiCad 5 or later and export the netlist again: ") + kExportNetlist;
    }
    // A netlist of ours opens with its titleblock header or, without one,
    // with the line that names the format; its component list follows.
    if (StartsWith(start, "|") && (StartsWith(start, IdentificationLine) ||
                                   start.substr(0, 64 * 1024).find(ComponentListBanner) != std::string_view::npos)) {
        return "a netlist in the format this tool writes, not a design; tarvexnet-cli diff compares two netlists";
    }
    if (StartsWith(start, "%PDF-")) return "a PDF document, not a design";
    if (StartsWith(start, "PK\x03\x04")) return "a ZIP archive (such as an office document), not a design";
    if (StartsWith(start, "\x1F\x8B")) return "a gzip-compressed file, not a design; unpack it first";
    if (LooksLikeTable(start)) return "a table of separated values (such as a bill of materials), not a design";
    return "";
}

}  // namespace

std::string NotADesign(std::string_view text, const std::string& path) {
    const std::string_view start = Start(text);
    if (EndsWith(path, ".kicad_pro") && StartsWith(start, "{")) {
        return std::string("a KiCad project file, not a design; give it with --rules, and the netlist exported from "
                           "the schematic as the design; ") + kInstallKicadCli;
    }
    return Kind(start);
}

std::string NotAProject(std::string_view text) {
    const std::string_view start = Start(text);
    if (start.empty() || StartsWith(start, "{")) return "";
    if (OpensWith(start, "export") || (StartsWith(start, "<") && start.substr(0, 512).find("<export") != std::string_view::npos)) {
        return "a KiCad netlist";
    }
    if (StartsWith(start, "# EESchema Netlist")) return "a KiCad netlist";
    if (StartsWith(start, "EESchema Schematic File") || OpensWith(start, "kicad_sch")) return "a KiCad schematic";
    if (OpensWith(start, "kicad_pcb")) return "a KiCad board";
    if (StartsWith(start, "%PDF-")) return "a PDF document";
    if (StartsWith(start, "PK\x03\x04")) return "a ZIP archive";
    if (StartsWith(start, "\x1F\x8B")) return "a gzip-compressed file";
    return "not one";
}

}  // namespace zorvik
