#include "design_reader.h"

#include <cstring>
#include <string_view>

#include "file_kind.h"
#include "json_design.h"
#include "kicad_netlist.h"
#include "kicad_rules.h"
#include "source_file.h"
#include "source_position.h"

namespace zorvik {
namespace {

enum class DesignForm { Json, KicadSexpr, KicadXml };

// The form of a design file, told by its first bytes and never by its name:
// KiCad writes XML into files named .net too.
DesignForm FormOf(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty() && std::strchr(" \t\r\n", text[0]) != nullptr) text.remove_prefix(1);
    // "(export" and "<?xml" or "<export" open KiCad's two forms; any other
    // "(" or "<" goes to the same readers, which say what they expected.
    if (!text.empty() && text[0] == '(') return DesignForm::KicadSexpr;
    if (!text.empty() && text[0] == '<') return DesignForm::KicadXml;
    return DesignForm::Json;
}

bool ReadKicad(const std::string& path, DesignForm form, Design& design, std::string& error,
               std::vector<NetRuleInput>* ruleInputs, bool kicadNetNames) {
    const std::string_view text(design.source.data(), design.source.size());
    if (const size_t bad = FirstInvalidUtf8(text.data(), text.size()); bad < text.size()) {
        error = path + ":" + LineAndColumn(text.data(), bad) + ": the design file is not valid UTF-8";
        return false;
    }
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        error = path + ":" + LineAndColumn(text.data(), nul) + ": the design file holds a NUL character";
        return false;
    }
    KicadNetlist netlist(text);
    bool ok = form == DesignForm::KicadSexpr ? ReadKicadSexpr(path, text, netlist, error)
                                             : ReadKicadXml(path, text, netlist, error);
    if (ok) ok = MapKicadNetlist(path, text, netlist, design, error, kicadNetNames);
    if (ok && ruleInputs != nullptr) {
        // The netlist's texts now lie in the design's stores.
        for (const KicadNet& net : netlist.nets) {
            ruleInputs->push_back({UnescapeKicad(design.view(net.name)), UnescapeKicad(design.view(net.netClass)), false});
        }
    }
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

bool Read(const std::string& path, Design& design, std::string& error, std::vector<NetRuleInput>* ruleInputs,
          bool kicadNetNames) {
    design = Design{};
    if (!design.source.load(path, error)) return false;
    const std::string shown = ShownName(path);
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
        ok = ReadJsonDesign(shown, design, error);
        if (ok && ruleInputs != nullptr) *ruleInputs = JsonRuleInputs(design);
    } else {
        ok = ReadKicad(shown, form, design, error, ruleInputs, kicadNetNames);
    }
    if (!ok) design = Design{};
    return ok;
}

}  // namespace

bool ReadDesign(const std::string& path, Design& design, std::string& error, bool kicadNetNames) {
    return Read(path, design, error, nullptr, kicadNetNames);
}

bool ReadDesign(const std::string& path, const DesignRules& rules, Design& design, std::string& error,
                bool kicadNetNames) {
    if (rules.projectFile.empty()) return Read(path, design, error, nullptr, kicadNetNames);
    ProjectRules project;
    if (!ReadProjectRules(rules.projectFile, project, error)) return false;
    std::vector<NetRuleInput> inputs;
    if (!Read(path, design, error, &inputs, kicadNetNames)) return false;
    ApplyProjectRules(project, rules.withDefault, inputs, design);
    return true;
}

}  // namespace zorvik
