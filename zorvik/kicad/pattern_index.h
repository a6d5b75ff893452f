// The net class patterns of a project, indexed so that a net's name is
// tried only against the patterns that can match it: a pattern without any
// of the characters that make it a wildcard or a regular expression matches
// only the name it is, found by hashing; one that starts with plain
// characters only names that start with them, found by hashing the name's
// beginnings; only the rest are tried against every name. A project of
// thousands of classes costs a net a few lookups, not a scan of them all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kicad_rules.h"

namespace zorvik {

class PatternIndex {
public:
    explicit PatternIndex(const std::vector<NetClassPattern>& patterns);

    // The indices (into the patterns) of those that match `name`, in no
    // particular order.
    void matching(std::string_view name, std::vector<uint32_t>& found) const;

    // The plain characters every name a pattern matches starts with, as
    // both of its matchers read it; the whole pattern, with `whole` set,
    // when it matches only the name it is.
    static std::string_view LiteralStart(std::string_view pattern, bool& whole);

private:
    const std::vector<NetClassPattern>& patterns_;
    std::unordered_map<std::string_view, std::vector<uint32_t>> exact_;   // by the name matched
    std::unordered_map<std::string_view, std::vector<uint32_t>> starts_;  // by the plain start
    std::vector<size_t> startLengths_;                                    // of the starts, each once, ascending
    std::vector<uint32_t> rest_;                                          // tried against every name
};

}  // namespace zorvik
