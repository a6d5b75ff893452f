/*
 * Reads the rules option at words[i]. The two flag forms each set a switch. Any other word is read
 * as --rules, whose file name is the next word; it is taken by advancing i, and the option may be
 * given only once.
 */
#include "command_line.h"

namespace zorvik {

bool ParseRulesOption(const std::vector<std::string>& words, size_t& i, LibraryArguments& arguments,
                      std::string& error) {
    if (words[i] == "--rules-default") {
        arguments.rulesDefault = true;
        return true;
    }
    if (words[i] == "--project-rules") {
        arguments.projectRules = true;
        return true;
    }
    if (i + 1 >= words.size() || words[i + 1].empty()) {
        error = "bad command line: --rules needs a KiCad project file";
        return false;
    }
    if (!arguments.rulesFile.empty()) {
        error = "bad command line: --rules is given twice";
        return false;
    }
    arguments.rulesFile = words[++i];
    return true;
}

}  // namespace zorvik
