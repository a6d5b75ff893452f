// Net classes from a KiCad project file, through the real tarvexnet-cli: a
// table of small project files and designs, each with the option string
// every net must get; bad project files, refused with the place and nothing
// written; and the command line KiCad's Export Netlist dialog runs, built
// from its placeholders the way KiCad fills them in, on KiCad XML netlists.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "test_files.h"
#include "tool_run.h"


namespace fs = std::filesystem;

namespace {

using Result = ToolResult;

Result RunTool(const std::vector<std::string>& args, const fs::path& scratch) {
    return RunProgram(TARVEX_CLI, args, scratch);
}

// Each net record of a netlist: its name and the text of its option string
// ("" when it has none).
std::map<std::string, std::string> NetOptions(const std::string& netlist) {
    std::map<std::string, std::string> options;
    std::istringstream in(netlist);
    bool inNets = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "|********** Netlist **********") {
            inNets = true;
            continue;
        }
        if (!inNets || line.empty() || line[0] == '|' || line[0] == ' ') continue;
        const size_t open = line.find(" (option='");
        if (open != std::string::npos) {
            const size_t close = line.find("')", open);
            options[line.substr(0, open)] = line.substr(open + 10, close - open - 10);
        } else {
            options[line.substr(0, line.find(" :"))] = "";
        }
    }
    return options;
}

// A KiCad s-expression netlist of one resistor whose pins go to the nets
// given (name, class as KiCad wrote it or "").
std::string KicadNetlist(const std::vector<std::pair<std::string, std::string>>& nets) {
    std::string text = "(export (version \"E\")\n  (components\n    (comp (ref \"R1\") (value \"1k\") (footprint \"R:R\")))\n  (nets\n";
    int code = 1;
    for (const auto& [name, netClass] : nets) {
        text += "    (net (code \"" + std::to_string(code) + "\") (name \"" + name + "\")";
        if (!netClass.empty()) text += " (class \"" + netClass + "\")";
        text += " (node (ref \"R1\") (pin \"" + std::to_string(code) + "\") (pintype \"passive\")))\n";
        ++code;
    }
    return text + "))\n";
}

constexpr const char* kDefaultClass = R"({"name": "Default", "clearance": 0.2, "track_width": 0.25})";

std::string Project(const std::string& classes, const std::string& patterns = "[]") {
    return std::string(R"({"meta": {"filename": "board.kicad_pro", "version": 3},)") + "\n" +
           R"( "net_settings": {"classes": [)" + kDefaultClass + ",\n  " + classes + "],\n" +
           R"(  "netclass_patterns": )" + patterns + "}}\n";
}

// The same, with the version of its net settings, which tells which KiCad's
// rules the project follows.
std::string Project(int version, const std::string& classes, const std::string& patterns = "[]") {
    return Project(classes, patterns + R"(, "meta": {"version": )" + std::to_string(version) + "}");
}

struct RulesCase {
    const char* name;
    std::string project;
    std::string design;
    std::vector<std::string> extraArgs;
    std::map<std::string, std::string> expected;  // every net of the design
};

std::vector<RulesCase> Cases() {
    const std::string power = R"({"name": "Power", "clearance": 0.3, "track_width": 0.8})";
    return {
        {"Kicad6ClassLists",
         Project(R"({"name": "Power", "clearance": 0.3, "track_width": 0.8, "nets": ["+5V", "/sub/VIN"]})"),
         KicadNetlist({{"+5V", ""}, {"/sub/VIN", ""}, {"/SIG", ""}, {"VIN", ""}}),
         {},
         {{"+5V", "clearance:0.3 trackwidth:0.8 class:Power"},
          {"sub/VIN", "clearance:0.3 trackwidth:0.8 class:Power"},
          {"SIG", ""},
          {"VIN", ""}}},
        {"WildcardPatterns",
         Project(power + R"(, {"name": "DDR", "clearance": 0.1, "track_width": 0.127})",
                 R"([{"netclass": "Power", "pattern": "+*"}, {"netclass": "DDR", "pattern": "/DDR/DQ?"}])"),
         KicadNetlist({{"+3V3", ""}, {"/DDR/DQ1", ""}, {"/DDR/DQ10", ""}, {"DQ1", ""}, {"/x+3V3", ""}}),
         {},
         {{"+3V3", "clearance:0.3 trackwidth:0.8 class:Power"},
          {"DDR/DQ1", "clearance:0.1 trackwidth:0.127 class:DDR"},
          {"DDR/DQ10", ""},
          {"DQ1", ""},
          {"x+3V3", ""}}},
        {"RegularExpressionPatterns",
         Project(R"({"name": "USB", "clearance": 0.15, "track_width": 0.3})",
                 R"([{"netclass": "USB", "pattern": "/USB_D[PN]"}, {"netclass": "USB", "pattern": "CLK.*"}])"),
         KicadNetlist({{"/USB_DP", ""}, {"/USB_DN", ""}, {"/USB_DX", ""}, {"/USB_DP2", ""}, {"CLK_25M", ""}, {"XCLK", ""}}),
         {},
         {{"USB_DP", "clearance:0.15 trackwidth:0.3 class:USB"},
          {"USB_DN", "clearance:0.15 trackwidth:0.3 class:USB"},
          {"USB_DX", ""},
          {"USB_DP2", ""},
          {"CLK_25M", "clearance:0.15 trackwidth:0.3 class:USB"},
          {"XCLK", ""}}},
        // KiCad 9 writes "Default" on nets its patterns put in a class (the
        // video demo's +3.3V and +5F); its board editor gives them the
        // pattern's class, as here.
        {"TheNetlistsClassWinsOverPatternsButDefaultIsNone",
         Project(power + R"(, {"name": "Signal", "clearance": 0.1, "track_width": 0.2})",
                 R"([{"netclass": "Power", "pattern": "+*"}])"),
         KicadNetlist({{"+5V", "Signal"}, {"+12V", "Default"}, {"+3V3", ""}}),
         {},
         {{"+5V", "clearance:0.1 trackwidth:0.2 class:Signal"},
          {"+12V", "clearance:0.3 trackwidth:0.8 class:Power"},
          {"+3V3", "clearance:0.3 trackwidth:0.8 class:Power"}}},
        {"CompositeClassTakesEachValueFromTheFirstThatSetsIt",
         Project(R"({"name": "Power", "clearance": null, "track_width": 0.8}, {"name": "HV", "clearance": 0.5})"),
         KicadNetlist({{"+48V", "Power,HV,Default"}, {"+5V", "Power,Default"}, {"/HV", "HV,Power"}}),
         {},
         {{"+48V", "clearance:0.5 trackwidth:0.8 class:Power"},
          {"+5V", "clearance:0.2 trackwidth:0.8 class:Power"},
          {"HV", "clearance:0.5 trackwidth:0.8 class:HV"}}},
        {"CompositeFromPatternsInPriorityOrder",
         Project(R"({"name": "Wide", "priority": 5, "clearance": 0.4, "track_width": 0.9},)"
                 R"( {"name": "Tight", "priority": 1, "clearance": 0.3, "track_width": null})",
                 R"([{"netclass": "Wide", "pattern": "PWR*"}, {"netclass": "Tight", "pattern": "*_FB"}])"),
         KicadNetlist({{"PWR_FB", ""}, {"PWR_IN", ""}}),
         {},
         {{"PWR_FB", "clearance:0.3 trackwidth:0.9 class:Tight"}, {"PWR_IN", "clearance:0.4 trackwidth:0.9 class:Wide"}}},
        {"ClassWithoutItsOwnClearanceTakesDefaults",
         Project(R"({"name": "Thin", "track_width": 0.1, "nets": ["/A"]})"),
         KicadNetlist({{"/A", ""}, {"/B", "Thin"}}),
         {},
         {{"A", "clearance:0.2 trackwidth:0.1 class:Thin"}, {"B", "clearance:0.2 trackwidth:0.1 class:Thin"}}},
        {"LabelAssignments",
         Project(power, R"([], "netclass_assignments": {"/A": "Power", "/B": ["Power", "Default"]})"),
         KicadNetlist({{"/A", ""}, {"/B", ""}, {"/C", ""}}),
         {},
         {{"A", "clearance:0.3 trackwidth:0.8 class:Power"}, {"B", "clearance:0.3 trackwidth:0.8 class:Power"}, {"C", ""}}},
        {"NetsOwnValuesWin",
         Project(power),
         R"({"nets": [
              {"name": "+5V", "properties": {"Class": "Power", "Clearance": "0.5"}},
              {"name": "+3V3", "properties": {"class": "Power", "trackwidth": "1.2"}},
              {"name": "+12V", "properties": {"Class": "Power"}},
              {"name": "SIG", "properties": {"Lay": "2"}}]})",
         {},
         {{"+5V", "clearance:0.5 trackwidth:0.8 class:Power"},
          {"+3V3", "clearance:0.3 trackwidth:1.2 class:Power"},
          {"+12V", "clearance:0.3 trackwidth:0.8 class:Power"},
          {"SIG", "lay:2"}}},
        {"DefaultOnlyWithRulesDefault",
         Project(power + R"(, {"name": "Mid", "clearance": 0.25, "nets": ["MID"]})"),
         KicadNetlist({{"+5V", "Power"}, {"/SIG", ""}, {"/OTHER", "Default"}, {"MID", ""}}),
         {},
         {{"+5V", "clearance:0.3 trackwidth:0.8 class:Power"}, {"SIG", ""}, {"OTHER", ""},
          {"MID", "clearance:0.25 trackwidth:0.25 class:Mid"}}},
        // KiCad adds "^" and "$" to a regular expression as text and asks for
        // a match from the first character: the first alternative of
        // "/SPI_MOSI|/SPI_MISO" matches a prefix, the last only the end.
        {"RegularExpressionAnchoredAsKicadDoes",
         Project(3, R"({"name": "SPI", "clearance": 0.15, "track_width": 0.2})",
                 R"([{"netclass": "SPI", "pattern": "/SPI_MOSI|/SPI_MISO"}])"),
         KicadNetlist({{"/SPI_MOSI", ""}, {"/SPI_MOSI2", ""}, {"/SPI_MISO", ""}, {"/SPI_MISO2", ""}, {"/X/SPI_MISO", ""}}),
         {},
         {{"SPI_MOSI", "clearance:0.15 trackwidth:0.2 class:SPI"},
          {"SPI_MOSI2", "clearance:0.15 trackwidth:0.2 class:SPI"},
          {"SPI_MISO", "clearance:0.15 trackwidth:0.2 class:SPI"},
          {"SPI_MISO2", ""},
          {"X/SPI_MISO", ""}}},
        // KiCad matches a net's name as it keeps it, with its escapes.
        {"NamesMatchedWithKicadsEscapes",
         Project(3, R"({"name": "Sub", "clearance": 0.15})",
                 R"([{"netclass": "Sub", "pattern": "/sub/A{slash}*"}, {"netclass": "Sub", "pattern": "/sub/C/*"}])"),
         KicadNetlist({{"/sub/A{slash}B", ""}, {"/sub/C{slash}D", ""}}),
         {},
         {{"sub/A/B", "clearance:0.15 trackwidth:0.25 class:Sub"}, {"sub/C/D", ""}}},
        // KiCad 9 and later: classes of one priority in the order of their names.
        {"Kicad9BreaksAPriorityTieByName",
         Project(4, R"({"name": "Zeta", "priority": 1, "clearance": 0.4}, {"name": "Alpha", "priority": 1, "clearance": 0.3})",
                 R"([{"netclass": "Zeta", "pattern": "CLK*"}, {"netclass": "Alpha", "pattern": "*_P"}])"),
         KicadNetlist({{"CLK_P", ""}, {"CLK_N", ""}}),
         {},
         {{"CLK_P", "clearance:0.3 trackwidth:0.25 class:Alpha"}, {"CLK_N", "clearance:0.4 trackwidth:0.25 class:Zeta"}}},
        // Patterns are looked up by the plain characters they start with:
        // a quantified last character, an alternative or a leading '^'
        // leaves less of a start, or none, and a pattern of plain
        // characters alone matches only its own name.
        {"PatternsFoundByWhatTheyStartWith",
         Project(4,
                 R"({"name": "Exact", "clearance": 0.11}, {"name": "Star", "clearance": 0.12},)"
                 R"({"name": "Utf", "clearance": 0.13}, {"name": "Alt", "clearance": 0.14},)"
                 R"({"name": "Caret", "clearance": 0.15}, {"name": "Opt", "clearance": 0.16},)"
                 R"({"name": "Rep", "clearance": 0.17}, {"name": "Dot", "clearance": 0.18})",
                 R"([{"netclass": "Exact", "pattern": "VCC"}, {"netclass": "Star", "pattern": "AB*C"},)"
                 R"({"netclass": "Utf", "pattern": "é+x"}, {"netclass": "Alt", "pattern": "P|Q"},)"
                 R"({"netclass": "Caret", "pattern": "^R1"}, {"netclass": "Opt", "pattern": "S?T"},)"
                 R"({"netclass": "Rep", "pattern": "U{0,2}V"}, {"netclass": "Dot", "pattern": "W.Z"}])"),
         KicadNetlist({{"VCC", ""}, {"VCC2", ""}, {"AC", ""}, {"\u00e9x", ""}, {"PX", ""}, {"R1", ""}, {"T", ""},
                       {"V", ""}, {"WaZ", ""}}),
         {},
         {{"VCC", "clearance:0.11 trackwidth:0.25 class:Exact"}, {"VCC2", ""},
          {"AC", "clearance:0.12 trackwidth:0.25 class:Star"}, {"\u00e9x", "clearance:0.13 trackwidth:0.25 class:Utf"},
          {"PX", "clearance:0.14 trackwidth:0.25 class:Alt"}, {"R1", "clearance:0.15 trackwidth:0.25 class:Caret"},
          {"T", "clearance:0.16 trackwidth:0.25 class:Opt"}, {"V", "clearance:0.17 trackwidth:0.25 class:Rep"},
          {"WaZ", "clearance:0.18 trackwidth:0.25 class:Dot"}}},
        // KiCad 7 and 8: the first pattern that matches decides alone.
        {"Kicad7FirstMatchingPatternDecidesAlone",
         Project(3, R"({"name": "Wide", "clearance": 0.4}, {"name": "Thin", "clearance": 0.1, "track_width": 0.1})",
                 R"([{"netclass": "Wide", "pattern": "PWR*"}, {"netclass": "Thin", "pattern": "*_FB"}])"),
         KicadNetlist({{"PWR_FB", ""}, {"SNS_FB", ""}}),
         {},
         {{"PWR_FB", "clearance:0.4 trackwidth:0.25 class:Wide"}, {"SNS_FB", "clearance:0.1 trackwidth:0.1 class:Thin"}}},
        // KiCad 6: a net named in two class lists is in the later class.
        {"Kicad6LaterListWins",
         Project(2, R"({"name": "First", "clearance": 0.4, "nets": ["/X"]}, {"name": "Later", "clearance": 0.3, "nets": ["/X"]})"),
         KicadNetlist({{"/X", ""}}),
         {},
         {{"X", "clearance:0.3 trackwidth:0.25 class:Later"}}},
        {"DefaultWithRulesDefault",
         Project(power),
         KicadNetlist({{"+5V", "Power"}, {"/SIG", ""}, {"/OTHER", "Default"}}),
         {"--rules-default"},
         {{"+5V", "clearance:0.3 trackwidth:0.8 class:Power"},
          {"SIG", "clearance:0.2 trackwidth:0.25"},
          {"OTHER", "clearance:0.2 trackwidth:0.25"}}},
    };
}

class Rules : public testing::TestWithParam<RulesCase> {};

TEST_P(Rules, GiveEachNetItsOptionString) {
    const RulesCase& c = GetParam();
    const TempDir tmp;
    WriteFile(tmp.path() / "board.kicad_pro", c.project);
    WriteFile(tmp.path() / "design.net", c.design);
    std::vector<std::string> args{(tmp.path() / "design.net").string(), "-o", (tmp.path() / "out.net").string(),
                                  "--rules", (tmp.path() / "board.kicad_pro").string()};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    const Result r = RunTool(args, tmp.path());
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(c.expected, NetOptions(ReadFileOr(tmp.path() / "out.net", "")));
}

INSTANTIATE_TEST_SUITE_P(Projects, Rules, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<RulesCase>& info) { return std::string(info.param.name); });

// Without --rules the same KiCad design keeps only the Class KiCad wrote.
TEST(Rules, NoRulesNoValues) {
    const TempDir tmp;
    WriteFile(tmp.path() / "design.net", KicadNetlist({{"+5V", "Power"}, {"/SIG", ""}}));
    const Result r = RunTool({(tmp.path() / "design.net").string(), "-o", (tmp.path() / "out.net").string()}, tmp.path());
    ASSERT_EQ(0, r.exitCode) << r.err;
    const std::map<std::string, std::string> expected{{"+5V", ""}, {"SIG", ""}};
    EXPECT_EQ(expected, NetOptions(ReadFileOr(tmp.path() / "out.net", "")));
}

struct BadProject {
    const char* name;
    const char* project;  // nullptr: no project file
    const char* message;  // after "PATH:"
};

TEST(Rules, BadProjectFileIsRefusedWithItsPlaceAndNothingIsWritten) {
    // Nesting that a reader walking it by recursion would follow off the
    // end of its stack.
    const std::string deep =
        "{\"meta\": {},\n \"board\": {\"x\": " + std::string(200000, '[') + std::string(200000, ']') + "}, \"net_settings\": {}}";
    const BadProject cases[] = {
        {"nested deeper than a reader goes", deep.c_str(), "2:1039: the project is nested too deeply"},
        {"not JSON", "{\"meta\": {},\n \"net_settings\": {\"classes\": [}\n", "2:31: malformed JSON"},
        {"bad number in a part the rules do not read", "{\"meta\": {},\n \"board\": {\"x\": 1.2.3},\n \"net_settings\": {}}",
         "2:20: malformed JSON: found '.', expected ',' or '}'"},
        {"text after the end", "{\"meta\": {}, \"net_settings\": {}}\n}", "2:1: malformed JSON"},
        {"not an object", "[1, 2]", " --rules takes a KiCad project file (.kicad_pro), and this is not one"},
        {"no net settings", "{\"meta\": {\"version\": 1}, \"board\": {}}", "1:1: not a KiCad project: no \"net_settings\""},
        {"clearance as a text", "{\"meta\": {}, \"net_settings\": {\"classes\": [\n  {\"name\": \"P\", \"clearance\": \"0.2\"}]}}",
         "2:30: \"clearance\" must be a number of millimetres"},
        {"class without a name", "{\"meta\": {}, \"net_settings\": {\"classes\": [\n  {\"clearance\": 0.2}]}}",
         "2:3: a net class has no \"name\""},
        {"pattern without a class", "{\"meta\": {}, \"net_settings\": {\"netclass_patterns\": [\n {\"pattern\": \"+*\"}]}}",
         "2:2: a net class pattern needs both"},
        {"not UTF-8", "{\"meta\": {}, \"net_settings\": {\"classes\": [{\"name\": \"\xff\"}]}}", "1:53: the project file is not valid UTF-8"},
        {"missing", nullptr, " cannot open the project file"},
        {"empty", "", "1:1: the project file is empty"},
    };
    for (const BadProject& c : cases) {
        const TempDir tmp;
        const fs::path project = tmp.path() / "board.kicad_pro";
        if (c.project != nullptr) WriteFile(project, c.project);
        WriteFile(tmp.path() / "design.net", KicadNetlist({{"+5V", ""}}));
        const fs::path out = tmp.path() / "out.net";
        WriteFile(out, "an earlier netlist");
        const Result r = RunTool({(tmp.path() / "design.net").string(), "-o", out.string(), "--rules", project.string()},
                                 tmp.path());
        EXPECT_EQ(2, r.exitCode) << c.name;
        EXPECT_NE(std::string::npos, r.err.find(project.string() + ":" + c.message)) << c.name << ": " << r.err;
        EXPECT_EQ("an earlier netlist", ReadFileOr(out, "")) << c.name;
    }
}

TEST(Rules, CheckReadsTheProjectToo) {
    const TempDir tmp;
    const fs::path project = tmp.path() / "board.kicad_pro";
    WriteFile(tmp.path() / "design.net", KicadNetlist({{"+5V", ""}}));
    WriteFile(project, Project("{\"name\": \"Power\", \"clearance\": 0.3}"));
    EXPECT_EQ(0, RunTool({"--check", (tmp.path() / "design.net").string(), "--rules", project.string()}, tmp.path()).exitCode);
    WriteFile(project, "{\"meta\": {}}");
    const Result r = RunTool({"--check", (tmp.path() / "design.net").string(), "--rules", project.string()}, tmp.path());
    EXPECT_EQ(2, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find(project.string() + ":1:1: not a KiCad project")) << r.err;
}

TEST(Rules, ProjectFileIsNeverTheOutput) {
    const TempDir tmp;
    const fs::path project = tmp.path() / "board.kicad_pro";
    WriteFile(project, Project("{\"name\": \"Power\", \"clearance\": 0.3}"));
    WriteFile(tmp.path() / "design.net", KicadNetlist({{"+5V", ""}}));
    const Result r = RunTool({(tmp.path() / "design.net").string(), "-o", project.string(), "--rules", project.string()},
                             tmp.path());
    EXPECT_EQ(2, r.exitCode);
    EXPECT_EQ(Project("{\"name\": \"Power\", \"clearance\": 0.3}"), ReadFileOr(project, ""));
}

// KiCad 10's XML netlist names a design variant only where a component
// record changes something, so the variants of the project named by --rules
// count too. The project's own shapes of them that are no variant are
// passed over, and its net classes still apply.
TEST(Rules, ProjectDeclaresTheVariantsTheNetlistDoesNotName) {
    const TempDir tmp;
    const fs::path design = fs::path(TARVEX_KICAD_DATA) / "kicad10-variants" / "variants.xml";
    const fs::path project = tmp.path() / "board.kicad_pro";
    const fs::path out = tmp.path() / "out.net";
    const std::string classes =
        "\"net_settings\": {\"classes\": [{\"name\": \"POWER\", \"clearance\": 0.3}],"
        " \"netclass_patterns\": [{\"netclass\": \"POWER\", \"pattern\": \"/GND\"}]}";
    WriteFile(project, "{\"meta\": {\"version\": 3}, " + classes +
                           ", \"schematic\": {\"variants\": [{\"name\": \"Bare\"}, 7, {\"description\": \"no name\"},"
                           " {\"name\": 5}, {\"name\": \"Tab\\there\"}]}}");
    for (const char* variant : {"Bare", "Tab here", "Variant2"}) {
        const Result r = RunTool({design.string(), "-o", out.string(), "--rules", project.string(), "--variant", variant},
                                 tmp.path());
        EXPECT_EQ(0, r.exitCode) << variant << ": " << r.err;
        EXPECT_NE(std::string::npos, ReadFileOr(out, "").find("GND (option='clearance:0.3 class:POWER')")) << variant;
    }
    const Result r = RunTool({design.string(), "-o", out.string(), "--rules", project.string(), "--variant", "5"},
                             tmp.path());
    EXPECT_EQ(2, r.exitCode);
    EXPECT_NE(std::string::npos,
              r.err.find("its variants: \"Bare\", \"Tab here\", \"Variant 1\", \"Variant2\"")) << r.err;
    // Without the project the XML form knows only the variants its records name.
    const Result alone = RunTool({design.string(), "-o", out.string(), "--variant", "Bare"}, tmp.path());
    EXPECT_EQ(2, alone.exitCode);
    EXPECT_NE(std::string::npos, alone.err.find("its variants: \"Variant 1\", \"Variant2\"")) << alone.err;
    // --project-rules finds the project by the netlist, and its variants count as well.
    const fs::path beside = tmp.path() / "variants.xml";
    WriteFile(beside, ReadFileOr(design, ""));
    WriteFile(tmp.path() / "variants.kicad_pro", ReadFileOr(project, ""));
    const Result found = RunTool({beside.string(), "-o", out.string(), "--project-rules", "--variant", "Tab here"}, tmp.path());
    EXPECT_EQ(0, found.exitCode) << found.err;
    EXPECT_NE(std::string::npos, ReadFileOr(out, "").find("GND (option='clearance:0.3 class:POWER')"));
}

TEST(Rules, RulesDefaultNeedsRules) {
    const TempDir tmp;
    WriteFile(tmp.path() / "design.net", KicadNetlist({{"+5V", ""}}));
    const Result r = RunTool({(tmp.path() / "design.net").string(), "-o", (tmp.path() / "out.net").string(), "--rules-default"},
                             tmp.path());
    EXPECT_EQ(2, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("--rules")) << r.err;
    EXPECT_FALSE(fs::exists(tmp.path() / "out.net"));
}

// KiCad's Export Netlist dialog fills the placeholders of a custom
// generator's command line (%I the intermediate XML netlist, %O the output
// file the person chose, %P the project's folder, %B the output's name
// without folder or extension) as plain text, then splits the line into
// words at blanks outside double quotes. A line naming the project file
// with --rules, filled in for a project whose folder and name hold blanks,
// must make the netlist from every XML netlist at hand. KiCad 9 keeps a
// blank after a backslash in the word, too.
std::vector<std::string> SplitAsKicadDoes(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == '\\' && !quoted && i + 1 < line.size() && line[i + 1] == ' ') {
            word += ' ';  // "\ " keeps a blank in the word
            inWord = true;
            ++i;
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::string Fill(std::string line, const std::map<std::string, std::string>& values) {
    for (const auto& [placeholder, value] : values) {
        for (size_t at = line.find(placeholder); at != std::string::npos; at = line.find(placeholder, at + value.size())) {
            line.replace(at, placeholder.size(), value);
        }
    }
    return line;
}

constexpr const char* kGeneratorLine =
    R"(tarvexnet-cli "%I" -o "%O" --rules "%P/%B.kicad_pro" --log "%P/%B-tarvex.log")";

TEST(KicadDialog, GeneratorCommandLineMakesTheNetlistFromTheIntermediateXml) {
    std::vector<fs::path> netlists{fs::path(TARVEX_GOLDEN_DIR) / "kicad-xml" / "design.json"};
    const fs::path samples = TARVEX_KICAD_SAMPLES;
    ASSERT_TRUE(fs::is_directory(samples)) << samples;
    for (const auto& entry : fs::directory_iterator(samples)) {
        if (!entry.is_regular_file()) continue;  // a folder of one design's files
        const std::string text = ReadFileOr(entry.path(), "");
        if (text.rfind("<?xml", 0) == 0 || text.rfind("<export", 0) == 0) netlists.push_back(entry.path());
    }
    for (const fs::path& xml : netlists) {
        const TempDir tmp;
        const fs::path projectDir = tmp.path() / "my board";
        fs::create_directories(projectDir);
        const fs::path intermediate = projectDir / "my board.xml";
        WriteFile(intermediate, ReadFileOr(xml, ""));
        WriteFile(projectDir / "my board.kicad_pro",
                  Project(R"({"name": "POWER", "clearance": 0.5}, {"name": "Everything", "clearance": 0.35})",
                          R"([{"netclass": "Everything", "pattern": "*"}])"));
        std::vector<std::string> words = SplitAsKicadDoes(Fill(kGeneratorLine, {{"%I", intermediate.string()},
                                                                                {"%O", (projectDir / "my board.net").string()},
                                                                                {"%P", projectDir.string()},
                                                                                {"%B", "my board"}}));
        ASSERT_EQ("tarvexnet-cli", words.front());
        words.erase(words.begin());
        const Result r = RunTool(words, tmp.path());
        ASSERT_EQ(0, r.exitCode) << xml << ": " << r.err;
        // A net KiCad gave a class keeps it; one it gave none, or Default,
        // is matched by the pattern, as KiCad's board editor matches it.
        const std::string text = ReadFileOr(xml, "");
        size_t classed = 0;
        for (size_t at = text.find("<net "); at != std::string::npos; at = text.find("<net ", at + 1)) ++classed;
        size_t written = 0;
        for (const auto& [net, option] : NetOptions(ReadFileOr(projectDir / "my board.net", ""))) {
            if (option.empty()) continue;
            ++written;
            EXPECT_TRUE(option == "clearance:0.35 trackwidth:0.25 class:Everything" ||
                        option == "clearance:0.5 trackwidth:0.25 class:POWER")
                << xml << ": " << net << " has '" << option << "'";
        }
        EXPECT_EQ(classed, written) << xml;
        EXPECT_TRUE(fs::exists(projectDir / "my board-tarvex.log")) << xml;
    }
}

// The generator line the README gives, as it stands there.
std::string ReadmeGeneratorLine() {
    const std::string readme = ReadFileOr(TARVEX_README, "");
    const size_t at = readme.find("\ntarvexnet-cli \"%I\"");
    if (at == std::string::npos) return "";
    return readme.substr(at + 1, readme.find('\n', at + 1) - at - 1);
}

// What KiCad hands a custom generator, as recorded from a real KiCad 6.0.11
// and a real eeschema 9.0.2: %O is the file chosen in the dialog, which
// KiCad suggests as the project's name with no extension; %I is that name
// with its last extension replaced by .xml, written beside it and left
// there; %B is the chosen name less its last extension; %P the project's
// folder. KiCad 6 runs the command in eeschema's working folder, KiCad 9 in
// the project's. KiCad 9's file chooser may complete the suggested name to
// "amp.v2." (the common start of amp.v2.kicad_*), and Save takes it. For
// project amp.v2 in a folder with a blank, the README's line must make the
// netlist and its log in the project folder, with the project's classes,
// and leave KiCad's own amp.v2.net as it was.
TEST(KicadDialog, ReadmeLineWorksForKicad6And9AndAProjectNamedWithADot) {
    const std::string line = ReadmeGeneratorLine();
    ASSERT_FALSE(line.empty()) << "no generator line in " << TARVEX_README;
    struct Case {
        const char* name;
        const char* demo;    // the export of tests/data/kicad, KiCad's own
        const char* source;  // the root schematic it names
        bool inProjectFolder;  // KiCad 9 runs the line there
        const char* output;    // %O, in the project folder
        const char* intermediate;  // %I
        const char* base;          // %B
        const char* netlist;       // what the line then writes
        const char* log;
        std::vector<const char*> nets;  // nets of the power class
        const char* option;
    };
    const std::vector<Case> cases = {
        {"KiCad 6", "kicad-demos__complex_hierarchy",
         "/home/designer/kicad-demos/complex_hierarchy/complex_hierarchy.kicad_sch", false, "amp.v2", "amp.xml", "amp",
         "amp.v2.tnl", "amp.v2-tarvex.log", {"-VAA", "12Vext", "GND", "HT", "VCC"},
         "clearance:0.3 trackwidth:0.6 class:power"},
        {"KiCad 9", "kicad-demos9__video", "/tmp/exp/video/video.kicad_sch", true, "amp.v2", "amp.xml", "amp",
         "amp.v2.tnl", "amp.v2-tarvex.log", {"+3.3V", "+5F"}, "clearance:0.2 trackwidth:0.25 class:pwr"},
        // The name the file chooser completed: the netlist is amp.v2..tnl.
        {"KiCad 9, amp.v2. chosen", "kicad-demos9__video", "/tmp/exp/video/video.kicad_sch", true, "amp.v2.",
         "amp.v2.xml", "amp.v2", "amp.v2..tnl", "amp.v2.-tarvex.log", {"+3.3V", "+5F"},
         "clearance:0.2 trackwidth:0.25 class:pwr"},
    };
    const fs::path data = TARVEX_KICAD_DATA;
    for (const Case& c : cases) {
        const TempDir tmp;
        const fs::path folder = tmp.path() / "my boards";
        const fs::path elsewhere = tmp.path() / "eeschema";
        fs::create_directories(folder);
        fs::create_directories(elsewhere);
        // The demo's own project file and KiCad's own netlist, under the project's name.
        const std::string demo = c.demo;
        WriteFile(folder / "amp.v2.kicad_pro", ReadFileOr(data / (demo + ".kicad_pro"), ""));
        const std::string kicadNetlist = ReadFileOr(data / (demo + ".net"), "");
        ASSERT_FALSE(kicadNetlist.empty()) << c.name;
        WriteFile(folder / "amp.v2.net", kicadNetlist);
        // The intermediate XML KiCad wrote, naming this folder's root schematic.
        std::string xml = ReadFileOr(data / (demo + ".xml"), "");
        ASSERT_NE(std::string::npos, xml.find(c.source)) << c.name;
        xml.replace(xml.find(c.source), std::string(c.source).size(), (folder / "amp.v2.kicad_sch").string());
        WriteFile(folder / c.intermediate, xml);
        const std::set<fs::path> kicadFiles{folder / "amp.v2.kicad_pro", folder / "amp.v2.net", folder / c.intermediate};

        std::vector<std::string> words = SplitAsKicadDoes(Fill(line, {{"%I", (folder / c.intermediate).string()},
                                                                      {"%O", (folder / c.output).string()},
                                                                      {"%P", folder.string()},
                                                                      {"%B", c.base}}));
        ASSERT_EQ("tarvexnet-cli", words.front());
        words.erase(words.begin());
        const Result r = RunProgram(TARVEX_CLI, words, tmp.path(), c.inProjectFolder ? folder : elsewhere);
        ASSERT_EQ(0, r.exitCode) << c.name << ": " << line << "\n" << r.err;

        EXPECT_EQ(kicadNetlist, ReadFileOr(folder / "amp.v2.net", "(gone)")) << c.name;
        const std::string netlist = ReadFileOr(folder / c.netlist, "");
        const std::map<std::string, std::string> options = NetOptions(netlist);
        for (const char* net : c.nets) {
            ASSERT_TRUE(options.count(net)) << c.name << ": " << net;
            EXPECT_EQ(c.option, options.at(net)) << c.name << ": " << net;
        }
        EXPECT_EQ("Initializing\nDone\n", ReadFileOr(folder / c.log, "(no log)").substr(0, 18)) << c.name;
        // Nothing else is made, here or in the folder the command ran in.
        std::set<fs::path> made;
        for (const auto& e : fs::directory_iterator(folder)) {
            if (!kicadFiles.count(e.path())) made.insert(e.path());
        }
        EXPECT_EQ((std::set<fs::path>{folder / c.netlist, folder / c.log}), made) << c.name;
        EXPECT_TRUE(fs::is_empty(elsewhere)) << c.name;
        // The XML and KiCad's own netlist of the same design give one netlist
        // (KiCad 9's two exports of the video demo list a few unconnected
        // pins' nets in another order, so their made-up names differ).
        if (c.inProjectFolder) continue;
        const Result same = RunTool({(folder / "amp.v2.net").string(), "-o", (tmp.path() / "from-net.tnl").string(),
                                     "--rules", (folder / "amp.v2.kicad_pro").string()}, tmp.path());
        ASSERT_EQ(0, same.exitCode) << c.name << ": " << same.err;
        EXPECT_EQ(netlist, ReadFileOr(tmp.path() / "from-net.tnl", "")) << c.name;
    }
}

// --project-rules finds the project from the netlist; where it cannot, it
// says where it looked, and nothing is written.
TEST(Rules, ProjectRulesFindTheProjectOrSayWhereTheyLooked) {
    const TempDir tmp;
    const fs::path out = tmp.path() / "out.tnl";
    const auto netlist = [](const std::string& source) {
        return "(export (version \"E\")\n  (design (source \"" + source + "\"))\n" +
               KicadNetlist({{"+5V", ""}}).substr(std::string("(export (version \"E\")\n").size());
    };
    const std::string power = Project(R"({"name": "Power", "clearance": 0.3, "nets": ["+5V"]})");

    // Beside the netlist, named after the schematic, when the schematic's
    // folder is not on this machine (a Windows path here).
    WriteFile(tmp.path() / "board.net", netlist("C:\\\\boards\\\\amp.v2.kicad_sch"));
    WriteFile(tmp.path() / "amp.v2.kicad_pro", power);
    Result r = RunTool({(tmp.path() / "board.net").string(), "-o", out.string(), "--project-rules"}, tmp.path());
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("clearance:0.3 trackwidth:0.25 class:Power", NetOptions(ReadFileOr(out, "")).at("+5V"));

    // Neither place: both are named.
    fs::remove(out);
    const fs::path sheets = tmp.path() / "sheets";
    fs::create_directories(sheets);
    WriteFile(tmp.path() / "lost.net", netlist((sheets / "lost.kicad_sch").string()));
    r = RunTool({(tmp.path() / "lost.net").string(), "-o", out.string(), "--project-rules"}, tmp.path());
    EXPECT_EQ(2, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find((tmp.path() / "lost.net").string() + ": --project-rules: no KiCad project " +
                                            (sheets / "lost.kicad_pro").string() +
                                            " (beside the root schematic the netlist names) nor " +
                                            (tmp.path() / "lost.kicad_pro").string() + " (beside the netlist)"))
        << r.err;
    EXPECT_FALSE(fs::exists(out));

    // Beside the schematic comes first.
    WriteFile(sheets / "lost.kicad_pro", power);
    WriteFile(tmp.path() / "lost.kicad_pro", "not JSON");
    r = RunTool({(tmp.path() / "lost.net").string(), "-o", out.string(), "--project-rules"}, tmp.path());
    EXPECT_EQ(0, r.exitCode) << r.err;

    // A design that names no schematic; both options at once.
    WriteFile(tmp.path() / "design.json", "{}");
    r = RunTool({(tmp.path() / "design.json").string(), "-o", out.string(), "--project-rules"}, tmp.path());
    EXPECT_EQ(2, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("design.json: --project-rules: the design names no KiCad root schematic"))
        << r.err;
    r = RunTool({(tmp.path() / "lost.net").string(), "-o", out.string(), "--project-rules", "--rules",
                 (sheets / "lost.kicad_pro").string()}, tmp.path());
    EXPECT_EQ(2, r.exitCode);
}

// "LINE:COL" of byte `at` of `text`.
std::string LineColumn(const std::string& text, size_t at) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') ++line, column = 1;
        else ++column;
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// Patterns come from outside: none may hang the tool or overflow its stack,
// whatever the net names; a pattern nested or long past the limits stops the
// run at its place; one the matcher cannot take is a wildcard, with a notice.
TEST(Rules, HostilePatternsNeitherHangNorCrash) {
    const TempDir tmp;
    const fs::path project = tmp.path() / "board.kicad_pro";
    const fs::path design = tmp.path() / "design.net";
    const fs::path out = tmp.path() / "out.net";
    const auto run = [&](const std::string& pattern, const std::vector<std::pair<std::string, std::string>>& nets) {
        WriteFile(project, Project(3, R"({"name": "Hot", "clearance": 0.5})",
                                   R"([{"netclass": "Hot", "pattern": ")" + pattern + R"("}])"));
        WriteFile(design, KicadNetlist(nets));
        return RunTool({design.string(), "-o", out.string(), "--rules", project.string(), "--no-article"}, tmp.path());
    };
    const std::string hot = "clearance:0.5 trackwidth:0.25 class:Hot";

    // A backtracking matcher takes exponential time here, and overflows its
    // stack on a long name.
    const std::string longName = "a" + std::string(30000, 'x');
    Result r = run("(a|a)*b", {{std::string(40, 'a'), ""}, {std::string(40, 'a') + "b", ""}});
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ((std::map<std::string, std::string>{{std::string(40, 'a'), ""}, {std::string(40, 'a') + "b", hot}}),
              NetOptions(ReadFileOr(out, "")));
    r = run("a.*b", {{longName, ""}, {longName + "b", ""}});
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ((std::map<std::string, std::string>{{longName, ""}, {longName + "b", hot}}), NetOptions(ReadFileOr(out, "")));

    // Past the limits: an error at the pattern, nothing written (nested
    // 5000 deep, a pattern is far too long already).
    fs::remove(out);
    const std::string deep = std::string(200, '(') + "a" + std::string(200, ')');
    r = run(deep, {{"a", ""}});
    EXPECT_EQ(2, r.exitCode);
    std::string text = ReadFileOr(project, "");
    EXPECT_NE(std::string::npos, r.err.find(project.string() + ":" + LineColumn(text, text.find("\"((((")) +
                                            ": net class pattern nests groups 200 deep; at most 100 are allowed"))
        << r.err;
    r = run(std::string(5000, 'A'), {{"a", ""}});
    EXPECT_EQ(2, r.exitCode);
    text = ReadFileOr(project, "");
    EXPECT_NE(std::string::npos, r.err.find(project.string() + ":" + LineColumn(text, text.find("\"AAAA")) +
                                            ": net class pattern is 5000 bytes long; at most 1000 are allowed"))
        << r.err;
    EXPECT_FALSE(fs::exists(out));

    // A look-ahead is no regular expression the matcher takes: the pattern
    // is a wildcard only, and one line says so, where it stands.
    r = run("SIG(?!_N).*", {{"SIG_P", ""}, {"SIG(?!_N).*", ""}});
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ((std::map<std::string, std::string>{{"SIG_P", ""}, {"SIG(?!_N).*", hot}}), NetOptions(ReadFileOr(out, "")));
    text = ReadFileOr(project, "");
    const std::string notice = project.string() + ":" + LineColumn(text, text.find("\"SIG(")) +
                               ": net class pattern \"SIG(?!_N).*\" is not a regular expression the matcher takes (";
    EXPECT_NE(std::string::npos, r.err.find(notice)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("); it is matched as a wildcard only\n")) << r.err;
    EXPECT_EQ(1u, std::count(r.err.begin(), r.err.end(), '\n') - 2) << r.err;  // and Initializing, Done

    // A wildcard pattern is no regular expression in KiCad either: no notice.
    r = run("*_FB", {{"PWR_FB", ""}});
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("Initializing\nDone\n", r.err);
}

}  // namespace

namespace {

// KiCad 9.0.2's own export of its video demo, in both forms: every net is
// written with (class "Default"), +3.3V and +5F among them, which the
// project's patterns put in class pwr; KiCad's board gives them pwr, and so
// must the netlist.
TEST(KicadNine, DefaultInTheNetlistLeavesTheNetToThePatterns) {
    const fs::path data = TARVEX_KICAD_DATA;
    for (const char* form : {"kicad-demos9__video.net", "kicad-demos9__video.xml"}) {
        const TempDir tmp;
        const fs::path out = tmp.path() / "video.tnl";
        const Result r = RunTool({(data / form).string(), "-o", out.string(), "--rules",
                                  (data / "kicad-demos9__video.kicad_pro").string()},
                                 tmp.path());
        ASSERT_EQ(0, r.exitCode) << form << ": " << r.err;
        const std::map<std::string, std::string> options = NetOptions(ReadFileOr(out, ""));
        size_t classed = 0;
        for (const auto& [net, option] : options) {
            const bool pwr = net == "+12V" || net == "+3.3V" || net == "+5F";
            EXPECT_EQ(pwr, option.find("class:pwr") != std::string::npos) << form << ": " << net << " '" << option << "'";
            classed += option.find("class:") != std::string::npos;
        }
        EXPECT_EQ(2u, classed) << form;  // no net of the demo is named +12V
    }
}

}  // namespace
