#include "cli/arguments.h"

#include <cstring>

namespace {

const OptionSpec* Find(const std::vector<OptionSpec>& specs, const std::string& name) {
    for (const OptionSpec& spec : specs) {
        if (name == spec.name) return &spec;
    }
    return nullptr;
}

const OptionSpec* FindShort(const std::vector<OptionSpec>& specs, char letter) {
    for (const OptionSpec& spec : specs) {
        if (spec.shortName != 0 && spec.shortName == letter) return &spec;
    }
    return nullptr;
}

// A word that reads as an option of its own rather than a value.
bool LooksLikeOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

}  // namespace

const std::string* ParsedWords::value(const char* name) const {
    for (const GivenOption& given : options) {
        if (std::strcmp(given.spec->name, name) == 0) return &given.value;
    }
    return nullptr;
}

bool ParsedWords::has(const char* name) const {
    for (const GivenOption& given : options) {
        if (std::strcmp(given.spec->name, name) == 0) return true;
    }
    return false;
}

bool ParseWords(const std::vector<std::string>& words, const std::vector<OptionSpec>& specs,
                ParsedWords& parsed, std::string& error) {
    parsed = ParsedWords{};
    // Help and the version answer whatever else is on the line, as far as
    // the options go.
    for (const std::string& word : words) {
        if (word == "--") break;
        if (word == "-h" || word == "--help") parsed.help = true;
        if (word == "--version") parsed.version = true;
    }
    if (parsed.help || parsed.version) return true;

    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || !LooksLikeOption(word)) {
            parsed.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* spec = nullptr;
        std::string typed = word;
        std::string value;
        bool valueAttached = false;
        if (word[1] == '-') {
            const size_t equals = word.find('=');
            typed = word.substr(0, equals);
            spec = Find(specs, typed);
            if (equals != std::string::npos) {
                value = word.substr(equals + 1);
                valueAttached = true;
            }
        } else {
            typed = word.substr(0, 2);
            spec = FindShort(specs, word[1]);
            if (word.size() > 2) {
                if (spec == nullptr || spec->valueName == nullptr) {
                    error = "unknown option '" + word + "'";
                    return false;
                }
                value = word.substr(2);
                valueAttached = true;
            }
        }
        if (spec == nullptr) {
            error = "unknown option '" + typed + "'";
            return false;
        }
        if (spec->valueName == nullptr) {
            if (valueAttached) {
                error = typed + " takes no value";
                return false;
            }
            parsed.options.push_back({spec, "", typed});
            continue;
        }
        if (!valueAttached) {
            if (i + 1 >= words.size() || LooksLikeOption(words[i + 1])) {
                error = typed + " needs a " + spec->valueName;
                return false;
            }
            value = words[++i];
        }
        if (value.empty()) {
            error = typed + " needs a " + spec->valueName;
            return false;
        }
        if (parsed.has(spec->name)) {
            error = std::string(spec->name) + " is given twice";
            return false;
        }
        parsed.options.push_back({spec, value, typed});
    }
    return true;
}
