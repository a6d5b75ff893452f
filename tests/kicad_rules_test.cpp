// Net classes from a KiCad project file, through the real tarvexnet-cli: a
// table of small project files and designs, each with the option string
// every net must get; bad project files, refused with the place and nothing
// written; and the command line KiCad's Export Netlist dialog runs, built
// from its placeholders the way KiCad fills them in, on KiCad XML netlists.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <map>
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
        {"TheNetlistsClassWinsOverPatterns",
         Project(power + R"(, {"name": "Signal", "clearance": 0.1, "track_width": 0.2})",
                 R"([{"netclass": "Power", "pattern": "+*"}])"),
         KicadNetlist({{"+5V", "Signal"}, {"+12V", "Default"}, {"+3V3", ""}}),
         {},
         {{"+5V", "clearance:0.1 trackwidth:0.2 class:Signal"}, {"+12V", ""}, {"+3V3", "clearance:0.3 trackwidth:0.8 class:Power"}}},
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
    const BadProject cases[] = {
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
// words at blanks outside double quotes. The documented line, filled in for
// a project whose folder and name hold blanks, must make the netlist.
std::vector<std::string> SplitAsKicadDoes(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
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
    if (fs::is_directory(samples)) {
        for (const auto& entry : fs::directory_iterator(samples)) {
            const std::string text = ReadFileOr(entry.path(), "");
            if (text.rfind("<?xml", 0) == 0 || text.rfind("<export", 0) == 0) netlists.push_back(entry.path());
        }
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
        // A net KiCad gave a class keeps it (Default: no values); one it gave
        // none is matched by the pattern.
        const std::string text = ReadFileOr(xml, "");
        size_t classed = 0;
        for (size_t at = text.find("<net "); at != std::string::npos; at = text.find("<net ", at + 1)) {
            const std::string tag = text.substr(at, text.find('>', at) - at);
            if (tag.find("class=\"Default\"") == std::string::npos) ++classed;
        }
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

}  // namespace
