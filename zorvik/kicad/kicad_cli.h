// A KiCad project given as the design: its netlist is exported by KiCad's
// own kicad-cli into a private temporary folder and read from there.
#pragma once

#include <string>
#include <vector>

namespace zorvik {

// Whether `path` names a KiCad schematic or project (NAME.kicad_sch,
// NAME.kicad_pro), told by its name.
bool NamesKicadProject(const std::string& path);

// The netlist kicad-cli exports from a project's root schematic. The file
// and its folder are removed when this ends, and by the signals that end
// the process while they exist.
class KicadCliExport {
public:
    KicadCliExport() = default;
    KicadCliExport(const KicadCliExport&) = delete;
    KicadCliExport& operator=(const KicadCliExport&) = delete;
    ~KicadCliExport();

    // Finds kicad-cli (`program`, else "kicad-cli" on PATH) and runs it on
    // the root schematic of `design`, with `variant` when not empty. False
    // when there is no kicad-cli to run (`missing` set, `error` empty: the
    // design is refused as what it is) or when the export fails: `error`
    // is a line naming the design and why, and `printed` what kicad-cli
    // printed, a line each.
    bool run(const std::string& design, const std::string& program, const std::string& variant, bool& missing,
             std::string& error, std::vector<std::string>& printed);

    const std::string& netlist() const { return netlist_; }  // the exported file
    // NAME.kicad_pro beside the root schematic, when it is there; else "".
    const std::string& project() const { return project_; }
    // How messages name the exported netlist.
    const std::string& shownName() const { return shown_; }

private:
    bool folder_ = false;
    std::string netlist_;
    std::string project_;
    std::string shown_;
};

}  // namespace zorvik
