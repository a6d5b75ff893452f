// Design rules from a KiCad project file (NAME.kicad_pro, JSON): the net
// classes with their clearance and track width, the nets KiCad 6 lists under
// each class, and the name patterns KiCad 7 and later assign classes by. They
// reach the netlist as net properties Class, Clearance and Trackwidth.
#pragma once

#include <cstdint>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zorvik/design/design.h"

namespace re2 {
class RE2;
}

namespace zorvik {

struct NetClassRule {
    std::string name;
    std::optional<std::string> clearance;   // millimetres, the number as the project writes it
    std::optional<std::string> trackWidth;  // the same
    std::optional<int64_t> priority;        // KiCad 9 and later: lower comes first
    bool implicit = false;  // named by a pattern or an assignment, not among the project's classes
};

// A class's name pattern, matched against a net's name in KiCad's two ways:
// as a regular expression with "^" put before it and "$" after it as text,
// where it does not already start or end with one, which must match from the
// name's first character (so "A|B" reads "^A|B$": A is matched as a prefix);
// and as a wildcard pattern over the whole name (`*` any run of characters,
// `?` any one character). Either match is a match; a pattern that is not a
// valid regular expression is used as a wildcard pattern only.
//
// Patterns come from outside the tool, so the regular expression is matched
// by an engine that takes time linear in the name and keeps no stack of
// calls (RE2), whose syntax is close to KiCad's for the constructs patterns
// use; one it cannot take is a wildcard pattern only, and the project's
// reader says so. Both matchers are iterative.
struct NetClassPattern {
    std::string pattern;
    size_t classIndex = 0;
    std::shared_ptr<const re2::RE2> regex;  // null: a wildcard pattern only

    bool matches(std::string_view name) const;
};

// Limits on a pattern, past which the project is refused at the pattern.
constexpr size_t kMaxPatternBytes = 1000;
constexpr size_t kMaxPatternNesting = 100;

// Which KiCad's rules the project follows, by the version of its
// net_settings: up to 2 KiCad 6 (class lists, where a net named in two lists
// is in the later class), 3 KiCad 7 and 8 (a net's label assignment, else the
// first pattern that matches, alone), 4 and on KiCad 9 and later (every class
// assigned or matched, by priority, then by name).
struct ProjectRules {
    int version = 4;
    std::vector<NetClassRule> classes;  // Default among them, if the project has it
    // Classes given to nets by name: KiCad 6's class lists, or the label
    // assignments of KiCad 7 and later (every one of them from KiCad 9 on).
    std::unordered_map<std::string, std::vector<size_t>> assigned;
    std::vector<NetClassPattern> patterns;  // in the project's order
    // What the reader has to tell the run, one line each: the class names
    // that held control characters (told as the KiCad readers tell theirs),
    // and each pattern taken as a wildcard only, with its place.
    std::vector<std::string> notices;
    // The design variants the project declares (KiCad 10), by name: a
    // netlist names only those a component record changes, and its XML form
    // has no list of them.
    std::vector<std::string> variants;

    // The class of `name`, found by its name's hash; nullptr when none.
    const NetClassRule* find(std::string_view name) const;
    // Adds a class of a name not yet among them; returns its index.
    size_t add(NetClassRule rule);

private:
    std::unordered_map<std::string, size_t> byName_;
};

// Reads the project file at `path`. On failure returns false with `error`
// set to one line naming the file and, where the content is at fault, the
// line and column.
bool ReadProjectRules(const std::string& path, ProjectRules& rules, std::string& error);

// What the rules need of one net beyond the design: its whole name as the
// netlist writes it (KiCad's escapes such as "{slash}" kept, as KiCad matches
// it), and the class the netlist gives it (empty: none given).
struct NetRuleInput {
    std::string fullName;
    std::string netlistClass;
    bool classIsNetProperty = false;  // the class is the net's own Class property
};

// Gives every net of `design` (inputs[i] for design.nets[i]) the Class,
// Clearance and Trackwidth of its class, keeping any of them the net
// carries already. Nets of no class but Default get Default's values only
// when `withDefault` is set, and never a Class.
// With `unreached`, the project's classes (Default aside) that no net was
// given are added to it, in the project's order. A class name the net
// options cannot hold is written made safe (ClassSafe); with `renamed`, each
// such name is added to it with what it became.
void ApplyProjectRules(const ProjectRules& rules, bool withDefault, const std::vector<NetRuleInput>& inputs,
                       Design& design, std::vector<std::string>* unreached = nullptr,
                       std::map<std::string, std::string>* renamed = nullptr);

// The one line that tells the classes of `names` reached no net, and for a
// KiCad 7 or 8 project why that may be.
std::string UnreachedClassesNotice(const std::string& projectPath, const ProjectRules& rules,
                                   const std::vector<std::string>& names);

// Whether `text` matches the wildcard `pattern` as a whole; `?` stands for
// one UTF-8 character.
bool WildcardMatches(std::string_view pattern, std::string_view text);

}  // namespace zorvik
