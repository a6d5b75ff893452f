#include "design_reader.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>

#include "zorvik/design/file_kind.h"
#include "zorvik/json/json_design.h"
#include "zorvik/kicad/kicad_cli.h"
#include "zorvik/kicad/kicad_netlist.h"
#include "zorvik/kicad/kicad_rules.h"
#include "zorvik/kicad/record_texts.h"
#include "zorvik/output/output_files.h"
#include "part_numbers.h"
#include "zorvik/design/source_file.h"
#include "run/system/system_files.h"
#include "zorvik/design/source_position.h"
#include "run/text/source_fault.h"
#include "run/text/text_start.h"

namespace zorvik {
namespace {

enum class DesignForm { Json, KicadSexpr, KicadXml };

// The form of a design file, told by its first bytes and never by its name:
// KiCad writes XML into files named .net too.
DesignForm FormOf(std::string_view text) {
    text.remove_prefix(ContentStart(text));
    // "(export" and "<?xml" or "<export" open KiCad's two forms; any other
    // "(" or "<" goes to the same readers, which say what they expected.
    if (!text.empty() && text[0] == '(') return DesignForm::KicadSexpr;
    if (!text.empty() && text[0] == '<') return DesignForm::KicadXml;
    return DesignForm::Json;
}

bool ReadKicad(const std::string& path, DesignForm form, Design& design, std::string& error,
               std::vector<NetRuleInput>* ruleInputs, bool kicadNetNames, const std::string& variant,
               const std::vector<std::string>* declaredVariants) {
    const std::string_view text(design.source.data(), design.source.size());
    if (const size_t bad = FirstInvalidUtf8(text.data(), text.size()); bad < text.size()) {
        error = FaultLine(path, FaultAt(text, bad, "the design file is not valid UTF-8"));
        return false;
    }
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        error = FaultLine(path, FaultAt(text, nul, "the design file holds a NUL character"));
        return false;
    }
    KicadNetlist netlist(text, &design.unescaped);
    KicadMapping mapping(path, text, netlist, design, kicadNetNames, variant, ruleInputs);
    if (declaredVariants != nullptr) mapping.declareVariants(*declaredVariants);
    std::optional<SourceFault> fault =
        form == DesignForm::KicadSexpr ? ReadKicadSexpr(text, netlist) : ReadKicadXml(text, netlist);
    if (!fault) fault = mapping.finish();
    if (fault) {
        error = FaultLine(path, *fault);
        if (ruleInputs != nullptr) ruleInputs->clear();
    }
    const bool ok = !fault;
    design.fromKicad = ok;
    return ok;
}

// A JSON design's nets: the name and the net's own Class.
std::vector<NetRuleInput> JsonRuleInputs(const Design& design) {
    std::vector<NetRuleInput> inputs;
    inputs.reserve(design.nets.size());
    for (const Net& net : design.nets) {
        const Property* own = design.findProperty(net.firstProperty, net.propertyCount, "Class");
        if (own == nullptr || design.view(own->value).empty()) {
            own = design.findProperty(net.firstProperty, net.propertyCount, "class");
        }
        inputs.push_back({std::string(design.view(net.name)), own ? std::string(design.view(own->value)) : std::string(),
                          true});
    }
    return inputs;
}

// `shown` is how messages name the file; empty: by its path.
// `declaredVariants`: the variants the design's project declares.
bool Read(const std::string& path, Design& design, std::string& error, std::vector<NetRuleInput>* ruleInputs,
          bool kicadNetNames, SourceBytes* given = nullptr, const std::string& variant = {},
          const std::string& shownAs = {}, const std::vector<std::string>* declaredVariants = nullptr) {
    design = Design{};
    if (given != nullptr) {
        design.source = std::move(*given);
        if (!design.source.checkGiven(path, error)) {
            design = Design{};
            return false;
        }
    } else if (!design.source.load(path, error)) {
        return false;
    }
    const std::string shown = shownAs.empty() ? ShownName(path) : shownAs;
    const std::string_view text(design.source.data(), design.source.size());
    // A file that is plainly something else is named as what it is, before
    // any reader says where its grammar breaks.
    if (const std::string kind = NotADesign(text, path); !kind.empty()) {
        error = shown + ": " + kind;
        design = Design{};
        return false;
    }
    const DesignForm form = FormOf(text);
    bool ok = false;
    if (form == DesignForm::Json) {
        if (HoldsNoJson(text)) {
            error = shown + ": the design file is empty";
        } else if (!variant.empty()) {
            error = shown + ": --variant \"" + variant + "\": design variants are KiCad's; this design has none";
        } else if (const auto fault = ReadJsonDesign(design)) {
            error = FaultLine(shown, *fault);
        } else {
            ok = true;
            if (ruleInputs != nullptr) *ruleInputs = JsonRuleInputs(design);
        }
    } else {
        ok = ReadKicad(shown, form, design, error, ruleInputs, kicadNetNames, variant, declaredVariants);
    }
    if (!ok) design = Design{};
    return ok;
}

// What applying the rules has to tell: the classes written made safe, then
// the classes that reached no net; they join the project reader's notices.
void AddRulesNotices(const std::string& projectFile, ProjectRules& project, const std::vector<std::string>& unreached,
                     const std::map<std::string, std::string>& renamed) {
    for (const auto& [name, safe] : renamed) project.notices.push_back(ClassRenamedNotice(projectFile, name, safe));
    if (!unreached.empty()) project.notices.push_back(UnreachedClassesNotice(projectFile, project, unreached));
}

// The project reader's notices go out before the design reader's.
void AddNotices(const std::vector<std::string>& notices, Design& design) {
    design.readerNotices.insert(design.readerNotices.begin(), notices.begin(), notices.end());
}

// Reads the project file for `--rules` (or the one `--project-rules`
// found); the design file given as the project is named as such.
bool ReadProject(const std::string& projectFile, const std::string& path, ProjectRules& project, std::string& error) {
    if (SameFile(projectFile, path)) {
        error = projectFile + ": not a KiCad project file: it is the design file; --rules takes the project "
                              "(NAME.kicad_pro)";
        return false;
    }
    // The project reader names a file that is no project (a netlist, a
    // folder) itself.
    return ReadProjectRules(projectFile, project, error);
}

// Whether a path the design names starts at a root ("/x", "\\x", "C:..."),
// on whichever system the netlist was written.
bool IsAbsolute(const std::string& path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\' ||
                             (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))));
}

// What a file that is not a regular one is, in words.
const char* KindInWords(const os::Stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a FIFO (a named pipe)";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "not a regular file";
}

// The project file of the KiCad netlist at `path` whose root schematic is
// `schematic`: NAME.kicad_pro beside the schematic (KiCad names the project
// after its root schematic), else beside the netlist. A schematic the
// netlist names by a relative path is found from the netlist's folder, not
// from the current one. A schematic written on Windows is named with
// backslashes; either separator counts. A project of that name that is not
// a regular file (a folder, a FIFO, a device, a loop of links) is refused
// for what it is: reading it could block, or read nothing a project holds.
bool FindProject(const std::string& path, const std::string& schematic, std::string& project, std::string& error) {
    const std::string shown = ShownName(path);
    if (schematic.empty()) {
        error = shown + ": --project-rules: the design names no KiCad root schematic, so its project cannot be found;"
                        " name the project file with --rules FILE.kicad_pro";
        return false;
    }
    const size_t netlistSlash = path == "-" ? std::string::npos : path.find_last_of(os::kSeparators);
    const std::string netlistFolder = netlistSlash == std::string::npos ? std::string() : path.substr(0, netlistSlash + 1);
    const size_t slash = schematic.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string() : schematic.substr(0, slash + 1);
    if (!folder.empty() && !IsAbsolute(folder)) folder = netlistFolder + folder;
    std::string base = schematic.substr(slash == std::string::npos ? 0 : slash + 1);
    if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
    const std::string fileName = base + ".kicad_pro";
    const std::string beside = netlistFolder + fileName;
    const std::string besideSchematic = folder + fileName;
    for (const std::string* candidate : {&besideSchematic, &beside}) {
        if (folder.empty() && candidate == &besideSchematic) continue;  // the same file as beside the netlist
        os::Stat st {};
        if (os::stat(candidate->c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue;
            error = shown + ": --project-rules: the KiCad project " + *candidate + " cannot be read: " +
                    (errno == ELOOP ? std::string("its symbolic links loop") : std::string(std::strerror(errno)));
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = shown + ": --project-rules: the KiCad project " + *candidate + " is " + KindInWords(st) +
                    ", not a project file; name the project file with --rules FILE.kicad_pro";
            return false;
        }
        project = *candidate;
        return true;
    }
    error = shown + ": --project-rules: no KiCad project " +
            (folder.empty() ? "" : besideSchematic + " (beside the root schematic the netlist names) nor ") + beside +
            " (beside the netlist); name the project file with --rules FILE.kicad_pro";
    return false;
}

}  // namespace

std::string ProjectUsedLine(const std::string& path, const std::string& projectFile) {
    return ShownName(path) + ": --project-rules: the net classes are those of the KiCad project " + projectFile;
}

bool ReadDesign(const std::string& path, Design& design, std::string& error, bool kicadNetNames) {
    return Read(path, design, error, nullptr, kicadNetNames);
}

bool ReadDesign(const std::string& path, const DesignOptions& options, Design& design, std::string& error,
                std::vector<std::string>* quoted) {
    if (NamesKicadProject(path)) {
        KicadCliExport exported;
        bool missing = false;
        std::vector<std::string> printed;
        if (exported.run(path, options.kicadCli, options.variant, missing, error, printed)) {
            // The project's rules, as --project-rules takes them, unless
            // --rules names others.
            DesignOptions fromExport = options;
            fromExport.kicadCli.clear();
            fromExport.projectRules = false;
            fromExport.shownName = exported.shownName();
            if (fromExport.projectFile.empty()) fromExport.projectFile = exported.project();
            if (!ReadDesign(exported.netlist(), fromExport, design, error)) return false;
            if (fromExport.projectFile.empty()) {
                design.readerNotices.insert(design.readerNotices.begin(),
                                            path + ": no KiCad project file beside the schematic, so no net classes "
                                                   "apply; name one with --rules FILE.kicad_pro");
            }
            return true;
        }
        // Without kicad-cli the file is refused below as what it is.
        if (!missing) {
            if (quoted != nullptr) *quoted = std::move(printed);
            return false;
        }
    }
    const std::string& shownAs = options.shownName;
    if (options.projectRules) {
        // The design first: it names the project. With a variant it is read
        // as the base design, and again once the project is read, whose
        // variants count too (a netlist need not name them all).
        std::vector<NetRuleInput> inputs;
        const bool again = !options.variant.empty();
        if (!Read(path, design, error, &inputs, options.kicadNetNames, options.given, again ? std::string() : options.variant,
                  shownAs)) {
            return false;
        }
        if (again && !design.fromKicad) {
            // Said as it is without --project-rules: our JSON has no variants.
            SourceBytes bytes = std::move(design.source);
            return Read(path, design, error, &inputs, options.kicadNetNames, &bytes, options.variant, shownAs);
        }
        std::string projectFile;
        ProjectRules project;
        if (!FindProject(path, design.schematic, projectFile, error) || !ReadProject(projectFile, path, project, error)) {
            design = Design{};
            return false;
        }
        if (again) {
            SourceBytes bytes = std::move(design.source);
            inputs.clear();
            if (!Read(path, design, error, &inputs, options.kicadNetNames, &bytes, options.variant, shownAs,
                      &project.variants)) {
                return false;
            }
        }
        std::vector<std::string> unreached;
        std::map<std::string, std::string> renamed;
        ApplyProjectRules(project, options.withDefault, inputs, design, &unreached, &renamed);
        design.projectFile = projectFile;
        AddRulesNotices(projectFile, project, unreached, renamed);
        AddNotices(project.notices, design);
        AddNotices({ProjectUsedLine(path, projectFile)}, design);
    } else if (options.projectFile.empty()) {
        if (!Read(path, design, error, nullptr, options.kicadNetNames, options.given, options.variant, shownAs)) return false;
    } else {
        ProjectRules project;
        if (!ReadProject(options.projectFile, path, project, error)) return false;
        std::vector<NetRuleInput> inputs;
        if (!Read(path, design, error, &inputs, options.kicadNetNames, options.given, options.variant, shownAs,
                  &project.variants)) {
            return false;
        }
        std::vector<std::string> unreached;
        std::map<std::string, std::string> renamed;
        ApplyProjectRules(project, options.withDefault, inputs, design, &unreached, &renamed);
        design.projectFile = options.projectFile;
        AddRulesNotices(options.projectFile, project, unreached, renamed);
        AddNotices(project.notices, design);
    }
    TakePartNumbers(options.partNumberFields, design);
    if (design.fromKicad && !options.partNumberFields.empty()) CheckTakenPartNumbers(design);
    return true;
}

}  // namespace zorvik
