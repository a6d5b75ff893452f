// The words of a command line read against a table of options, by CLI11:
// options and operands in any order, "--" ending the options, "-" an
// operand, an option's value after it or after "=". CLI11's problems are
// worded here, in one place, for the person who typed the line.
#pragma once

#include <string>
#include <vector>

#include "run/library/library_switches.h"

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
// which passes them on to the run over a design: the library's
// (DesignSwitchRows) and the formatter's own.
std::vector<OptionRow> NetlistSwitches();

// The library's switches among `parsed`'s options, read as the library
// reads them (run/library/library_switches.h).
bool ReadLibrarySwitches(const ParsedWords& parsed, LibrarySwitches& switches, std::string& error);

// The value of --article-source, "part-number" when it is not given; false,
// with `error` set, for a value it cannot have.
bool ReadArticleSource(const ParsedWords& parsed, std::string& source, std::string& error);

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
