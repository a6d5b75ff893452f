// The XML structure pass against pugixml: it reports the messages of the
// netlists that pugixml refused, so it must never call bad what pugixml
// takes, or a person would be sent to a fault that is not there. Random
// changes to the KiCad XML golden try it.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <iostream>
#include <random>
#include <string>

#include "test_files.h"
#include "zorvik/xml_syntax.h"

namespace {

TEST(XmlSyntax, NeverStricterThanTheParser) {
    const std::string golden = ReadFileOr(TARVEX_GOLDEN_DIR "/kicad-xml/design.json", "");
    ASSERT_FALSE(golden.empty());
    zorvik::XmlSyntaxFault fault;
    ASSERT_FALSE(zorvik::FindXmlSyntaxFault(golden.data(), golden.size(), fault)) << fault.message;
    static const char alphabet[] = {'<', '>', '/', '?', '!', '"', '\'', '=', ' ', '\n', 'a', '-', '[', ']', '&', ';'};
    std::mt19937 random(17);
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    int refused = 0, placed = 0;
    for (int round = 0; round < 10000; ++round) {
        std::string text = golden;
        for (int change = 0, n = static_cast<int>(pick(3)) + 1; change < n; ++change) {
            const size_t at = pick(text.size());
            const char c = alphabet[pick(sizeof alphabet)];
            switch (pick(3)) {
                case 0: text.insert(at, 1, c); break;
                case 1: text.erase(at, 1); break;
                default: text[at] = c; break;
            }
        }
        pugi::xml_document doc;
        const bool parsed = static_cast<bool>(doc.load_buffer(text.data(), text.size(), pugi::parse_default,
                                                              pugi::encoding_utf8));
        const bool faulty = zorvik::FindXmlSyntaxFault(text.data(), text.size(), fault);
        if (parsed) {
            EXPECT_FALSE(faulty) << fault.message << "\n" << text;
        } else {
            ++refused;
            placed += faulty ? 1 : 0;
        }
    }
    // Most of what the parser refuses the pass places itself; the rest keeps
    // the parser's own message.
    EXPECT_GT(placed, refused * 3 / 4) << placed << " of " << refused;
    std::cout << placed << " of " << refused << " refused netlists placed by the pass\n";
}

}  // namespace
