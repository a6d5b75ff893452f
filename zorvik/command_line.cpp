/*
 * Turns one command-line text into the library's LibraryArguments. SplitCommandLine walks the
 * characters once, keeping whether it is inside double quotes and whether a word has begun, and
 * yields the words. ParseLibraryArguments splits first, then reads the words in one pass: each
 * option takes its value by moving the shared index, and the rules options are passed, with that
 * index, to ParseRulesOption. Rules that tie several options together are checked only after the
 * pass, once every word has been read.
 */
#include "command_line.h"

#include <unordered_set>

#include "run/utf8.h"

namespace zorvik {
namespace {

// A length of zero from Utf8Length at any offset makes the whole text fail; an empty text passes.
bool IsUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        const size_t n = Utf8Length(bytes, text.size(), at);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

}  // namespace

bool SplitCommandLine(std::string_view text, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    // Kept apart from word.empty() so that a quoted empty stretch still makes a word: a "" b gives
    // three words, the middle one empty.
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                word += text[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t') {
            // Quotes may join bare text on either side: ab"c d"e is the one word abc de.
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        error = "bad command line: a double quote is never closed";
        return false;
    }
    if (inWord) words.push_back(std::move(word));
    return true;
}

bool ParseLibraryArguments(std::string_view text, LibraryArguments& arguments, std::string& error) {
    // Cleared first, so nothing from an earlier use of `arguments` survives; on failure, whatever
    // was read before the error stays set.
    arguments = LibraryArguments{};
    std::vector<std::string> words;
    if (!SplitCommandLine(text, words, error)) return false;
    bool haveDesign = false;
    bool haveLog = false;
    std::unordered_set<std::string> fieldsGiven;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "--log") {
            if (i + 1 >= words.size()) {
                error = "bad command line: --log needs a file name";
                return false;
            }
            if (haveLog) {
                error = "bad command line: --log is given twice";
                return false;
            }
            // The next word is taken whatever it holds, even one starting with '-'; an empty one
            // is refused only after the pass.
            arguments.logFile = words[++i];
            haveLog = true;
        } else if (w == "--rules" || w == "--rules-default" || w == "--project-rules") {
            if (!ParseRulesOption(words, i, arguments, error)) return false;
        } else if (w == "--kicad-net-names") {
            arguments.kicadNetNames = true;
        } else if (w == "--part-number-field") {
            // Checking i + 1 first keeps the index in range; an empty name, as from "", is
            // refused.
            if (i + 1 >= words.size() || words[i + 1].empty()) {
                error = "bad command line: --part-number-field needs a field name";
                return false;
            }
            // KiCad's field names are UTF-8, as the readers check: a name
            // that is not could match none, and could not be shown.
            if (!IsUtf8(words[i + 1])) {
                error = "bad command line: a --part-number-field name is not UTF-8, so no KiCad field has it";
                return false;
            }
            // A field named again adds nothing to try: it is tried once.
            if (fieldsGiven.insert(words[++i]).second) arguments.partNumberFields.push_back(words[i]);
        } else if (w == "--variant") {
            if (i + 1 >= words.size() || words[i + 1].empty()) {
                error = "bad command line: --variant needs a variant name";
                return false;
            }
            // A variant already set can only come from a second --variant, because an empty value
            // is refused above.
            if (!arguments.variant.empty()) {
                error = "bad command line: --variant is given twice";
                return false;
            }
            arguments.variant = words[++i];
        } else if (w == "--kicad-cli") {
            if (i + 1 >= words.size() || words[i + 1].empty()) {
                error = "bad command line: --kicad-cli needs a program file";
                return false;
            }
            if (!arguments.kicadCli.empty()) {
                error = "bad command line: --kicad-cli is given twice";
                return false;
            }
            arguments.kicadCli = words[++i];
        } else if (w.size() > 1 && w[0] == '-') {
            error = "bad command line: unknown option '" + w + "'";
            return false;
        } else if (haveDesign) {
            error = "bad command line: more than one design file ('" + arguments.design + "' and '" +
                    w + "')";
            return false;
        } else {
            arguments.design = w;
            haveDesign = true;
        }
    }
    // haveDesign may be true with an empty path, when the design word was a quoted "".
    if (!haveDesign || arguments.design.empty()) {
        error = "bad command line: no design file given";
        return false;
    }
    if (arguments.projectRules && !arguments.rulesFile.empty()) {
        error = "bad command line: --rules FILE and --project-rules are given together";
        return false;
    }
    // --rules-default with neither --rules FILE nor --project-rules is refused, whatever order the
    // options came in.
    if (arguments.rulesDefault && arguments.rulesFile.empty() && !arguments.projectRules) {
        error = "bad command line: --rules-default needs --rules FILE or --project-rules";
        return false;
    }
    if (haveLog && arguments.logFile.empty()) {
        error = "bad command line: --log needs a file name";
        return false;
    }
    return true;
}

}  // namespace zorvik
