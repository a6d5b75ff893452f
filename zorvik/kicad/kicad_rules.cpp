#include "kicad_rules.h"

#include <re2/re2.h>
#include <simdjson.h>

#include <algorithm>
#include <climits>
#include <map>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "zorvik/design/control_characters.h"
#include "zorvik/design/file_kind.h"
#include "zorvik/json/json_failure.h"
#include "zorvik/output/output_files.h"
#include "pattern_index.h"
#include "record_texts.h"
#include "zorvik/design/source_file.h"
#include "run/text/source_fault.h"
#include "run/text/text_start.h"

namespace zorvik {
namespace {

using namespace simdjson;

constexpr std::string_view kDefaultClass = "Default";

std::string_view Trimmed(std::string_view token) {
    while (!token.empty() && std::string_view(" \t\r\n,}]").find(token.back()) != std::string_view::npos) {
        token.remove_suffix(1);
    }
    return token;
}

// Reads a project file's bytes (with the parser's padding after them): one
// walk over the whole document that checks it is JSON throughout, then a
// second one that takes what the rules need.
class ProjectReader {
public:
    ProjectReader(std::string_view text, ProjectRules& rules)
        : rules_(rules),
          begin_(text.data()),
          size_(text.size()),
          start_(ByteOrderMarkLength(text)),
          faults_(text, start_, "project", doc_) {}

    // The fault, when the file is no project the rules can be read from.
    std::optional<SourceFault> read() {
        if (!walk()) return faults_.take();
        return std::nullopt;
    }

    // What the reader has to tell the run (ProjectRules::notices), in order.
    std::vector<SourceFault> notices() {
        std::vector<SourceFault> all;
        if (blankedNames_ > 0) {
            all.push_back(FaultAt({begin_, size_}, static_cast<size_t>(firstBlanked_ - begin_),
                                  std::to_string(blankedNames_) + (blankedNames_ == 1 ? " text holds" : " texts hold") +
                                      " line breaks or other control characters; each run of them is written as one "
                                      "blank"));
        }
        for (SourceFault& notice : wildcardNotices_) all.push_back(std::move(notice));
        return all;
    }

private:
    bool walk() {
        if (auto e = parser_.iterate(begin_ + start_, size_ - start_, size_ - start_ + SIMDJSON_PADDING).get(doc_)) {
            if (e == EMPTY) return faults_.ofWholeFile("the project file is empty");
            return faults_.indexing(e);
        }
        const size_t first = ContentStart({begin_, size_});
        if (first < size_ && begin_[first] != '{') return failAt(begin_ + first, "not a KiCad project: the file must be one JSON object");
        {
            ondemand::value root;
            if (auto e = doc_.get_value().get(root)) return failHere(e);
            if (auto e = Walk(root)) return failHere(e);
            const char* rest = nullptr;
            if (!doc_.current_location().get(rest) && rest < begin_ + size_) {
                return failAt(rest, "malformed JSON: text after the end of the project");
            }
        }
        doc_.rewind();
        return take();
    }

    // Every value of the file, each part read once so that the parser checks
    // it, to the nesting JSON readers commonly allow (and simdjson's own
    // default): the walk goes down by recursion, one frame a level.
    static constexpr size_t kMaxNesting = 1024;
    static error_code Walk(ondemand::value value, size_t depth = 1) {
        if (depth > kMaxNesting) return DEPTH_ERROR;
        ondemand::json_type type;
        if (auto e = value.type().get(type)) return e;
        switch (type) {
            case ondemand::json_type::object: {
                ondemand::object object;
                if (auto e = value.get_object().get(object)) return e;
                for (auto result : object) {
                    ondemand::field field;
                    if (auto e = std::move(result).get(field)) return e;
                    std::string_view key;
                    if (auto e = field.unescaped_key().get(key)) return e;
                    if (auto e = Walk(field.value(), depth + 1)) return e;
                }
                return SUCCESS;
            }
            case ondemand::json_type::array: {
                ondemand::array array;
                if (auto e = value.get_array().get(array)) return e;
                for (auto result : array) {
                    ondemand::value element;
                    if (auto e = std::move(result).get(element)) return e;
                    if (auto e = Walk(element, depth + 1)) return e;
                }
                return SUCCESS;
            }
            case ondemand::json_type::string: {
                std::string_view text;
                return value.get_string().get(text);
            }
            case ondemand::json_type::number: {
                double number = 0;
                return value.get_double().get(number);
            }
            case ondemand::json_type::boolean: {
                bool flag = false;
                return value.get_bool().get(flag);
            }
            case ondemand::json_type::null: {
                bool isNull = false;
                if (auto e = value.is_null().get(isNull)) return e;
                return isNull ? SUCCESS : N_ATOM_ERROR;
            }
            default: return INCORRECT_TYPE;
        }
    }

    // The key and value of the next field of an object being walked.
    bool nextField(simdjson_result<ondemand::field> result, std::string_view& key, ondemand::value& value) {
        ondemand::field field;
        if (auto e = std::move(result).get(field)) return failHere(e);
        if (auto e = field.unescaped_key().get(key)) return failHere(e);
        value = field.value();
        return true;
    }

    bool take() {
        ondemand::object root;
        if (auto e = doc_.get_object().get(root)) return failHere(e);
        bool haveMeta = false;
        bool haveNetSettings = false;
        for (auto result : root) {
            std::string_view key;
            ondemand::value value;
            if (!nextField(std::move(result), key, value)) return false;
            const std::string_view token = value.raw_json_token();
            if (key == "meta") {
                if (token.empty() || token[0] != '{') return failType(token, "meta", "an object");
                haveMeta = true;
            } else if (key == "net_settings") {
                if (token.empty() || token[0] != '{') return failType(token, "net_settings", "an object");
                haveNetSettings = true;
                if (!readNetSettings(value)) return false;
            } else if (key == "schematic" && !token.empty() && token[0] == '{') {
                if (!readSchematic(value)) return false;
            }
        }
        if (!haveMeta || !haveNetSettings) {
            return failAt(begin_, std::string("not a KiCad project: no \"") + (haveMeta ? "net_settings" : "meta") +
                                      "\" object");
        }
        return true;
    }

    // The names of KiCad 10's design variants, "schematic": {"variants":
    // [{"name": ...}, ...]}. Nothing else of them is read, and an entry of
    // another shape is passed over: the net classes do not depend on it.
    bool readSchematic(ondemand::value& schematic) {
        ondemand::object object;
        if (auto e = schematic.get_object().get(object)) return failHere(e);
        for (auto result : object) {
            std::string_view key;
            ondemand::value value;
            if (!nextField(std::move(result), key, value)) return false;
            const std::string_view token = value.raw_json_token();
            if (key != "variants" || token.empty() || token[0] != '[') continue;
            ondemand::array variants;
            if (auto e = value.get_array().get(variants)) return failHere(e);
            for (auto element : variants) {
                ondemand::value variant;
                if (auto e = std::move(element).get(variant)) return failHere(e);
                const std::string_view entry = variant.raw_json_token();
                if (entry.empty() || entry[0] != '{') continue;
                ondemand::object fields;
                if (auto e = variant.get_object().get(fields)) return failHere(e);
                for (auto field : fields) {
                    std::string_view name;
                    ondemand::value v;
                    if (!nextField(std::move(field), name, v)) return false;
                    const std::string_view text = v.raw_json_token();
                    if (name != "name" || text.empty() || text[0] != '"') continue;
                    std::string variantName;
                    if (!readText(v, name, variantName)) return false;
                    BlankControlRuns(variantName);
                    if (!variantName.empty()) rules_.variants.push_back(std::move(variantName));
                }
            }
        }
        return true;
    }

    bool readNetSettings(ondemand::value& settings) {
        ondemand::object object;
        if (auto e = settings.get_object().get(object)) return failHere(e);
        for (auto result : object) {
            std::string_view key;
            ondemand::value value;
            if (!nextField(std::move(result), key, value)) return false;
            const std::string_view token = value.raw_json_token();
            if (key == "classes") {
                if (!readArrayOrNull(value, key, [this](ondemand::value& v) { return readClass(v); })) return false;
            } else if (key == "netclass_patterns") {
                if (!readArrayOrNull(value, key, [this](ondemand::value& v) { return readPattern(v); })) return false;
            } else if (key == "netclass_assignments") {
                if (!token.empty() && token[0] == '{' && !readAssignments(value)) return false;
            } else if (key == "meta" && !token.empty() && token[0] == '{') {
                if (!readMeta(value)) return false;
            }
        }
        // Patterns name classes that may come later in the file.
        for (size_t i = 0; i < patternClassNames_.size(); ++i) {
            const NetClassRule* rule = rules_.find(patternClassNames_[i]);
            rules_.patterns[i].classIndex =
                rule != nullptr ? indexOf(rule) : rules_.add({patternClassNames_[i], {}, {}, {}, true});
        }
        rules_.version = version_ >= 0 ? version_ : InferredVersion();
        if (rules_.version <= 2) {
            // KiCad 6: a net named in two lists is in the later class.
            for (const auto& [net, name] : listedNets_) {
                if (const NetClassRule* rule = rules_.find(name)) rules_.assigned[net] = {indexOf(rule)};
            }
        } else {
            for (const auto& [net, names] : assignedNets_) {
                std::vector<size_t>& to = rules_.assigned[net];
                for (const std::string& name : names) {
                    const NetClassRule* rule = rules_.find(name);
                    to.push_back(rule != nullptr ? indexOf(rule) : rules_.add({name, {}, {}, {}, true}));
                    if (rules_.version == 3) break;  // KiCad 7 and 8 assign one class
                }
            }
        }
        return true;
    }

    size_t indexOf(const NetClassRule* rule) const { return static_cast<size_t>(rule - rules_.classes.data()); }

    // A project without net_settings' own version, by what it holds.
    int InferredVersion() const {
        for (const NetClassRule& rule : rules_.classes) {
            if (rule.priority) return 4;
        }
        if (!rules_.patterns.empty() || !assignedNets_.empty()) return 3;
        return listedNets_.empty() ? 4 : 2;
    }

    bool readMeta(ondemand::value& meta) {
        ondemand::object object;
        if (auto e = meta.get_object().get(object)) return failHere(e);
        for (auto result : object) {
            std::string_view key;
            ondemand::value v;
            if (!nextField(std::move(result), key, v)) return false;
            if (key != "version") continue;
            int64_t version = 0;
            if (v.get_int64().get(version) || version < 0) {
                return failType(Trimmed(v.raw_json_token()), "version", "a whole number");
            }
            version_ = static_cast<int>(std::min<int64_t>(version, 1000));
        }
        return true;
    }

    template <typename F>
    bool readArrayOrNull(ondemand::value& value, std::string_view name, F&& onElement) {
        const std::string_view token = value.raw_json_token();
        if (!token.empty() && token[0] == 'n') return true;
        if (token.empty() || token[0] != '[') return failType(token, name, "an array");
        return faults_.eachElement(value, onElement);
    }

    bool readText(ondemand::value& value, std::string_view name, std::string& out) {
        const std::string_view token = value.raw_json_token();
        if (token.empty() || token[0] != '"') return failType(token, name, "a text");
        std::string_view text;
        if (value.get_string().get(text)) return failAt(token.data(), "malformed JSON: a bad text");
        out = std::string(text);
        return true;
    }

    // A class name, which reaches the netlist: each run of control
    // characters in it becomes one blank, as in a KiCad netlist's texts, and
    // the first one's place is kept for the notice.
    bool readClassName(ondemand::value& value, std::string_view name, std::string& out) {
        const std::string_view token = value.raw_json_token();
        if (!readText(value, name, out)) return false;
        if (BlankControlRuns(out) && blankedNames_++ == 0) firstBlanked_ = token.data() + FirstControlEscape(token);
        return true;
    }

    // Where in a string token, as written, the first control character
    // stands: a raw DEL or an escape ("\n", "\u001b").
    static size_t FirstControlEscape(std::string_view token) {
        for (size_t i = 1; i < token.size(); ++i) {
            if (token[i] == '\x7F') return i;
            if (token[i] != '\\' || i + 1 >= token.size()) continue;
            const char e = token[i + 1];
            if (e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') return i;
            if (e == 'u' && i + 5 < token.size()) {
                unsigned code = 0;
                for (size_t k = i + 2; k < i + 6; ++k) {
                    const char h = token[k];
                    code = code * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                }
                if (IsControlCharacter(static_cast<unsigned char>(code < 0x80 ? code : 0x80))) return i;
            }
            ++i;  // the escaped character is not looked at again
        }
        return 0;
    }

    // A length in millimetres, kept as the project writes it; null leaves it unset.
    bool readLength(ondemand::value& value, std::string_view name, std::optional<std::string>& out) {
        const std::string_view token = Trimmed(value.raw_json_token());
        if (token == "null") return true;
        double number = 0;
        if (token.empty() || std::string_view("-0123456789").find(token[0]) == std::string_view::npos ||
            value.get_double().get(number)) {
            return failType(token, name, "a number of millimetres");
        }
        if (number < 0) return failAt(token.data(), "\"" + std::string(name) + "\" must not be negative");
        out = std::string(token);
        return true;
    }

    bool readClass(ondemand::value& value) {
        const std::string_view token = value.raw_json_token();
        if (token.empty() || token[0] != '{') return failType(token, "classes", "an array of objects");
        ondemand::object object;
        if (auto e = value.get_object().get(object)) return failHere(e);
        NetClassRule rule;
        bool haveName = false;
        std::vector<std::string> nets;
        for (auto result : object) {
            std::string_view key;
            ondemand::value v;
            if (!nextField(std::move(result), key, v)) return false;
            if (key == "name") {
                if (!readClassName(v, key, rule.name)) return false;
                haveName = true;
            } else if (key == "clearance") {
                if (!readLength(v, key, rule.clearance)) return false;
            } else if (key == "track_width") {
                if (!readLength(v, key, rule.trackWidth)) return false;
            } else if (key == "priority") {
                const std::string_view t = Trimmed(v.raw_json_token());
                int64_t priority = 0;
                if (t == "null") continue;
                if (v.get_int64().get(priority)) return failType(t, key, "an integer");
                rule.priority = priority;
            } else if (key == "nets") {
                const bool ok = readArrayOrNull(v, key, [&](ondemand::value& net) {
                    std::string name;
                    if (!readText(net, "nets", name)) return false;
                    nets.push_back(std::move(name));
                    return true;
                });
                if (!ok) return false;
            }
        }
        if (!haveName) return failAt(token.data(), "a net class has no \"name\"");
        if (rules_.find(rule.name) != nullptr) return failAt(token.data(), "net class \"" + rule.name + "\" given twice");
        for (std::string& net : nets) listedNets_.emplace_back(std::move(net), rule.name);
        rules_.add(std::move(rule));
        return true;
    }

    bool readPattern(ondemand::value& value) {
        const std::string_view token = value.raw_json_token();
        if (token.empty() || token[0] != '{') return failType(token, "netclass_patterns", "an array of objects");
        ondemand::object object;
        if (auto e = value.get_object().get(object)) return failHere(e);
        std::string className;
        NetClassPattern pattern;
        const char* patternAt = nullptr;
        bool haveClass = false;
        bool havePattern = false;
        for (auto result : object) {
            std::string_view key;
            ondemand::value v;
            if (!nextField(std::move(result), key, v)) return false;
            if (key == "netclass") {
                if (!readClassName(v, key, className)) return false;
                haveClass = true;
            } else if (key == "pattern") {
                patternAt = v.raw_json_token().data();
                if (!readText(v, key, pattern.pattern)) return false;
                havePattern = true;
            }
        }
        if (!haveClass || !havePattern) {
            return failAt(token.data(), "a net class pattern needs both \"netclass\" and \"pattern\"");
        }
        if (!compile(pattern, patternAt)) return false;
        rules_.patterns.push_back(std::move(pattern));
        patternClassNames_.push_back(std::move(className));
        return true;
    }

    // The pattern's regular expression, anchored as KiCad anchors it: "^"
    // before and "$" after, as text, where it does not already start or end
    // with one. Past the limits the project is refused; a pattern the engine
    // cannot take is a wildcard only, told with its place, unless it fails
    // for a repetition with nothing to repeat ("*_FB", "+*"): that is no
    // regular expression for KiCad either, but a wildcard pattern.
    bool compile(NetClassPattern& pattern, const char* at) {
        const std::string& text = pattern.pattern;
        if (text.size() > kMaxPatternBytes) {
            return failAt(at, "net class pattern is " + std::to_string(text.size()) + " bytes long; at most " +
                                  std::to_string(kMaxPatternBytes) + " are allowed");
        }
        if (const size_t depth = Nesting(text); depth > kMaxPatternNesting) {
            return failAt(at, "net class pattern nests groups " + std::to_string(depth) + " deep; at most " +
                                  std::to_string(kMaxPatternNesting) + " are allowed");
        }
        std::string anchored = text;
        if (anchored.empty() || anchored.front() != '^') anchored.insert(0, 1, '^');
        if (anchored.back() != '$' || anchored.size() == 1) anchored += '$';
        RE2::Options options;
        options.set_log_errors(false);
        auto regex = std::make_shared<const RE2>(anchored, options);
        if (regex->ok()) {
            pattern.regex = std::move(regex);
            return true;
        }
        const RE2::ErrorCode code = regex->error_code();
        if (code != RE2::ErrorRepeatArgument && code != RE2::ErrorRepeatOp) {
            wildcardNotices_.push_back(faults_.placed(at, "net class pattern \"" + Shown(text) +
                                                              "\" is not a regular expression the matcher takes (" +
                                                              Shown(regex->error()) + "); it is matched as a wildcard only"));
        }
        return true;
    }

    // How deep the groups of a regular expression nest (parentheses outside
    // bracket expressions and escapes).
    static size_t Nesting(std::string_view text) {
        size_t depth = 0, deepest = 0;
        bool inBrackets = false;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\\') {
                ++i;
            } else if (inBrackets) {
                if (c == ']') inBrackets = false;
            } else if (c == '[') {
                inBrackets = true;
                if (i + 1 < text.size() && text[i + 1] == ']') ++i;  // "[]...]": the first ']' is literal
            } else if (c == '(') {
                deepest = std::max(deepest, ++depth);
            } else if (c == ')' && depth > 0) {
                --depth;
            }
        }
        return deepest;
    }

    // A text as a message may show it: control characters by their names.
    static std::string Shown(std::string_view text) {
        std::string shown;
        for (const char c : text) {
            if (IsControlCharacter(static_cast<unsigned char>(c))) {
                shown += "<" + ControlCharacterName(static_cast<unsigned char>(c)) + ">";
            } else {
                shown += c;
            }
        }
        return shown;
    }

    // Classes that netclass labels gave to nets: net name to a class name, or
    // to a list of them.
    bool readAssignments(ondemand::value& value) {
        ondemand::object object;
        if (auto e = value.get_object().get(object)) return failHere(e);
        for (auto result : object) {
            std::string_view key;
            ondemand::value v;
            if (!nextField(std::move(result), key, v)) return false;
            const std::string net(key);
            const std::string_view token = v.raw_json_token();
            std::vector<std::string> names;
            if (!token.empty() && token[0] == '"') {
                std::string name;
                if (!readClassName(v, "netclass_assignments", name)) return false;
                names.push_back(std::move(name));
            } else if (!token.empty() && token[0] == '[') {
                const bool ok = readArrayOrNull(v, "netclass_assignments", [&](ondemand::value& element) {
                    std::string name;
                    if (!readClassName(element, "netclass_assignments", name)) return false;
                    names.push_back(std::move(name));
                    return true;
                });
                if (!ok) return false;
            }
            if (!names.empty()) assignedNets_.emplace_back(net, std::move(names));
        }
        return true;
    }

    // Every failure goes through faults_, as the design reader's do.
    bool failAt(const char* where, std::string words) { return faults_.at(where, std::move(words)); }
    bool failHere(error_code e) { return faults_.here(e); }

    bool failType(std::string_view token, std::string_view name, const char* expected) {
        return failAt(token.data(), "\"" + std::string(name) + "\" must be " + expected);
    }

    ProjectRules& rules_;
    const char* begin_;
    size_t size_;
    size_t start_;  // past a byte order mark
    ondemand::parser parser_;
    ondemand::document doc_;
    JsonFaults faults_;
    std::vector<SourceFault> wildcardNotices_;  // patterns matched as wildcards only
    std::vector<std::string> patternClassNames_;
    size_t blankedNames_ = 0;           // class names whose control characters became blanks
    const char* firstBlanked_ = nullptr;  // the first one's control character, as written
    std::vector<std::pair<std::string, std::string>> listedNets_;  // KiCad 6 class lists: net, class name
    std::vector<std::pair<std::string, std::vector<std::string>>> assignedNets_;  // net, class names
    int version_ = -1;  // net_settings' version; -1: not given
};

// A class a net is in: its rule where the project has one, else the name
// the netlist gives it.
struct ClassOf {
    std::string_view given;
    const NetClassRule* rule;
    std::string_view name() const { return rule != nullptr ? std::string_view(rule->name) : given; }
};

// Finds the classes of nets, one net after another: the patterns through
// their index, each class by its index, and the order of KiCad 9's classes
// from a rank given each class once, so that a net costs what its matches
// cost, not a scan of every class for each of them.
class ClassFinder {
public:
    explicit ClassFinder(const ProjectRules& rules)
        : rules_(rules), patterns_(rules.patterns), seen_(rules.classes.size(), 0) {
        if (const NetClassRule* defaults = rules.find(kDefaultClass)) defaultIndex_ = defaults - rules.classes.data();
        if (rules.version < 4) return;
        // By priority, then by name; a class the project does not define
        // comes just before Default.
        const auto priority = [&](size_t i) {
            const NetClassRule& rule = rules.classes[i];
            if (rule.implicit) return int64_t{INT32_MAX} - 1;
            return rule.priority.value_or(rule.name == kDefaultClass ? int64_t{INT32_MAX} : 0);
        };
        byRank_.resize(rules.classes.size());
        for (size_t i = 0; i < byRank_.size(); ++i) byRank_[i] = i;
        std::sort(byRank_.begin(), byRank_.end(), [&](size_t a, size_t b) {
            const int64_t pa = priority(a), pb = priority(b);
            return pa != pb ? pa < pb : rules.classes[a].name < rules.classes[b].name;
        });
        rank_.resize(rules.classes.size());
        for (size_t r = 0; r < byRank_.size(); ++r) rank_[byRank_[r]] = r;
    }

    // The classes `net` belongs to, highest priority first, Default left out.
    const std::vector<ClassOf>& of(const NetRuleInput& net) {
        found_.clear();
        if (!net.netlistClass.empty()) {
            std::string_view rest = net.netlistClass;
            while (true) {
                const size_t comma = rest.find(',');
                std::string_view one = rest.substr(0, comma);
                while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
                while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
                if (!one.empty() && one != kDefaultClass) found_.push_back({one, rules_.find(one)});
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
            // KiCad writes "Default" on a net no label or directive puts in
            // a class, patterns or not; its board editor resolves such a
            // net's class from the project's net settings, where the
            // patterns apply.
            if (!found_.empty() || net.classIsNetProperty) return found_;
        }
        classes_.clear();
        if (const auto assigned = rules_.assigned.find(net.fullName); assigned != rules_.assigned.end()) {
            classes_ = assigned->second;
        }
        if (rules_.version == 3) {
            // KiCad 7 and 8: the label's class, else the first pattern that
            // matches, alone; a class the project does not define is Default.
            if (classes_.empty()) {
                patterns_.matching(net.fullName, matches_);
                if (!matches_.empty()) {
                    classes_.push_back(rules_.patterns[*std::min_element(matches_.begin(), matches_.end())].classIndex);
                }
            }
            if (!classes_.empty() && !rules_.classes[classes_.front()].implicit &&
                rules_.classes[classes_.front()].name != kDefaultClass) {
                add(classes_.front());
            }
            return found_;
        }
        if (rules_.version >= 4) {
            // Each class once, marked at its rank.
            ++stamp_;
            for (const size_t index : classes_) seen_[rank_[index]] = stamp_;
            patterns_.matching(net.fullName, matches_);
            for (const uint32_t i : matches_) {
                const size_t index = rules_.patterns[i].classIndex;
                if (seen_[rank_[index]] == stamp_) continue;
                seen_[rank_[index]] = stamp_;
                classes_.push_back(index);
            }
            // In rank order: sorted when they are few, else read off the
            // ranks, which is linear in the classes.
            if (classes_.size() * 16 < byRank_.size()) {
                std::sort(classes_.begin(), classes_.end(), [&](size_t a, size_t b) { return rank_[a] < rank_[b]; });
            } else {
                classes_.clear();
                for (size_t r = 0; r < byRank_.size(); ++r) {
                    if (seen_[r] == stamp_) classes_.push_back(byRank_[r]);
                }
            }
        }
        for (const size_t index : classes_) {
            if (index != defaultIndex_) add(index);
        }
        return found_;
    }

private:
    void add(size_t index) { found_.push_back({{}, &rules_.classes[index]}); }

    const ProjectRules& rules_;
    const PatternIndex patterns_;
    std::vector<size_t> byRank_;  // the classes, highest priority first
    std::vector<size_t> rank_;    // each class's place in byRank_
    size_t defaultIndex_ = SIZE_MAX;
    std::vector<uint64_t> seen_;  // by rank: stamp_ where a class is among this net's
    uint64_t stamp_ = 0;
    std::vector<size_t> classes_;
    std::vector<uint32_t> matches_;
    std::vector<ClassOf> found_;
};

bool Carries(const Design& design, const Net& net, std::string_view name, std::string_view lower) {
    for (uint32_t i = net.firstProperty; i < net.firstProperty + net.propertyCount; ++i) {
        const std::string_view stored = design.view(design.properties[i].name);
        if ((stored == name || stored == lower) && !design.view(design.properties[i].value).empty()) return true;
    }
    return false;
}

}  // namespace

bool WildcardMatches(std::string_view pattern, std::string_view text) {
    // One character of `text` at `at`: its UTF-8 length.
    const auto charLength = [&](size_t at) {
        size_t n = 1;
        while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
        return n;
    };
    size_t p = 0;
    size_t t = 0;
    size_t starP = std::string_view::npos;
    size_t starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t += charLength(t);
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starT += charLength(starT);
            t = starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool NetClassPattern::matches(std::string_view name) const {
    if (WildcardMatches(pattern, name)) return true;
    // A match that starts at the name's first character, wherever it ends.
    return regex && regex->Match(re2::StringPiece(name.data(), name.size()), 0, name.size(), RE2::ANCHOR_START,
                                 nullptr, 0);
}

const NetClassRule* ProjectRules::find(std::string_view name) const {
    const auto found = byName_.find(std::string(name));
    return found == byName_.end() ? nullptr : &classes[found->second];
}

size_t ProjectRules::add(NetClassRule rule) {
    byName_.emplace(rule.name, classes.size());
    classes.push_back(std::move(rule));
    return classes.size() - 1;
}

bool ReadProjectRules(const std::string& path, ProjectRules& rules, std::string& error) {
    rules = ProjectRules{};
    if (IsDirectory(path)) {
        error = path + ": --rules takes a KiCad project file (.kicad_pro), and this is a folder";
        return false;
    }
    SourceBytes bytes;
    if (!bytes.load(path, error)) {
        if (const size_t at = error.find("design file"); at != std::string::npos) error.replace(at, 6, "project");
        return false;
    }
    const std::string_view text(bytes.data(), bytes.size());
    // A file that is plainly not a project file is named, with the option it
    // was given to, before any grammar message.
    if (const std::string kind = NotAProject(text); !kind.empty()) {
        error = path + ": --rules takes a KiCad project file (.kicad_pro), and this is " + kind;
        return false;
    }
    ProjectReader reader(text, rules);
    if (const auto fault = reader.read()) {
        error = FaultLine(path, *fault);
        return false;
    }
    for (const SourceFault& notice : reader.notices()) rules.notices.push_back(FaultLine(path, notice));
    return true;
}

void ApplyProjectRules(const ProjectRules& rules, bool withDefault, const std::vector<NetRuleInput>& inputs,
                       Design& design, std::vector<std::string>* unreached,
                       std::map<std::string, std::string>* renamed) {
    const NetClassRule* defaults = rules.find(kDefaultClass);
    ClassFinder finder(rules);
    const size_t count = std::min(inputs.size(), design.nets.size());
    std::vector<bool> reached(rules.classes.size(), false);
    for (size_t i = 0; i < count; ++i) {
        const NetRuleInput& input = inputs[i];
        const std::vector<ClassOf>& names = finder.of(input);
        if (unreached != nullptr) {
            for (const ClassOf& name : names) {
                if (name.rule != nullptr) reached[static_cast<size_t>(name.rule - rules.classes.data())] = true;
            }
        }
        if (names.empty() && !withDefault) continue;

        // Each value from the first class that sets it, else from Default.
        const std::optional<std::string>* clearance = nullptr;
        const std::optional<std::string>* trackWidth = nullptr;
        for (const ClassOf& name : names) {
            if (name.rule == nullptr) continue;
            if (clearance == nullptr && name.rule->clearance) clearance = &name.rule->clearance;
            if (trackWidth == nullptr && name.rule->trackWidth) trackWidth = &name.rule->trackWidth;
            if (clearance != nullptr && trackWidth != nullptr) break;
        }
        if (defaults != nullptr) {
            if (clearance == nullptr && defaults->clearance) clearance = &defaults->clearance;
            if (trackWidth == nullptr && defaults->trackWidth) trackWidth = &defaults->trackWidth;
        }

        Net& net = design.nets[i];
        const bool ownClass = Carries(design, net, "Class", "class");
        const bool addClass = !names.empty() && !(ownClass && input.classIsNetProperty);
        const bool addClearance = clearance != nullptr && !Carries(design, net, "Clearance", "clearance");
        const bool addTrackWidth = trackWidth != nullptr && !Carries(design, net, "Trackwidth", "trackwidth");
        if (!addClass && !addClearance && !addTrackWidth) continue;

        // The net's properties move to the end of the list, where the new
        // ones can follow them; a Class the netlist gave (KiCad's, which
        // may name several classes) gives way to the class's own name.
        std::vector<Property> old(design.properties.begin() + net.firstProperty,
                                  design.properties.begin() + net.firstProperty + net.propertyCount);
        net.firstProperty = static_cast<uint32_t>(design.properties.size());
        net.propertyInitials = 0;
        for (const Property& p : old) {
            const std::string_view name = design.view(p.name);
            if (addClass && (name == "Class" || name == "class")) continue;
            design.addProperty(p.name, p.value, net.propertyInitials);
        }
        if (addClass) {
            const std::string first(names.front().name());
            const std::optional<std::string> safe = ClassSafe(first);
            if (safe && renamed != nullptr) renamed->emplace(first, *safe);
            design.addProperty(design.keep("Class"), design.keep(safe ? *safe : first), net.propertyInitials);
        }
        if (addClearance) {
            design.addProperty(design.keep("Clearance"), design.keep(**clearance), net.propertyInitials);
        }
        if (addTrackWidth) {
            design.addProperty(design.keep("Trackwidth"), design.keep(**trackWidth), net.propertyInitials);
        }
        net.propertyCount = static_cast<uint32_t>(design.properties.size()) - net.firstProperty;
    }
    if (unreached == nullptr) return;
    for (size_t k = 0; k < rules.classes.size(); ++k) {
        const NetClassRule& rule = rules.classes[k];
        if (!rule.implicit && rule.name != kDefaultClass && !reached[k]) {
            unreached->push_back(rule.name);
        }
    }
}

std::string UnreachedClassesNotice(const std::string& projectPath, const ProjectRules& rules,
                                   const std::vector<std::string>& names) {
    constexpr size_t kNamed = 10;
    std::string line = projectPath + (names.size() == 1 ? ": the class " : ": the classes ");
    for (size_t i = 0; i < names.size() && i < kNamed; ++i) {
        line += (i == 0 ? "\"" : ", \"") + names[i] + "\"";
    }
    if (names.size() > kNamed) line += " and " + std::to_string(names.size() - kNamed) + " more";
    line += names.size() == 1 ? " reaches no net of the design, so no net is given its rules" :
                                " reach no net of the design, so no net is given their rules";
    if (rules.version == 3) {
        // KiCad 7 and 8 assign classes by directive labels in the schematic
        // too, and their netlists do not say which.
        line += "; KiCad 7 and 8 leave the classes that directive labels give out of the netlist: export the "
                "netlist from KiCad 9 or later, or give the class a pattern in the project's net classes";
    }
    return line;
}

}  // namespace zorvik
