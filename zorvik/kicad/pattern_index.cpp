#include "pattern_index.h"

#include <algorithm>

namespace zorvik {

namespace {

// The characters that give a pattern a meaning of its own, as a regular
// expression or as a wildcard.
constexpr std::string_view kSpecial = "\\.+*?()|[]{}^$";

bool IsQuantifier(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

}  // namespace

std::string_view PatternIndex::LiteralStart(std::string_view pattern, bool& whole) {
    whole = false;
    // An alternative anywhere may start with other characters; a leading
    // '^' is an anchor to the regular expression and a character to the
    // wildcard.
    if (pattern.find('|') != std::string_view::npos || (!pattern.empty() && pattern[0] == '^')) return {};
    const size_t special = pattern.find_first_of(kSpecial);
    if (special == std::string_view::npos) {
        whole = true;
        return pattern;
    }
    std::string_view start = pattern.substr(0, special);
    // A quantifier takes the character before it, which may be absent: that
    // character, all of its UTF-8 bytes, is not part of the start.
    if (IsQuantifier(pattern[special]) && !start.empty()) {
        size_t end = start.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(start[end]) & 0xC0) == 0x80) --end;
        start = start.substr(0, end);
    }
    return start;
}

PatternIndex::PatternIndex(const std::vector<NetClassPattern>& patterns) : patterns_(patterns) {
    for (uint32_t i = 0; i < patterns.size(); ++i) {
        bool whole = false;
        const std::string_view start = LiteralStart(patterns[i].pattern, whole);
        if (whole) {
            exact_[start].push_back(i);
        } else if (!start.empty()) {
            starts_[start].push_back(i);
            startLengths_.push_back(start.size());
        } else {
            rest_.push_back(i);
        }
    }
    std::sort(startLengths_.begin(), startLengths_.end());
    startLengths_.erase(std::unique(startLengths_.begin(), startLengths_.end()), startLengths_.end());
}

void PatternIndex::matching(std::string_view name, std::vector<uint32_t>& found) const {
    found.clear();
    if (const auto hit = exact_.find(name); hit != exact_.end()) found = hit->second;
    for (const size_t length : startLengths_) {
        if (length > name.size()) break;
        if (const auto hit = starts_.find(name.substr(0, length)); hit != starts_.end()) {
            for (const uint32_t i : hit->second) {
                if (patterns_[i].matches(name)) found.push_back(i);
            }
        }
    }
    for (const uint32_t i : rest_) {
        if (patterns_[i].matches(name)) found.push_back(i);
    }
}

}  // namespace zorvik
