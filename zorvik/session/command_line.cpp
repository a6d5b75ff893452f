/*
 * Splits a library command line into words and sorts them into options and one design file. Double
 * quotes group blanks into a word, and inside quotes a backslash escapes only a quote or a
 * backslash. ReadLibrarySwitch reads each option; the word left over is the design. Combinations
 * that cannot go together are refused last. Every error begins with "bad command line: ".
 */
#include "command_line.h"

#include "run/text/utf8.h"

namespace zorvik {
namespace {

bool IsUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        // A zero length from Utf8Length ends the check with false; an empty text passes.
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
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '"') {
            // A quote starts a word even if nothing follows inside it, so "" gives an empty word.
            // Quotes may also sit mid-word: ab"c d" gives the one word abc d.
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
    arguments = LibraryArguments{};
    std::vector<std::string> words;
    if (!SplitCommandLine(text, words, error)) return false;
    const auto bad = [&error](const std::string& problem) {
        error = "bad command line: " + problem;
        return false;
    };
    bool haveDesign = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        std::string problem;
        // ReadLibrarySwitch may move i past an option's value. After Taken, words[i] is that
        // value, while w still names the option.
        switch (ReadLibrarySwitch(words, i, arguments, problem)) {
            case SwitchWord::Failed:
                return bad(problem);
            case SwitchWord::Taken:
                // KiCad's field names are UTF-8, as the readers check: a name
                // that is not could match none, and could not be shown.
                if (w == "--part-number-field" && !IsUtf8(words[i])) {
                    return bad("a --part-number-field name is not UTF-8, so no KiCad field has it");
                }
                continue;
            case SwitchWord::Other:
                break;
        }
        // A lone "-" is not an option: it becomes the design, read from standard input.
        if (w.size() > 1 && w[0] == '-') return bad("unknown option '" + w + "'");
        if (haveDesign) return bad("more than one design file ('" + arguments.design + "' and '" + w + "')");
        arguments.design = w;
        haveDesign = true;
    }
    // An empty quoted word given as the design is refused here too.
    if (!haveDesign || arguments.design.empty()) return bad("no design file given");
    // These checks run only once every word has been read, since the options they compare may come
    // in any order.
    if (std::string problem = RulesGivenTwoWays(arguments); !problem.empty()) return bad(problem);
    if (std::string problem = RulesDefaultAlone(arguments); !problem.empty()) return bad(problem);
    if (arguments.haveLog && arguments.logFile.empty()) return bad("--log needs a file name");
    return true;
}

}  // namespace zorvik
