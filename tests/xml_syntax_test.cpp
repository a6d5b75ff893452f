// The XML structure pass against pugixml: it reports the messages of the
// netlists that pugixml refused, so it must never call bad what pugixml
// takes, or a person would be sent to a fault that is not there. Random
// changes to the KiCad XML golden try it.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "test_files.h"
#include "zorvik/kicad_xml_stream.h"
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

// The one-pass XML reader gives up on what it does not know and leaves the
// file to the pugixml reader; what it does take it must read exactly as that
// reader does, text for text and place for place. KiCad's own files it must
// take. Random changes to the golden and to a real sample try it.
namespace {

struct Read {
    bool ok = false;
    std::vector<std::string> texts;  // every text of the neutral form, with its numbers
};

Read ReadWith(bool stream, const std::string& text) {
    zorvik::KicadNetlist netlist(text);
    std::string error;
    Read r;
    r.ok = stream ? zorvik::ReadKicadXmlStream(text, netlist)
                  : zorvik::ReadKicadXmlTree("design.xml", text, netlist, error);
    if (!r.ok) return r;
    const auto add = [&](zorvik::Text t) { r.texts.emplace_back(netlist.view(t)); };
    for (zorvik::Text t : {netlist.title, netlist.date, netlist.rev, netlist.company, netlist.source}) add(t);
    for (zorvik::Text t : netlist.comments) add(t);
    for (const auto& c : netlist.components) {
        add(c.ref), add(c.value), add(c.footprint);
        r.texts.push_back(std::to_string(c.at) + " " + std::to_string(c.fieldCount) + " " + std::to_string(c.propertyCount));
    }
    for (const auto& f : netlist.fields) add(f.name), add(f.value);
    for (const auto& p : netlist.properties) add(p.name), add(p.value);
    for (const auto& n : netlist.nets) {
        add(n.code), add(n.name), add(n.netClass);
        r.texts.push_back(std::to_string(n.hasCode) + " " + std::to_string(n.codeAt) + " " + std::to_string(n.nodeCount));
    }
    for (const auto& n : netlist.nodes) add(n.ref), add(n.pin), add(n.pinfunction), r.texts.push_back(std::to_string(n.type));
    r.texts.push_back(std::to_string(netlist.firstControlAt));
    return r;
}

TEST(XmlStream, ReadsWhatItTakesAsThePugixmlReaderDoes) {
    const std::string seeds[] = {
        ReadFileOr(TARVEX_GOLDEN_DIR "/kicad-xml/design.json", ""),
        ReadFileOr(TARVEX_KICAD_SAMPLES "/ScatteredDrifter__BullIso__pcb__pcb.xml", ""),
        "<?xml version=\"1.0\"?>\n<export version=\"E\">\n<design><sheet number=\"2\"><title_block><title>A\r\nB"
        "</title><comment number=\"1\" value=\"x&#10;y\"/></title_block></sheet><sheet name=\"/\"><title_block>"
        "<title> T &amp; U </title><rev>r\r</rev><comment number=\"4\" value=\"a\tb\r\nc\"/></title_block></sheet>"
        "</design>\n<components><comp ref=\"R&#x31;\"><value>1k</value><fields><field name=\"F\">v&lt;</field>"
        "<field name=\"F\"> </field></fields><property name=\"P\" value='q\"'/><footprint>a:b</footprint></comp>"
        "</components>\n<nets><net code=\"1\" name=\"/N\" class=\"C\"><node ref=\"R1\" pin=\"1\" "
        "pintype=\"power_in+no_connect\"/></net><net name=\"X\"/></nets>\n</export>\n"};
    static const char* const pieces[] = {"<", ">", "/>", "\"", "'", "=", " ", "\n", "\r", "&amp;", "&#10;",
                                         "&#0;", "&x;", "<!--c-->", "<![CDATA[x]]>", "<a/>", "</comp>",
                                         "<comp ref=\"Z\">", " ref=\"Q\"", "<node pin=\"2\"/>", "\t", "{slash}",
                                         "<!--", "-->", "x>"};
    std::mt19937 random(29);
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    int taken = 0;
    for (const std::string& seed : seeds) {
        ASSERT_FALSE(seed.empty());
        EXPECT_TRUE(ReadWith(true, seed).ok) << seed.substr(0, 80);
        EXPECT_EQ(ReadWith(false, seed).texts, ReadWith(true, seed).texts);
        for (int round = 0; round < 1500; ++round) {
            std::string text = seed;
            for (int change = 0, n = static_cast<int>(pick(3)) + 1; change < n; ++change) {
                const size_t at = pick(text.size());
                switch (pick(3)) {
                    case 0: text.insert(at, pieces[pick(std::size(pieces))]); break;
                    case 1: text.erase(at, pick(6) + 1); break;
                    default: text.insert(at, text.substr(pick(text.size()), pick(40))); break;
                }
            }
            const Read fast = ReadWith(true, text);
            if (!fast.ok) continue;
            ++taken;
            const Read tree = ReadWith(false, text);
            ASSERT_TRUE(tree.ok) << text;
            ASSERT_EQ(tree.texts, fast.texts) << text;
        }
    }
    std::cout << taken << " changed netlists taken by the one-pass reader\n";
}

}  // namespace
