#include "cli/arguments.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <cstring>
#include <list>
#include <string_view>

namespace {

// CLI11 names an option by its long name; the table's name is that.
std::string Names(const OptionRow& row) {
    std::string names = row.name;
    if (row.shortName != 0) names = std::string("-") + row.shortName + "," + names;
    return names;
}

// Whether `text` is an option's name: a dash, then letters, digits and
// dashes.
bool IsOptionName(std::string_view text) {
    if (text.size() < 2 || text[0] != '-') return false;
    for (const char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    }
    return true;
}

// "NAME: REST" where NAME is an option's name; false otherwise.
bool SplitAtOption(std::string_view what, std::string_view& name, std::string_view& rest) {
    const size_t colon = what.find(": ");
    if (colon == std::string_view::npos || !IsOptionName(what.substr(0, colon))) return false;
    name = what.substr(0, colon);
    rest = what.substr(colon + 2);
    return true;
}

// CLI11's words for a problem, in ours. Every usage message of the tool
// and of diff is made here.
std::string Worded(const CLI::ParseError& e, const std::vector<OptionRow>& rows) {
    const std::string_view what = e.what();
    std::string_view name, rest;
    if (SplitAtOption(what, name, rest)) {
        // "--log: 1 required FILE missing"
        const size_t required = rest.find(" required ");
        if (required != std::string_view::npos && required > 0 && rest.ends_with(" missing") &&
            rest.find_first_not_of("0123456789") == required) {
            const std::string_view value = rest.substr(required + 10, rest.size() - required - 10 - 8);
            if (!value.empty() && value.find(' ') == std::string_view::npos) {
                return std::string(name) + " needs a " + std::string(value);
            }
        }
        // "--output: At Most 1 required but received 2"
        if (rest.starts_with("At Most 1 required but received ")) return std::string(name) + " is given twice";
    }
    // "--werror was given a disallowed flag override"
    constexpr std::string_view kOverride = " was given a disallowed flag override";
    if (what.ends_with(kOverride)) {
        std::string_view flag = what.substr(0, what.size() - kOverride.size());
        while (flag.starts_with("-")) flag.remove_prefix(1);
        if (!flag.empty() && IsOptionName("-" + std::string(flag))) return "--" + std::string(flag) + " takes no value";
    }
    for (const OptionRow& row : rows) {
        if (what.rfind(row.name, 0) == 0 && row.valueName != nullptr) {
            return std::string(row.name) + " needs a " + row.valueName;
        }
    }
    return std::string(what);
}

// The row of `name` ("--output", or "-o" for a short name); nullptr for a
// name the table does not have.
const OptionRow* RowNamed(std::string_view name, const std::vector<OptionRow>& rows) {
    for (const OptionRow& row : rows) {
        if (name == row.name || (row.shortName != 0 && name.size() == 2 && name[0] == '-' && name[1] == row.shortName)) {
            return &row;
        }
    }
    return nullptr;
}

// A value written after '=' in the word of its option: "--part-number-field=-MPN".
struct AttachedValue {
    const OptionRow* row;
    std::string value;
};

// The words CLI11 would read otherwise than they were meant, read first:
// "--output=" with nothing after the '=' (CLI11 would take the next word as
// its value), "--help=x", "-q=1" (a switch given a value). Values written
// after '=' are kept in `attached`: they are taken as typed, even where
// they start with '-'.
bool ReadAttachedValues(const std::vector<std::string>& words, const std::vector<OptionRow>& rows,
                        std::vector<AttachedValue>& attached, std::string& error) {
    for (const std::string& word : words) {
        if (word == "--") break;
        const size_t equals = word.find('=');
        const bool longName = word.starts_with("--") && equals != std::string::npos && equals > 2;
        const bool shortName = !word.starts_with("--") && word.size() > 2 && word[0] == '-' && equals == 2;
        if (!longName && !shortName) continue;
        const std::string name = word.substr(0, equals);
        if (name == "--help" || name == "-h" || name == "--version") {
            error = name + " takes no value";
            return false;
        }
        const OptionRow* row = RowNamed(name, rows);
        if (row == nullptr) continue;  // an unknown option, named as such below
        if (row->valueName == nullptr) {
            error = name + " takes no value";
            return false;
        }
        // A short option's value would be what follows the letter, '=' and
        // all, as getopt has it: a file named "=x.tnl" is never what was meant.
        if (shortName) {
            error = word + ": write " + name + " " + word.substr(3) + " or " + row->name + "=" + word.substr(3);
            return false;
        }
        if (equals + 1 == word.size()) {
            error = name + " needs a " + row->valueName + ": nothing follows its '='";
            return false;
        }
        attached.push_back({row, word.substr(equals + 1)});
    }
    return true;
}

// Whether `value` of `row` was written after '=', and so is taken as typed;
// each attached value answers once.
bool TakeAttached(std::vector<AttachedValue>& attached, const OptionRow* row, const std::string& value) {
    for (auto it = attached.begin(); it != attached.end(); ++it) {
        if (it->row == row && it->value == value) {
            attached.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<OptionRow> NetlistSwitches() {
    std::vector<OptionRow> rows = DesignSwitchRows();
    rows.insert(rows.end(), {
        {"--no-sort", 0, nullptr, false, "do not sort the nets by name"},
        {"--no-part-properties", 0, nullptr, false, "no placement attributes and no block definitions"},
        {"--no-article", 0, nullptr, false, "no article item in component records"},
        {"--no-net-properties", 0, nullptr, false, "no net option strings"},
        {"--no-header", 0, nullptr, false, "no titleblock header"},
        {"--no-highspeed", 0, nullptr, false, "no high-speed items in net option strings"},
        {"--article-source", 0, "SRC", false, "part-number (default) | article | varenummer | none"},
    });
    return rows;
}

bool ReadLibrarySwitches(const ParsedWords& parsed, LibrarySwitches& switches, std::string& error) {
    switches = LibrarySwitches{};
    for (const GivenOption& given : parsed.options) {
        std::vector<std::string> words{given.row->name};
        if (given.row->valueName != nullptr) words.push_back(given.value);
        size_t at = 0;
        if (ReadLibrarySwitch(words, at, switches, error) == SwitchWord::Failed) return false;
    }
    return true;
}

bool ReadArticleSource(const ParsedWords& parsed, std::string& source, std::string& error) {
    const std::string* given = parsed.value("--article-source");
    source = given ? *given : "part-number";
    if (source == "part-number" || source == "article" || source == "varenummer" || source == "none") return true;
    error = "--article-source takes part-number, article, varenummer or none, not '" + source + "'";
    return false;
}

std::vector<OptionRow> WithNetlistSwitches(std::vector<OptionRow> own) {
    const std::vector<OptionRow> shared = NetlistSwitches();
    own.insert(own.end(), shared.begin(), shared.end());
    return own;
}

std::string OptionLines(const std::vector<OptionRow>& rows) {
    // The column of the texts; a longer name pushes its own text on.
    constexpr size_t kTextColumn = 26;
    const std::string indent(kTextColumn, ' ');
    std::string lines;
    for (const OptionRow& row : rows) {
        std::string line = "  ";
        if (row.shortName != 0) line += std::string("-") + row.shortName + ", ";
        line += row.name;
        if (row.valueName != nullptr) line += std::string(" ") + row.valueName;
        line.append(line.size() + 2 <= kTextColumn ? kTextColumn - line.size() : 2, ' ');
        for (const char* c = row.help; *c != 0; ++c) {
            line += *c;
            if (*c == '\n') line += indent;
        }
        lines += line + "\n";
    }
    return lines;
}

const std::string* ParsedWords::value(const char* name) const {
    for (const GivenOption& given : options) {
        if (std::strcmp(given.row->name, name) == 0) return &given.value;
    }
    return nullptr;
}

std::vector<std::string> ParsedWords::values(const char* name) const {
    std::vector<std::string> all;
    for (const GivenOption& given : options) {
        if (std::strcmp(given.row->name, name) == 0) all.push_back(given.value);
    }
    return all;
}

bool ParsedWords::has(const char* name) const {
    for (const GivenOption& given : options) {
        if (std::strcmp(given.row->name, name) == 0) return true;
    }
    return false;
}

bool ParseWords(const std::vector<std::string>& words, const std::vector<OptionRow>& rows,
                ParsedWords& parsed, std::string& error) {
    parsed = ParsedWords{};
    std::vector<AttachedValue> attached;
    if (!ReadAttachedValues(words, rows, attached, error)) return false;
    CLI::App app;
    // The tool prints its own help and version, worded as the README has
    // them; CLI11 only says that they were asked for.
    app.set_help_flag();
    bool help = false, version = false;
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    // Unknown words are kept and named below, rather than CLI11's list of
    // everything it did not expect.
    app.allow_extras();
    // "/boards/x.json" is a file, never an option, on Windows too.
    app.allow_windows_style_options(false);
    std::vector<std::string> operands;
    app.add_option("operands", operands)->expected(0, -1);
    std::list<std::vector<std::string>> values;  // stable addresses, one per option with a value
    std::vector<std::pair<const OptionRow*, CLI::Option*>> added;
    for (const OptionRow& row : rows) {
        CLI::Option* option = nullptr;
        if (row.valueName != nullptr) {
            values.emplace_back();
            option = app.add_option(Names(row), values.back())
                         ->type_name(row.valueName)
                         ->expected(1)
                         ->allow_extra_args(false)
                         ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        } else {
            // A switch binds no variable: its count() is then only how often
            // it was given, in every CLI11 version. (A switch bound to an
            // integer reads as given once when absent under CLI11 2.4.)
            option = app.add_flag(Names(row))->disable_flag_override();
        }
        added.emplace_back(&row, option);
    }

    // The words as CLI11 reads them, in reverse, after the program's name.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // Help and the version answer whatever else is on the line.
        for (const std::string& word : words) {
            if (word == "--") break;
            if (word == "-h" || word == "--help") parsed.help = true;
            if (word == "--version") parsed.version = true;
        }
        if (parsed.help || parsed.version) return true;
        error = Worded(e, rows);
        return false;
    }
    parsed.help = help;
    parsed.version = version;
    if (help || version) return true;
    bool optionsEnded = false;
    for (const std::string& extra : app.remaining()) {
        if (extra == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && extra.size() > 1 && extra[0] == '-') {
            error = "unknown option '" + extra.substr(0, extra.find('=')) + "'";
            return false;
        }
        operands.push_back(extra);
    }
    parsed.operands = operands;
    for (const auto& [row, option] : added) {
        if (option->count() == 0) continue;
        const std::string typed = row->name;
        if (row->valueName == nullptr) {
            parsed.options.push_back({row, "", typed});
            continue;
        }
        const std::vector<std::string> given = option->as<std::vector<std::string>>();
        if (given.size() > 1 && !row->repeatable) {
            error = typed + " is given twice";
            return false;
        }
        if (given.empty()) {
            error = typed + " needs a " + row->valueName;
            return false;
        }
        for (const std::string& value : given) {
            // A value that reads as an option is an option whose value is
            // missing, unless it was written after the '='.
            if (value.empty()) {
                error = typed + " needs a " + row->valueName;
                return false;
            }
            if (value.size() > 1 && value[0] == '-' && !TakeAttached(attached, row, value)) {
                error = typed + " needs a " + row->valueName;
                // A word that is no option of the line may be meant as the value.
                if (RowNamed(value.substr(0, value.find('=')), rows) == nullptr) {
                    error += " (one that starts with '-' is written " + typed + "=" + value + ")";
                }
                return false;
            }
            parsed.options.push_back({row, value, typed});
        }
    }
    return true;
}
