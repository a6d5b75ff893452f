// The switches the library reads from its command line, in one place: their
// rows (what --help says of them, too), the one reading of their words, the
// checks between them, and the words that give them back. The library reads
// its command line with them; the tool hands what it was given on through
// them, and the dialog finds the design and the log in its own arguments
// with them.
#pragma once

#include <string>
#include <vector>

// An option as a command line's table has it.
struct OptionRow {
    const char* name;            // "--output"
    char shortName = 0;          // 'o' for -o; 0 when there is none
    const char* valueName = nullptr;  // "FILE" for an option that takes a value; nullptr for a switch
    bool repeatable = false;          // an option with a value that may be given again, each value kept
    const char* help = "";            // what --help says of it; a '\n' starts a line under the first
    const char* valueWords = nullptr;  // the library's words for a missing value: "a variant name"
};

// The library's --log FILE.
const OptionRow& LogSwitchRow();

// The library's switches that shape a design's netlist: --rules and the
// other rules switches, --part-number-field, --kicad-net-names, --variant,
// --kicad-cli, in the order --help lists them.
const std::vector<OptionRow>& DesignSwitchRows();

// What the library's switches say, once read.
struct LibrarySwitches {
    bool haveLog = false;
    std::string logFile;    // empty: the session log goes to standard error only
    std::string rulesFile;  // --rules FILE.kicad_pro; empty: none
    bool projectRules = false;   // --project-rules: the rules of the project the netlist came from
    bool rulesDefault = false;   // --rules-default
    bool kicadNetNames = false;  // KiCad's unnamed nets keep KiCad's names
    std::vector<std::string> partNumberFields;  // --part-number-field FIELD, in the order given, each once
    std::string variant;   // --variant NAME: the KiCad design variant to write; empty: the base design
    std::string kicadCli;  // --kicad-cli FILE: the kicad-cli that exports a KiCad project; empty: the one on PATH
};

enum class SwitchWord {
    Other,   // words[i] is none of the library's switches
    Taken,   // it is one, and what it says is in the switches
    Failed,  // it is one, given wrongly: `error` says how
};

// Reads the library's switch at words[i], if it is one, and moves i onto
// the last word it takes: its value, for a switch with one, whenever there
// is a next word, so that a reader that goes on never takes that word for
// the design. `error` is a phrase such as "--variant needs a variant name",
// without a prefix.
SwitchWord ReadLibrarySwitch(const std::vector<std::string>& words, size_t& i, LibrarySwitches& switches,
                             std::string& error);

// The checks between the library's switches: each gives its phrase, or an
// empty text when the switches pass it. Every front end and the library
// say them with these words.
std::string RulesGivenTwoWays(const LibrarySwitches& switches);
std::string RulesDefaultAlone(const LibrarySwitches& switches);

// The words that give `switches` back to the library, in the rows' order.
std::vector<std::string> LibrarySwitchWords(const LibrarySwitches& switches);
