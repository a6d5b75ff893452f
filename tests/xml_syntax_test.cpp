// The XML netlist reader against pugixml, on random changes to the KiCad XML
// golden and to a real sample. It words every fault itself, so it must never
// call bad what XML allows (what pugixml takes and XML's rules, checked on
// pugixml's tree, allow), or a person would be sent to a fault that is not
// there; and what it takes it must read exactly as pugixml's tree holds it,
// text for text and place for place.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "pugixml_netlist.h"
#include "test_files.h"
#include "zorvik/kicad/kicad_netlist.h"

namespace {

TEST(XmlReader, NeverStricterThanXml) {
    const std::string golden = ReadFileOr(TARVEX_GOLDEN_DIR "/kicad-xml/design.json", "");
    ASSERT_FALSE(golden.empty());
    static const char alphabet[] = {'<', '>', '/', '?', '!', '"', '\'', '=', ' ', '\n', 'a', '-', '[', ']', '&', ';'};
    std::mt19937 random(17);
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    int refused = 0;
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
        zorvik::KicadNetlist ours(text), tree(text);
        const std::optional<SourceFault> fault = zorvik::ReadKicadXml(text, ours);
        const bool allowed = oracle::PugixmlNetlist(text, tree).read() && oracle::XmlRulesHold(text);
        if (allowed) {
            EXPECT_FALSE(fault) << fault->words << "\n" << text;
        } else {
            ++refused;
        }
    }
    std::cout << refused << " changed netlists are not XML\n";
}

struct Read {
    bool ok = false;
    std::vector<std::string> texts;  // every text of the neutral form, with its numbers
};

Read ReadWith(bool ours, const std::string& text) {
    zorvik::KicadNetlist netlist(text);
    Read r;
    r.ok = ours ? !zorvik::ReadKicadXml(text, netlist) : oracle::PugixmlNetlist(text, netlist).read();
    if (r.ok) r.texts = oracle::NetlistTexts(netlist);
    return r;
}

TEST(XmlReader, ReadsWhatItTakesAsPugixmlDoes) {
    const std::string seeds[] = {
        ReadFileOr(TARVEX_GOLDEN_DIR "/kicad-xml/design.json", ""),
        ReadFileOr(TARVEX_KICAD_SAMPLES "/ScatteredDrifter__BullIso__pcb__pcb.xml", ""),
        "<?xml version=\"1.0\"?>\n<export version=\"E\">\n<design><sheet number=\"2\"><title_block><title>A\r\nB"
        "</title><comment number=\"1\" value=\"x&#10;y\"/></title_block></sheet><sheet name=\"/\"><title_block>"
        "<title> T &amp; U </title><rev>r\r</rev><comment number=\"4\" value=\"a\tb\r\nc\"/></title_block></sheet>"
        "</design>\n<components><comp ref=\"R&#x31;\"><value>1k</value><fields><field name=\"F\">v&lt;</field>"
        "<field name=\"F\"> </field></fields><property name=\"P\" value='q\"'/><footprint>a:b</footprint></comp>"
        "</components>\n<nets><net code=\"1\" name=\"/N\" class=\"C\"><node ref=\"R1\" pin=\"1\" "
        "pintype=\"power_in+no_connect\"/></net><net name=\"X\"/></nets>\n</export>\n",
        // What KiCad never writes and XML allows: comments, instructions,
        // CDATA, a document type, references of other names, mixed content.
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE export [<!ENTITY x \"y\">]>\n<!-- c -->\n<export>"
        "<design><source><!-- s --> a.kicad_sch </source><sheet number = '1'><title_block><title><![CDATA[T\r\n<]]>"
        "</title><date>d<?p q?>e</date></title_block></sheet></design><components><comp ref=\"R&nbsp;1\">"
        "<value><b/>1k<b>2k</b></value><footprint>  <x/>  </footprint></comp></components><nets>"
        "<net code=\"1\" name=\"&unknown;\"><node ref=\"R&nbsp;1\" pin=\"1\"/></net></nets></export>\n<!-- end -->\n"};
    static const char* const pieces[] = {"<", ">", "/>", "\"", "'", "=", " ", "\n", "\r", "&amp;", "&#10;",
                                         "&#0;", "&x;", "<!--c-->", "<![CDATA[x]]>", "<a/>", "</comp>",
                                         "<comp ref=\"Z\">", " ref=\"Q\"", "<node pin=\"2\"/>", "\t", "{slash}",
                                         "<!--", "-->", "x>", "<?p?>", "<![CDATA[", "]]>"};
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
            const Read ours = ReadWith(true, text);
            if (!ours.ok) continue;
            ++taken;
            ASSERT_TRUE(oracle::XmlRulesHold(text)) << text;
            const Read tree = ReadWith(false, text);
            ASSERT_TRUE(tree.ok) << text;
            ASSERT_EQ(tree.texts, ours.texts) << text;
        }
    }
    std::cout << taken << " changed netlists taken by the reader\n";
}

}  // namespace

// The oracle itself must see the faults that once got through, or the
// tests and the fuzzer that lean on it would hold the reader to nothing.
namespace {

TEST(XmlOracle, SeesWhatXmlForbidsAndPugixmlTakes) {
    for (const char* text : {"<export a=\"<!--\" b=\"&#0;\" c=\"-->\"/>", "<export/>\njunk>", "junk<export/>",
                             "<export a=\"1\" a=\"2\"/>", "<export>&#27;</export>", "<export/><export/>"}) {
        EXPECT_FALSE(oracle::XmlRulesHold(text)) << text;
        zorvik::KicadNetlist netlist(text);
        EXPECT_TRUE(zorvik::ReadKicadXml(text, netlist)) << text;  // and the reader refuses it
    }
    EXPECT_TRUE(oracle::XmlRulesHold("<?xml version=\"1.0\"?>\n<!-- c --><export a=\"&#10;&amp;\">&#x41;</export>\n"));
}

}  // namespace
