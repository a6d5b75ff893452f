// The exact grammar pass against simdjson's own parser: on random designs,
// each with one byte changed, put in or taken out, the two must agree on
// which are JSON. The pass reports the messages of every malformed design,
// so where it called good JSON bad a person would be sent to a fault that
// is not there.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <random>
#include <string>

#include "zorvik/json/json_syntax.h"

namespace {

// A random JSON value of the kinds a design holds, and then some.
class Generator {
public:
    explicit Generator(uint32_t seed) : random_(seed) {}

    std::string value(int depth = 0) {
        switch (pick(depth > 4 ? 5 : 7)) {
            case 0: return text();
            case 1: return number();
            case 2: return pick(2) ? "true" : "false";
            case 3: return "null";
            case 4: return text();
            case 5: {
                std::string s = "[" + space();
                for (int i = 0, n = pick(4); i < n; ++i) s += (i ? "," + space() : "") + value(depth + 1) + space();
                return s + "]";
            }
            default: {
                std::string s = "{" + space();
                for (int i = 0, n = pick(4); i < n; ++i) {
                    s += (i ? "," + space() : "") + text() + space() + ":" + space() + value(depth + 1) + space();
                }
                return s + "}";
            }
        }
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

private:
    std::string space() {
        static const char* blanks[] = {"", " ", "\n", "\r\n", "\t", "  "};
        return blanks[pick(6)];
    }
    std::string text() {
        static const char* pieces[] = {"a", "Net", " ", "\\\"", "\\\\", "\\n", "\\u00e9", "\\uD83D\\uDE00",
                                       "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "/", "\\/", "'"};
        std::string s = "\"";
        for (int i = 0, n = pick(4); i < n; ++i) s += pieces[pick(14)];
        return s + "\"";
    }
    std::string number() {
        static const char* numbers[] = {"0", "-0", "7", "12", "-3", "1.5", "0.25", "1e3", "2E-2", "-4.5e+1", "100"};
        return numbers[pick(11)];
    }
    std::mt19937 random_;
};

bool SimdjsonTakes(const std::string& text) {
    static simdjson::dom::parser parser;
    simdjson::padded_string padded(text);
    simdjson::dom::element root;
    return parser.parse(padded).get(root) == simdjson::SUCCESS;
}

bool PassTakes(const std::string& text) {
    const auto fault = zorvik::FindJsonSyntaxFault(text, 0);
    if (fault) {
        // The fault lies in the text, or just past its last line.
        const auto lineEnds = static_cast<size_t>(std::count(text.begin(), text.end(), '\n') +
                                                  std::count(text.begin(), text.end(), '\r'));
        EXPECT_LE(fault->place.line, lineEnds + 1);
        EXPECT_LE(fault->place.column, text.size() + 1);
    }
    return !fault;
}

TEST(JsonSyntax, AgreesWithTheParserOnChangedDesigns) {
    static const char alphabet[] = {'{', '}', '[', ']', ',', ':', '"', '\\', '-', '0', '1', '.', 'e', 't',
                                    'n', 'x', ' ', '\n', '\t', '\f', '\0', '\'', '/', '\x80', '\xC3', '\xFF'};
    Generator generator(17);
    int malformed = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string text = generator.value();
        ASSERT_TRUE(PassTakes(text)) << text;
        ASSERT_TRUE(SimdjsonTakes(text)) << text;
        const size_t at = static_cast<size_t>(generator.pick(static_cast<int>(text.size()) + 1));
        const char c = alphabet[generator.pick(sizeof alphabet)];
        switch (generator.pick(3)) {
            case 0: text.insert(at, 1, c); break;
            case 1: if (at < text.size()) text.erase(at, 1); break;
            default: if (at < text.size()) text[at] = c; break;
        }
        const bool parser = SimdjsonTakes(text);
        ASSERT_EQ(parser, PassTakes(text)) << "[" << text << "]";
        malformed += parser ? 0 : 1;
    }
    // Most changes break the text; enough to have tried every kind of fault.
    EXPECT_GT(malformed, 100000);
}

}  // namespace
