/*
 * Reads, checks and gives back the library's own switches. ReadLibrarySwitch finds the word's row
 * by name (RowNamed), then Take picks the reading by the row's name: TakeLog for --log, TakeOnce
 * for a value given once, TakeField for the repeatable field list, or a bool set for the three
 * switches without a value. Every reading stores into one LibrarySwitches, which the two checks
 * then judge and LibrarySwitchWords turns back into words. A failed reading leaves its phrase in
 * `error` and makes ReadLibrarySwitch answer Failed.
 */
#include "run/library/library_switches.h"

#include <algorithm>
#include <string_view>

namespace {

// --log lives apart from DesignSwitchRows, so its row is reached through LogSwitchRow and is
// checked first here.
const OptionRow kLogRow = {"--log", 0, "FILE", false, "also write the session log to FILE", "a file name"};

// The row of the library's switch `word`; nullptr for any other word.
const OptionRow* RowNamed(std::string_view word) {
    if (word == kLogRow.name) return &kLogRow;
    for (const OptionRow& row : DesignSwitchRows()) {
        if (word == row.name) return &row;
    }
    return nullptr;
}

// Moves i onto the value of the switch at words[i], when there is a next
// word; says whether that value is there and not empty.
bool StepOntoValue(const std::vector<std::string>& words, size_t& i) {
    // On the last word, i stays on the switch and the value counts as missing. Otherwise i moves
    // even onto an empty word, so that word is used up and never read as the design.
    if (i + 1 >= words.size()) return false;
    return !words[++i].empty();
}

// Always answers false, so a reader can return it as its own failure: "--variant needs a variant
// name".
bool NeedsValue(const OptionRow& row, std::string& error) {
    error = std::string(row.name) + " needs " + row.valueWords;
    return false;
}

bool GivenTwice(const OptionRow& row, std::string& error) {
    error = std::string(row.name) + " is given twice";
    return false;
}

// The steps of a switch whose value is given once: it needs a value, it is
// not given twice, and its value is taken.
bool TakeOnce(const std::vector<std::string>& words, size_t& i, const OptionRow& row, std::string& slot,
              std::string& error) {
    // A missing value is reported before a repeat, and a value taken here is never empty, which is
    // why an empty slot can mean "not given yet".
    if (!StepOntoValue(words, i)) return NeedsValue(row, error);
    if (!slot.empty()) return GivenTwice(row, error);
    slot = words[i];
    return true;
}

// --log takes its word as it is, an empty one too: an empty name is said
// once the whole line is read.
bool TakeLog(const std::vector<std::string>& words, size_t& i, LibrarySwitches& switches, std::string& error) {
    // An empty value passes here, unlike in TakeOnce, so haveLog, not an empty logFile, tells that
    // --log was given.
    if (i + 1 >= words.size()) return NeedsValue(kLogRow, error);
    ++i;
    if (switches.haveLog) return GivenTwice(kLogRow, error);
    switches.logFile = words[i];
    switches.haveLog = true;
    return true;
}

// A field named again adds nothing to try: it is tried once.
bool TakeField(const std::vector<std::string>& words, size_t& i, const OptionRow& row, LibrarySwitches& switches,
               std::string& error) {
    if (!StepOntoValue(words, i)) return NeedsValue(row, error);
    std::vector<std::string>& fields = switches.partNumberFields;
    // A linear search keeps the first order: MPN, MPN, SKU gives the list MPN, SKU.
    if (std::find(fields.begin(), fields.end(), words[i]) == fields.end()) fields.push_back(words[i]);
    return true;
}

// The three switches without a value leave i on the switch itself, and giving one of them twice
// sets it again without an error.
bool Take(const std::vector<std::string>& words, size_t& i, const OptionRow& row, LibrarySwitches& switches,
          std::string& error) {
    const std::string_view name = row.name;
    if (name == "--log") return TakeLog(words, i, switches, error);
    if (name == "--rules") return TakeOnce(words, i, row, switches.rulesFile, error);
    if (name == "--variant") return TakeOnce(words, i, row, switches.variant, error);
    if (name == "--kicad-cli") return TakeOnce(words, i, row, switches.kicadCli, error);
    if (name == "--part-number-field") return TakeField(words, i, row, switches, error);
    if (name == "--project-rules") switches.projectRules = true;
    if (name == "--rules-default") switches.rulesDefault = true;
    if (name == "--kicad-net-names") switches.kicadNetNames = true;
    return true;
}

}  // namespace

const OptionRow& LogSwitchRow() { return kLogRow; }

// Built once, on the first call; the rows' order is the order --help lists, and
// --part-number-field is the only repeatable one.
const std::vector<OptionRow>& DesignSwitchRows() {
    static const std::vector<OptionRow> rows = {
        {"--rules", 0, "FILE.kicad_pro", false, "net classes from this KiCad project file (see KiCad designs)",
         "a KiCad project file"},
        {"--project-rules", 0, nullptr, false, "net classes from the KiCad project the netlist came from"},
        {"--rules-default", 0, nullptr, false, "the Default class also applies to nets of no other class"},
        {"--part-number-field", 0, "FIELD", true,
         "a component without a \"Part Number\" takes it from FIELD;\ngive it again for a field to try next",
         "a field name"},
        {"--kicad-net-names", 0, nullptr, false, "KiCad's unnamed nets keep KiCad's names (see KiCad designs)"},
        {"--variant", 0, "NAME", false, "a KiCad design variant's values: fields, DNP, off the board",
         "a variant name"},
        {"--kicad-cli", 0, "FILE", false,
         "the kicad-cli that exports a DESIGN.kicad_sch or .kicad_pro\n(default: kicad-cli on PATH; see KiCad designs)",
         "a program file"},
    };
    return rows;
}

SwitchWord ReadLibrarySwitch(const std::vector<std::string>& words, size_t& i, LibrarySwitches& switches,
                             std::string& error) {
    // words[i] must exist: i has to be below words.size().
    const OptionRow* row = RowNamed(words[i]);
    if (row == nullptr) return SwitchWord::Other;
    return Take(words, i, *row, switches, error) ? SwitchWord::Taken : SwitchWord::Failed;
}

std::string RulesGivenTwoWays(const LibrarySwitches& switches) {
    // Empty unless both a rules file and --project-rules were given.
    if (switches.rulesFile.empty() || !switches.projectRules) return {};
    return "--rules and --project-rules cannot both be given";
}

std::string RulesDefaultAlone(const LibrarySwitches& switches) {
    // Empty unless --rules-default came with neither a rules file nor --project-rules.
    if (!switches.rulesDefault || !switches.rulesFile.empty() || switches.projectRules) return {};
    return "--rules-default needs --rules FILE.kicad_pro or --project-rules";
}

std::vector<std::string> LibrarySwitchWords(const LibrarySwitches& switches) {
    std::vector<std::string> words;
    // An empty log name, given with haveLog, is not given back.
    if (!switches.logFile.empty()) words.insert(words.end(), {"--log", switches.logFile});
    if (!switches.rulesFile.empty()) words.insert(words.end(), {"--rules", switches.rulesFile});
    if (switches.projectRules) words.push_back("--project-rules");
    if (switches.rulesDefault) words.push_back("--rules-default");
    if (switches.kicadNetNames) words.push_back("--kicad-net-names");
    // Each field gets its own switch, in the order given, so reading these words again rebuilds
    // the same list.
    for (const std::string& field : switches.partNumberFields) words.insert(words.end(), {"--part-number-field", field});
    if (!switches.variant.empty()) words.insert(words.end(), {"--variant", switches.variant});
    if (!switches.kicadCli.empty()) words.insert(words.end(), {"--kicad-cli", switches.kicadCli});
    return words;
}
