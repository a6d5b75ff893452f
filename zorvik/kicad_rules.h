// Design rules from a KiCad project file (NAME.kicad_pro, JSON): the net
// classes with their clearance and track width, the nets KiCad 6 lists under
// each class, and the name patterns KiCad 7 and later assign classes by. They
// reach the netlist as net properties Class, Clearance and Trackwidth.
#pragma once

#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "design.h"

namespace zorvik {

struct NetClassRule {
    std::string name;
    std::optional<std::string> clearance;   // millimetres, the number as the project writes it
    std::optional<std::string> trackWidth;  // the same
    std::optional<int64_t> priority;        // KiCad 9 and later: lower comes first
};

// A class's name pattern, matched against a net's whole name in KiCad's two
// ways: as a regular expression, anchored at both ends, and as a wildcard
// pattern (`*` any run of characters, `?` any one character). Either match
// is a match; a pattern that is not a valid regular expression is used as a
// wildcard pattern only.
struct NetClassPattern {
    std::string pattern;
    size_t classIndex = 0;
    std::optional<std::regex> regex;

    bool matches(std::string_view name) const;
};

struct ProjectRules {
    std::vector<NetClassRule> classes;  // Default among them, if the project has it
    std::unordered_map<std::string, size_t> classOfNet;  // KiCad 6 class lists
    std::vector<NetClassPattern> patterns;               // in the project's order
    // The class names that held control characters, told as the KiCad
    // readers tell theirs; empty when none did.
    std::string notice;

    const NetClassRule* find(std::string_view name) const;
};

// Reads the project file at `path`. On failure returns false with `error`
// set to one line naming the file and, where the content is at fault, the
// line and column.
bool ReadProjectRules(const std::string& path, ProjectRules& rules, std::string& error);

// What the rules need of one net beyond the design: its whole name as the
// schematic has it, and the class the netlist gives it (empty: none given).
struct NetRuleInput {
    std::string fullName;
    std::string netlistClass;
    bool classIsNetProperty = false;  // the class is the net's own Class property
};

// Gives every net of `design` (inputs[i] for design.nets[i]) the Class,
// Clearance and Trackwidth of its class, keeping any of them the net
// carries already. Nets of no class but Default get Default's values only
// when `withDefault` is set, and never a Class.
void ApplyProjectRules(const ProjectRules& rules, bool withDefault, const std::vector<NetRuleInput>& inputs,
                       Design& design);

// Whether `text` matches the wildcard `pattern` as a whole; `?` stands for
// one UTF-8 character.
bool WildcardMatches(std::string_view pattern, std::string_view text);

}  // namespace zorvik
