// The words of a command line read against a table of options, by CLI11:
// options and operands in any order, "--" ending the options, "-" an
// operand, an option's value after it or after "=". CLI11's problems are
// worded here, in one place, for the person who typed the line.
#pragma once

#include <string>
#include <vector>

struct OptionRow {
    const char* name;            // "--output"
    char shortName = 0;          // 'o' for -o; 0 when there is none
    const char* valueName = nullptr;  // "FILE" for an option that takes a value; nullptr for a switch
    bool repeatable = false;          // an option with a value that may be given again, each value kept
    const char* help = "";            // what --help says of it; a '\n' starts a line under the first
};

struct GivenOption {
    const OptionRow* row;
    std::string value;  // empty for a switch
    std::string word;   // for messages: the option's long name, "--no-sort"
};

struct ParsedWords {
    std::vector<GivenOption> options;  // in the rows' order; a repeatable option's values in the order given
    std::vector<std::string> operands;
    bool help = false;     // -h or --help
    bool version = false;  // --version

    // The value of an option with a value, or nullptr when it was not given.
    const std::string* value(const char* name) const;
    // Every value of a repeatable option, in the order given.
    std::vector<std::string> values(const char* name) const;
    bool has(const char* name) const;
};

// The switches that shape a design's netlist, for a run and for diff,
// which passes them on to the run over a design.
std::vector<OptionRow> NetlistSwitches();

// `own` followed by NetlistSwitches().
std::vector<OptionRow> WithNetlistSwitches(std::vector<OptionRow> own);

// The lines --help gives `rows`, in their order: the names and the value's
// name, then what the row's `help` says, from the column every row's text
// starts at.
std::string OptionLines(const std::vector<OptionRow>& rows);

// Reads `words` against `rows`. -h, --help and --version are known to
// every table. On a problem returns false with `error` set to a phrase such
// as "unknown option '--formt'", without the program's name.
bool ParseWords(const std::vector<std::string>& words, const std::vector<OptionRow>& rows,
                ParsedWords& parsed, std::string& error);
