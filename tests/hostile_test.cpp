// The tool as a hostile user would drive it: crafted designs that try to
// forge records or join nets, and outputs that are not plain files. Each row
// gives what goes in, the exit status, where the message points, and the
// files afterwards. Through the real binary, on real files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/sysmacros.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>

#include "test_files.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

// How the tool is started: as whom, with what file size limit.
struct Start {
    uid_t uid = 0;  // 0: as the test runs
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool fileSizeSignalIgnored = true;  // with a limit: SIGXFSZ ignored, as a shell may leave it
    bool errorsToOutput = false;        // standard error sent where standard output goes, as 2>&1 does
    const char* temporaryFolder = nullptr;  // TMPDIR, when given
    bool designOnInput = false;             // standard input reads the design file, as < design does
    int closedStreams = 0;                  // bit n: descriptor n closed, as n>&- and <&- do
    const char* outputTo = nullptr;         // standard output opened on this file; "": closed, as >&- does
    const char* errorsTo = nullptr;         // standard error sent to this file, as 2>FILE does
    const char* folder = nullptr;           // run in this folder of the row's; nullptr: elsewhere
    const char* input = nullptr;            // standard input from this file of the row's; nullptr: /dev/null
};

// Sends descriptor `fd` to `path`.
bool Redirect(int fd, const char* path) {
    const int opened = open(path, O_WRONLY);
    return opened >= 0 && dup2(opened, fd) == fd && close(opened) == 0;
}

// In the tool's process, before it starts: the limit, the user and the
// streams of `start`.
bool ApplyStart(const void* argument) {
    const Start& start = *static_cast<const Start*>(argument);
    if (start.errorsToOutput && dup2(1, 2) < 0) return false;
    if (start.temporaryFolder != nullptr && setenv("TMPDIR", start.temporaryFolder, 1) != 0) return false;
    if (start.outputTo != nullptr && *start.outputTo == '\0') close(1);
    if (start.outputTo != nullptr && *start.outputTo != '\0') {
        const int fd = open(start.outputTo, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0) return false;
        close(fd);
    }
    if (start.errorsTo != nullptr && !Redirect(2, start.errorsTo)) return false;
    for (int fd = 0; fd <= 2; ++fd) {
        if ((start.closedStreams & (1 << fd)) != 0) close(fd);
    }
    if (start.fileSizeLimit != RLIM_INFINITY) {
        const rlimit limit{start.fileSizeLimit, start.fileSizeLimit};
        if (start.fileSizeSignalIgnored) signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    }
    return start.uid == 0 || (setgroups(0, nullptr) == 0 && setgid(start.uid) == 0 && setuid(start.uid) == 0);
}

// Standard streams closed (bit n for descriptor n) or sent to files.
Start Streams(int closed, const char* outputTo = nullptr, const char* errorsTo = nullptr) {
    Start start;
    start.closedStreams = closed;
    start.outputTo = outputTo;
    start.errorsTo = errorsTo;
    return start;
}

ToolResult RunTool(const std::vector<std::string>& args, const fs::path& scratch, const Start& start = {},
                   const fs::path& folder = {}, const fs::path& input = {}) {
    return RunProgram(TARVEX_CLI, args, scratch, folder, input, ApplyStart, &start);
}

// Standard input from `file` of the row's.
Start FromInput(const char* file) {
    Start start;
    start.input = file;
    return start;
}

// Run in `folder` of the row's.
Start InFolder(const char* folder) {
    Start start;
    start.folder = folder;
    return start;
}

std::string LastLine(const std::string& text) {
    std::string t = text;
    if (!t.empty() && t.back() == '\n') t.pop_back();
    const size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

// A netlist's bytes hold no control character but the CR LF line ends.
bool OnlyLineEndsAreControls(const std::string& netlist) {
    for (size_t i = 0; i < netlist.size(); ++i) {
        const auto c = static_cast<unsigned char>(netlist[i]);
        if (c == '\r' && i + 1 < netlist.size() && netlist[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

const char kOld[] = "OLD NETLIST\r\n|********** The end **********";
const char kEnd[] = "|********** The end **********";
const char kPlainDesign[] = R"({"components":[{"reference":"R1","device":"10k","type":"R0603"}],)"
                            R"("nets":[{"name":"A","pins":[{"reference":"R1","number":"1"}]}]})";

struct Case {
    const char* name;
    std::string design;                  // written to design.<ext>
    const char* ext;                     // json, net or xml
    std::vector<std::string> args;       // {design}, {out}, {dir} replaced; {out} is <dir>/out.net
    int exitCode;
    // What standard error holds: on its last line when the run fails ("": nothing asked).
    std::string message;
    // Set-up before the run (the old netlist is already at {out}); false skips the row.
    std::function<bool(const fs::path& dir)> prepare;
    // What the files must be afterwards.
    std::function<void(const fs::path& dir, const ToolResult& r)> check;
    Start start;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void OldNetlistStays(const fs::path& dir, const ToolResult&) {
    EXPECT_EQ(kOld, ReadFileOr(dir / "out.net", "(gone)"));
    for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_EQ(std::string::npos, e.path().filename().string().find(".incomplete-netlist-")) << e.path();
    }
}

void NewNetlistWithoutControls(const fs::path& dir, const ToolResult&) {
    const std::string netlist = ReadFileOr(dir / "out.net", "");
    EXPECT_TRUE(netlist.size() >= sizeof kEnd && netlist.ends_with(kEnd)) << netlist;
    EXPECT_TRUE(OnlyLineEndsAreControls(netlist)) << netlist;
}

const std::vector<std::string> kPlain = {"{design}", "-o", "{out}"};
// A KiCad netlist with no part numbers says so after the run unless the
// article is off; the rows about other faults leave that line out.
const std::vector<std::string> kNoArticle = {"{design}", "-o", "{out}", "--no-article"};

// A netlist as the tool writes it, of one component whose device is `device`.
std::string SmallNetlist(const std::string& device) {
    return "|netlist for Velorina ECAD generated by Halvex Capture for Windows\r\n\r\n"
           "|********** Component list **********\r\n\r\n.cmp (dev='" + device + "',typ='R0603') 'R1' \r\n\r\n"
           "|********** Block definitions **********\r\n\r\n\r\n|********** Netlist **********\r\n\r\n"
           "A : 'R1' 1; \r\n\r\n|********** The end **********";
}

// A JSON design of `n` components, each with a long device name.
std::string ManyComponents(int n) {
    std::string design = R"({"components":[)";
    for (int i = 0; i < n; ++i) {
        design += (i ? "," : "") + std::string(R"({"reference":"R)") + std::to_string(i) +
                  R"(","device":"RESISTOR-0603-1PCT","type":"R0603"})";
    }
    return design + "]}";
}

std::string SexprNet(const std::string& code, const std::string& name) {
    return "  (net " + code + " (name \"" + name + "\") (node (ref \"R1\") (pin \"1\")))\n";
}

std::string Sexpr(const std::string& nets) {
    return "(export (version \"E\")\n (components\n  (comp (ref \"R1\") (value \"10k\")))\n (nets\n" + nets + "))\n";
}

std::string Xml(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<export version=\"E\">\n" + body + "\n</export>\n";
}

// A KiCad net of `code` and `name` whose one pin is `ref` `pin`.
std::string SexprNode(const std::string& ref, const std::string& pin) {
    return "(node (ref \"" + ref + "\") (pin \"" + pin + "\"))";
}
std::string SexprNetOf(const std::string& code, const std::string& name, const std::string& nodes) {
    return "  (net (code \"" + code + "\") (name \"" + name + "\") " + nodes + ")\n";
}
std::string SexprWith(const std::string& comps, const std::string& nets) {
    return "(export (version \"E\")\n (components\n" + comps + " )\n (nets\n" + nets + "))\n";
}
std::string SexprComp(const std::string& ref) { return "  (comp (ref \"" + ref + "\") (value \"10k\"))\n"; }

// A component KiCad keeps off the board.
std::string SexprOffBoard(const std::string& ref) {
    return "  (comp (ref \"" + ref + "\") (value \"X\") (property (name \"exclude_from_board\")))\n";
}
// Nets of U1 and R1: the one U1 alone is on would be left out with it.
const std::string kTwoNetsOfU1 =
    SexprNetOf("1", "OUT", SexprNode("U1", "1") + SexprNode("R1", "1")) + SexprNetOf("2", "GND", SexprNode("U1", "2"));

// A KiCad netlist whose root schematic is `source`, of one net A.
std::string SexprFromSource(const std::string& source) {
    return "(export (version \"E\")\n (design (source \"" + source + "\"))\n (components\n" + SexprComp("R1") +
           " )\n (nets\n" + SexprNetOf("1", "A", SexprNode("R1", "1")) + "))\n";
}
const std::vector<std::string> kProjectRules = {"{design}", "-o", "{out}", "--project-rules", "--no-article"};
std::string ProjectOfClearance(const std::string& clearance) {
    return R"({"meta":{"version":3},"net_settings":{"classes":[{"name":"P","clearance":)" + clearance +
           R"(}],"netclass_assignments":{"A":"P"}}})";
}
// The project the netlist's hw/ names, and a project of another clearance in
// the same place under `folder`, where the tool is run.
std::function<bool(const fs::path&)> ProjectsBesideAndIn(const std::string& folder) {
    return [folder](const fs::path& dir) {
        fs::create_directories(dir / "hw");
        fs::create_directories(dir / folder / "hw");
        WriteFile(dir / "hw" / "design.kicad_pro", ProjectOfClearance("0.3"));
        WriteFile(dir / folder / "hw" / "design.kicad_pro", ProjectOfClearance("0.9"));
        return true;
    };
}
void ClearanceOfTheNetlistsProject(const fs::path& dir, const ToolResult& r) {
    EXPECT_NE(std::string::npos, ReadFileOr(dir / "out.net", "").find("A (option='clearance:0.3 class:P')"))
        << ReadFileOr(dir / "out.net", "");
    const std::string used = (dir / "design.net").string() +
                             ": --project-rules: the net classes are those of the KiCad project " +
                             (dir / "hw" / "design.kicad_pro").string() + "\n";
    EXPECT_EQ(0u, r.err.find(used)) << r.err;
}

// The project file the --rules rows read, {dir}/p.kicad_pro.
std::function<bool(const fs::path&)> WithProject(const std::string& project) {
    return [project](const fs::path& dir) {
        WriteFile(dir / "p.kicad_pro", project);
        return true;
    };
}
// A second design at {dir}/b.json: kPlainDesign with another device.
std::function<bool(const fs::path&)> WithSecondDesign(const std::string& device) {
    return [device](const fs::path& dir) {
        WriteFile(dir / "b.json", R"({"components":[{"reference":"R1","device":")" + device +
                                      R"(","type":"R0603"}],"nets":[{"name":"A","pins":[{"reference":"R1","number":"1"}]}]})");
        return true;
    };
}
const std::vector<std::string> kWithRules = {"{design}", "-o", "{out}", "--rules", "{dir}/p.kicad_pro"};
const std::vector<std::string> kWithLog = {"{design}", "-o", "{out}", "--log", "{dir}/run.log"};

// A run that failed: one line on standard error, the same line alone in the
// log, and the old netlist untouched.
void RefusedInOneLine(const fs::path& dir, const ToolResult& r) {
    OldNetlistStays(dir, r);
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_EQ(r.err, ReadFileOr(dir / "run.log", "")) << r.err;
}

// The netlist written holds `text`.
std::function<void(const fs::path&, const ToolResult&)> Holds(std::vector<std::string> texts) {
    return [texts](const fs::path& dir, const ToolResult& r) {
        NewNetlistWithoutControls(dir, r);
        const std::string netlist = ReadFileOr(dir / "out.net", "");
        for (const std::string& text : texts) EXPECT_NE(std::string::npos, netlist.find(text)) << netlist;
    };
}

// The session log holds `lines`, in this order, between Initializing and
// Done, and the netlist holds `texts`.
std::function<void(const fs::path&, const ToolResult&)> LogsAndHolds(std::vector<std::string> lines,
                                                                     std::vector<std::string> texts) {
    return [lines, texts](const fs::path& dir, const ToolResult& r) {
        std::string expected = "Initializing\n";
        for (const std::string& line : lines) expected += line + "\n";
        expected += "Done\n";
        if (!lines.empty()) expected += "Netlister reported errors -- check Session Log\n";
        EXPECT_EQ(expected, r.err);
        Holds(texts)(dir, r);
    };
}

class HostileTest : public testing::TestWithParam<Case> {};

TEST_P(HostileTest, RefusedOrMadeHarmless) {
    const Case& c = GetParam();
    const TempDir work;
    const TempDir scratch;
    const fs::path dir = work.path();
    const fs::path design = dir / (std::string("design.") + c.ext);
    WriteFile(design, c.design);
    WriteFile(dir / "out.net", kOld);
    if (c.prepare && !c.prepare(dir)) GTEST_SKIP() << "this system cannot set the row up";
    std::vector<std::string> args;
    for (std::string a : c.args) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{design}", design.string()},
                                         {"{out}", (dir / "out.net").string()},
                                         {"{dir}", dir.string()}}) {
            if (const size_t at = a.find(key); at != std::string::npos) a.replace(at, key.size(), value);
        }
        args.push_back(a);
    }
    Start start = c.start;
    std::string outputTo = start.outputTo != nullptr ? start.outputTo : "";
    if (const size_t at = outputTo.find("{dir}"); at != std::string::npos) {
        outputTo.replace(at, 5, dir.string());
        start.outputTo = outputTo.c_str();
    }
    const fs::path input = start.designOnInput ? design : start.input != nullptr ? dir / start.input : fs::path();
    const ToolResult r = RunTool(args, scratch.path(), start, start.folder != nullptr ? dir / start.folder : fs::path(),
                                 input);
    EXPECT_EQ(c.exitCode, r.exitCode) << r.err;
    if (!c.message.empty()) {
        const std::string& errors = c.start.errorsToOutput ? r.out : r.err;
        const std::string where = c.exitCode == 0 ? errors : LastLine(errors);
        EXPECT_NE(std::string::npos, where.find(c.message)) << "stderr: " << r.err;
    }
    EXPECT_EQ(c.design, ReadFileOr(design, "(gone)"));
    if (c.check) c.check(dir, r);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileTest,
    testing::Values(
        // Texts that would forge records.
        Case{"json_escaped_line_break",
             R"({"components":[{"reference":"X'\r\n.cmp (dev='EVIL',typ='EVIL') 'U99"}]})", "json", kPlain, 2,
             "design.json:1:29: a component's \"reference\" holds a control character (U+000D)", {}, OldNetlistStays, {}},
        Case{"json_escaped_control", R"({"nets":[{"name":"A\u0001B"}]})", "json", kPlain, 2,
             "design.json:1:18: a net's \"name\" holds a control character (U+0001)", {}, OldNetlistStays, {}},
        Case{"json_escaped_control_in_property_name", R"({"nets":[{"name":"A","properties":{"K\nX":"v"}}]})",
             "json", kPlain, 2, "design.json:1:36: a key holds a control character (U+000A)", {}, OldNetlistStays, {}},
        Case{"json_raw_delete", "{\"nets\":[{\"name\":\"A\x7f\"}]}", "json", kPlain, 2,
             "design.json:1:20: the design file holds a control character (U+007F)", {}, OldNetlistStays, {}},
        Case{"kicad_line_breaks_become_blanks",
             "(export (version \"E\")\n (components\n  (comp (ref \"R1\") (value \"10k{return}{tab}x\")\n"
             "   (fields (field (name \"Note\") \"one\ntwo\\nthree\"))))\n (nets\n" +
                 SexprNet("(code \"1\")", "A") + "))\n",
             "net", kPlain, 0,
             "design.net:3:31: 2 texts hold line breaks or other control characters; each run of them is "
             "written as one blank",
             {},
             [](const fs::path& dir, const ToolResult& r) {
                 NewNetlistWithoutControls(dir, r);
                 EXPECT_NE(std::string::npos, ReadFileOr(dir / "out.net", "").find("dev='10k x'"));
                 // Said once, before the log.
                 EXPECT_LT(r.err.find("design.net:3:31: 2 texts"), r.err.find("Initializing")) << r.err;
             }, {}},
        Case{"xml_references_to_line_ends_become_blanks",
             Xml("<components><comp ref=\"R&#10;&#13;1\"><value>a&#9;b</value></comp></components>\n"
                 "<nets><net code=\"1\" name=\"A\"><node ref=\"R&#10;&#13;1\" pin=\"1\"/></net></nets>"),
             "xml", kPlain, 0, "design.xml:3:25: 3 texts hold line breaks", {},
             [](const fs::path& dir, const ToolResult& r) {
                 NewNetlistWithoutControls(dir, r);
                 EXPECT_NE(std::string::npos, ReadFileOr(dir / "out.net", "").find("'R 1'"));
             }, {}},
        // The notice names the control character itself, as written, in
        // whichever form it hides: not a reference that is only text in an
        // s-expression, not the start of a text whose reference names DEL,
        // not the start of a CDATA section that holds a '<'.
        Case{"kicad_control_place_past_a_literal_reference",
             "(export (version \"E\")\n (components\n  (comp (ref \"R1\") (value \"a&#10;b\\nc\")))\n (nets\n" +
                 SexprNet("(code \"1\")", "A") + "))\n",
             "net", kPlain, 0, "design.net:3:35: 1 text holds line breaks", {}, NewNetlistWithoutControls, {}},
        Case{"xml_control_place_of_a_reference_to_delete",
             Xml("<components><comp ref=\"R1\"><value>a&#127;b</value></comp></components>\n"
                 "<nets><net code=\"1\" name=\"A\"><node ref=\"R1\" pin=\"1\"/></net></nets>"),
             "xml", kPlain, 0, "design.xml:3:36: 1 text holds line breaks", {}, NewNetlistWithoutControls, {}},
        Case{"xml_control_place_in_cdata",
             Xml("<components><comp ref=\"R1\"><value><![CDATA[a<b\nc]]></value></comp></components>\n"
                 "<nets><net code=\"1\" name=\"A\"><node ref=\"R1\" pin=\"1\"/></net></nets>"),
             "xml", kPlain, 0, "design.xml:3:47: 1 text holds line breaks", {}, NewNetlistWithoutControls, {}},
        // XML's own rules.
        Case{"xml_reference_to_nul", Xml("<components><comp ref=\"a&#0;b\"/></components>"), "xml", kPlain, 2,
             "design.xml:3:25: malformed XML: &#0; refers to a character XML does not allow", {}, OldNetlistStays, {}},
        Case{"xml_reference_to_escape", Xml("<components><comp ref=\"a&#27;b\"/></components>"), "xml", kPlain, 2,
             "design.xml:3:25: malformed XML: &#27; refers", {}, OldNetlistStays, {}},
        Case{"xml_reference_to_surrogate", Xml("<design><source>&#xD800;</source></design>"), "xml", kPlain, 2,
             "design.xml:3:17: malformed XML: &#xD800; refers", {}, OldNetlistStays, {}},
        Case{"xml_reference_past_unicode", Xml("<design><source>&#x110000;</source></design>"), "xml", kPlain, 2,
             "design.xml:3:17: malformed XML: &#x110000; refers", {}, OldNetlistStays, {}},
        Case{"xml_duplicate_attribute", Xml("<components><comp ref=\"R1\" ref=\"R2\"/></components>"), "xml",
             kPlain, 2, "design.xml:3:28: malformed XML: attribute \"ref\" given twice in <comp>", {},
             OldNetlistStays, {}},
        Case{"xml_second_root", Xml("<nets/>") + "<export version=\"E\"/>\n", "xml", kPlain, 2,
             "design.xml:5:2: malformed XML: a second root element", {}, OldNetlistStays, {}},
        Case{"xml_text_after_the_root", Xml("<nets/>") + "junk\n", "xml", kPlain, 2,
             "design.xml:5:1: malformed XML: text after the root element", {}, OldNetlistStays, {}},
        // Net codes that would join nets.
        Case{"kicad_net_code_repeated", Sexpr(SexprNet("(code \"2\")", "Net-(R1-Pad1)") + SexprNet("(code \"2\")", "Net-(R2-Pad1)")),
             "net", kPlain, 2, "design.net:6:14: net code 2 is given to two nets (the first at 5:14)", {},
             OldNetlistStays, {}},
        Case{"kicad_net_code_missing", Sexpr(SexprNet("", "A")), "net", kPlain, 2,
             "design.net:5:3: a net without a code", {}, OldNetlistStays, {}},
        Case{"kicad_net_code_not_a_number", Sexpr(SexprNet("(code \"x\")", "A")), "net", kPlain, 2,
             "design.net:5:14: net code \"x\" is not a number from 0 to 2147483647", {}, OldNetlistStays, {}},
        Case{"kicad_net_code_negative", Sexpr(SexprNet("(code -1)", "A")), "net", kPlain, 2,
             "design.net:5:14: net code \"-1\" is not a number", {}, OldNetlistStays, {}},
        Case{"kicad_net_code_past_int32", Sexpr(SexprNet("(code 2147483648)", "A")), "net", kPlain, 2,
             "design.net:5:14: net code \"2147483648\" is not a number", {}, OldNetlistStays, {}},
        Case{"xml_net_code_repeated",
             Xml("<nets><net code=\"1\" name=\"A\"/>\n<net code=\"1\" name=\"B\"/></nets>"), "xml", kPlain, 2,
             "design.xml:4:12: net code 1 is given to two nets (the first at 3:18)", {}, OldNetlistStays, {}},
        // Texts a message quotes are shown with their control characters
        // escaped: they cannot end the line or forge another.
        Case{"kicad_net_code_forging_log_lines", Sexpr(SexprNet("(code \"1\\nDone\\nNetlister reported no errors\")", "A")),
             "net", kWithLog, 2,
             "design.net:5:14: net code \"1\\nDone\\nNetlister reported no errors\" is not a number from 0 to 2147483647",
             {}, RefusedInOneLine, {}},
        Case{"xml_net_code_forging_log_lines", Xml("<nets><net code=\"1&#10;Done&#13;\" name=\"A\"/></nets>"), "xml",
             kWithLog, 2, "design.xml:3:18: net code \"1\\nDone\\r\" is not a number", {}, RefusedInOneLine, {}},
        Case{"kicad_root_keyword_forging_log_lines", "(\"x\\nDone\" (version \"E\"))\n", "net", kWithLog, 2,
             "design.net:1:1: not a KiCad netlist: found (x\\nDone ...), expected (export ...)", {}, RefusedInOneLine,
             {}},
        Case{"kicad_terminal_escape_after_the_end", Sexpr(SexprNet("(code \"1\")", "A")) + "x\x1b[2J\x07\n", "net",
             kWithLog, 2, "design.net:7:1: found 'x\\x1B[2J\\x07' after the end of the netlist", {}, RefusedInOneLine,
             {}},
        // The project file's class names reach the netlist made safe for the
        // option string: each blank (a run of control characters is one),
        // quote and control character '_', with a notice.
        Case{"project_class_name_forging_a_record", Sexpr(SexprNet("(code \"1\")", "A")), "net", kWithRules, 0,
             "p.kicad_pro:1:60: 2 texts hold line breaks or other control characters; each run of them is written "
             "as one blank",
             WithProject(R"({"meta":{"version":3},"net_settings":{"classes":[{"name":"P\r\n.cmp (dev='X',typ='X') )"
                         R"('FORGED' ","clearance":0.2}],"netclass_assignments":{"A":"P\r\n.cmp (dev='X',typ='X') )"
                         R"('FORGED' "}}})"),
             Holds({"A (option='clearance:0.2 class:P_.cmp_(dev=_X_,typ=_X_)__FORGED__') \\\r\n"}), {}},
        Case{"kicad_netlist_class_with_rules", Sexpr(SexprNet("(code \"1\") (class \"P{return}X\")", "A")), "net",
             kWithRules, 0, "design.net:5:28: 1 text holds line breaks",
             WithProject(R"({"meta":{},"net_settings":{"classes":[{"name":"P X","clearance":0.3}]}})"),
             Holds({"A (option='clearance:0.3 class:P_X') \\\r\n"}), {}},
        // The project's classes reach the nets they name when a net before
        // them was left out with the part kept off the board.
        Case{"kicad_rules_after_a_net_left_out",
             SexprWith(SexprOffBoard("LOGO1") + SexprComp("R1"),
                       SexprNetOf("1", "OFF", SexprNode("LOGO1", "1")) + "  (net (code \"2\") (name \"B\") (class \"P\") " +
                           SexprNode("R1", "1") + ")\n" + SexprNetOf("3", "C", SexprNode("R1", "2"))),
             "net", kWithRules, 0, "", WithProject(R"({"meta":{},"net_settings":{"classes":[{"name":"P","clearance":0.3}]}})"),
             Holds({"\r\nB (option='clearance:0.3 class:P') \\\r\n", "\r\nC : 'R1' 2; \r\n"}), {}},
        // A name the library makes up never names another net.
        // A byte order mark, as an editor on Windows saves one, is passed
        // over by every reader, the project's too.
        Case{"project_with_a_byte_order_mark", Sexpr(SexprNet("(code \"1\") (class \"P\")", "A")), "net", kWithRules,
             0, "", WithProject("\xEF\xBB\xBF" R"({"meta":{},"net_settings":{"classes":[{"name":"P","clearance":0.3}]}})"),
             Holds({"A (option='clearance:0.3 class:P')"}), {}},
        Case{"kicad_netlist_with_a_byte_order_mark", "\xEF\xBB\xBF" + Sexpr(SexprNet("(code \"1\")", "A")), "net",
             kNoArticle, 0, "", {}, Holds({"\r\nA : 'R1' 1; \r\n"}), {}},
        Case{"kicad_unnamed_net_named_like_a_named_net",
             SexprWith(SexprComp("R1") + SexprComp("R2"),
                       SexprNetOf("1", "X00005", SexprNode("R1", "1")) +
                           SexprNetOf("5", "Net-(R2-Pad1)", SexprNode("R2", "1")) +
                           SexprNetOf("6", "Net-(R2-Pad2)", SexprNode("R2", "2"))),
             "net", kPlain, 0, "", {},
             Holds({"\r\nX00005 : 'R1' 1; \r\n", "\r\nX00006 : 'R2' 2; \r\n", "\r\nX00007 : 'R2' 1; \r\n"}), {}},
        Case{"json_unnamed_nets_of_one_number",
             R"({"nets":[{"kind":"N","number":7,"pins":[{"reference":"R1","number":"1"}]},)"
             R"({"kind":"U","number":7,"pins":[{"reference":"R1","number":"2"}]},)"
             R"({"name":"X00008","pins":[{"reference":"R2","number":"1"}]}]})",
             "json", kPlain, 0, "", {},
             Holds({"\r\nX00007 : 'R1' 1; \r\n", "\r\nX00008 : 'R2' 1; \r\n", "\r\nX00009 : 'R1' 2; \r\n"}), {}},
        // KiCad content that cannot be right.
        // KiCad writes a pin more than once in its net (a pad number several
        // pads share, a pin the units of one part share): one entry, exit 0.
        Case{"kicad_pin_listed_twice_in_a_net",
             SexprWith(SexprComp("R1") + SexprComp("U1"),
                       SexprNetOf("1", "A", SexprNode("R1", "1") + SexprNode("R1", "1") + SexprNode("R1", "1")) +
                           SexprNetOf("2", "B", SexprNode("U1", "4") + SexprNode("R1", "2") + SexprNode("U1", "4"))),
             "net", kNoArticle, 0,
             "design.net: 3 pin entries repeat a pin already in its net, as KiCad writes a pad number that several "
             "pads share or a pin that the units of one part share; each pin is written once in its net",
             {}, Holds({"\r\nA : 'R1' 1; \r\n", "\r\nB : 'U1' 4; 'R1' 2; \r\n"}), {}},
        // One pad in two nets joins them on the board.
        Case{"kicad_pin_in_two_nets",
             SexprWith(SexprComp("R1"), SexprNetOf("1", "VCC", SexprNode("R1", "1")) +
                                            SexprNetOf("2", "GND", SexprNode("R1", "1") + SexprNode("R1", "2"))),
             "net", kNoArticle, 1, "", {},
             LogsAndHolds({"Error: Pin 1 of R1 is in net VCC and in net GND; the board would join the two nets "
                           "through it. Please correct this"},
                          {"\r\nVCC : 'R1' 1; \r\n", "\r\nGND : 'R1' 1; 'R1' 2; \r\n"}), {}},
        // A KiCad text holding one of the netlist's separators would end its
        // text, item or record early: each such character is written '_',
        // with an error naming it; a field the netlist does not write is left.
        Case{"kicad_texts_holding_the_netlists_separators",
             SexprWith("  (comp (ref \"R'1\") (value \"Bob's\") (footprint \"Lib:F'P\") (fields (field (name "
                       "\"Part Number\") \"PN'1\") (field (name \"Description\") \"it's fine\")))\n" +
                           SexprComp("R2"),
                       SexprNetOf("1", "/A : 'B", SexprNode("R'1", "1; 2") + SexprNode("R2", "3")) +
                           SexprNetOf("2", "C :", SexprNode("R2", "4"))),
             "net", kPlain, 1, "", {},
             LogsAndHolds({"Error: The reference \"R'1\" holds a single quote, which would end it early in the "
                           "netlist; it is written \"R_1\". Please correct this",
                           "Error: The value of R'1 \"Bob's\" holds a single quote, which would end it early in the "
                           "netlist; it is written \"Bob_s\". Please correct this",
                           "Error: The footprint of R'1 \"F'P\" holds a single quote, which would end it early in "
                           "the netlist; it is written \"F_P\". Please correct this",
                           "Error: The field Part Number of R'1 \"PN'1\" holds a single quote, which would end it "
                           "early in the netlist; it is written \"PN_1\". Please correct this",
                           "Error: The net name \"A : 'B\" holds \" : \" or \" (option='\", which would end it early "
                           "in the netlist; it is written \"A _ 'B\". Please correct this",
                           "Error: A pin of R'1 in net A _ 'B \"1; 2\" holds \"; \" or a single quote, which would "
                           "end it early in the netlist; it is written \"1_ 2\". Please correct this",
                           "Error: The net name \"C :\" holds \" : \" or \" (option='\", which would end it early in "
                           "the netlist; it is written \"C _\". Please correct this"},
                          {".cmp (art='PN_1',dev='Bob_s',typ='F_P') 'R_1' \r\n", "\r\nA _ 'B : 'R_1' 1_ 2; 'R2' 3; \r\n",
                           "\r\nC _ : 'R2' 4; \r\n"}),
             {}},
        // The same for a part number taken from a field with --part-number-field.
        Case{"kicad_part_number_field_holding_a_quote",
             SexprWith("  (comp (ref \"R1\") (value \"10k\") (fields (field (name \"MPN\") \"RC'0603\")))\n",
                       SexprNetOf("1", "A", SexprNode("R1", "1"))),
             "net", {"{design}", "-o", "{out}", "--part-number-field", "MPN"}, 1, "", {},
             LogsAndHolds({"Error: The field Part Number of R1 \"RC'0603\" holds a single quote, which would end it "
                           "early in the netlist; it is written \"RC_0603\". Please correct this"},
                          {".cmp (art='RC_0603',dev='10k',typ='10k') 'R1' \r\n"}),
             {}},
        Case{"kicad_node_of_no_component",
             SexprWith(SexprComp("R1"), SexprNetOf("1", "A", SexprNode("R1", "1") + SexprNode("U9", "3"))), "net",
             kNoArticle, 1, "", {},
             LogsAndHolds({"Error: Net A has pin 3 of U9, and the design has no component U9. Please correct this"},
                          {"\r\nA : 'R1' 1; 'U9' 3; \r\n"}), {}},
        Case{"kicad_component_without_reference",
             SexprWith(SexprComp("R1") + "  (comp (value \"10k\"))\n", SexprNetOf("1", "A", SexprNode("R1", "1"))),
             "net", kNoArticle, 1, "", {},
             LogsAndHolds({"Error: The component at line 4, column 3 has no reference. Please correct this"},
                          {"\r\n.cmp (dev='10k',typ='10k') '' \r\n"}), {}},
        Case{"kicad_pin_without_number_and_name",
             SexprWith(SexprComp("R1"), SexprNetOf("1", "A", SexprNode("R1", "1") + "(node (ref \"R1\") (pin \"\"))")),
             "net", kNoArticle, 1, "", {},
             LogsAndHolds({"Error: Net A has a pin of R1 with neither number nor name. Please correct this"},
                          {"\r\nA : 'R1' 1; 'R1' ; \r\n"}), {}},
        Case{"kicad_check_tells_what_a_run_would_log",
             SexprWith(SexprComp("R1"), SexprNetOf("1", "A", SexprNode("R1", "1") + SexprNode("U9", "1"))), "net",
             {"--check", "{design}", "--no-article", "--log", "{dir}/run.log"}, 1,
             "Netlister reported errors -- check Session Log", {},
             [](const fs::path& dir, const ToolResult& r) {
                 OldNetlistStays(dir, r);
                 const std::string log = "Initializing\nError: Net A has pin 1 of U9, and the design has no "
                                         "component U9. Please correct this\nDone\n";
                 EXPECT_EQ(log + "Netlister reported errors -- check Session Log\n", r.err);
                 EXPECT_EQ(log, ReadFileOr(dir / "run.log", ""));
             }, {}},
        Case{"kicad_two_components_of_one_reference",
             SexprWith(SexprComp("R1") + SexprComp("R1"), SexprNetOf("1", "A", SexprNode("R1", "1"))), "net",
             kPlain, 2, "design.net:4:14: reference \"R1\" is given to two components (the first at 3:14)", {},
             OldNetlistStays, {}},
        // Placed by the component's own place, not by the place of the
        // component at its index among all of them.
        Case{"kicad_two_components_of_one_reference_after_one_off_the_board",
             SexprWith("  (comp (ref \"LOGO1\") (property (name \"exclude_from_board\")))\n" + SexprComp("R1") +
                           SexprComp("R1"),
                       SexprNetOf("1", "A", SexprNode("R1", "1"))),
             "net", kPlain, 2, "design.net:5:14: reference \"R1\" is given to two components (the first at 4:14)", {},
             OldNetlistStays, {}},
        Case{"xml_two_components_of_one_reference",
             Xml("<components><comp ref=\"R1\"/>\n<comp ref=\"R1\"/></components>"), "xml", kPlain, 2,
             "design.xml:4:12: reference \"R1\" is given to two components (the first at 3:24)", {}, OldNetlistStays,
             {}},
        // References are unique before anything is left out: a part kept
        // off the board never takes the pins of the kept part of its
        // reference, whichever comes first, in either KiCad form.
        Case{"kicad_reference_of_a_part_off_the_board_given_again_after_it",
             SexprWith(SexprOffBoard("U1") + SexprComp("U1") + SexprComp("R1"), kTwoNetsOfU1), "net", kPlain, 2,
             "design.net:4:14: reference \"U1\" is given to two components (the first at 3:14)", {}, OldNetlistStays,
             {}},
        Case{"kicad_reference_of_a_part_off_the_board_given_before_it",
             SexprWith(SexprComp("U1") + SexprOffBoard("U1") + SexprComp("R1"), kTwoNetsOfU1), "net", kPlain, 2,
             "design.net:4:14: reference \"U1\" is given to two components (the first at 3:14)", {}, OldNetlistStays,
             {}},
        Case{"kicad_reference_of_two_parts_off_the_board",
             SexprWith(SexprComp("R1") + SexprOffBoard("U1") + SexprOffBoard("U1"), kTwoNetsOfU1), "net", kPlain, 2,
             "design.net:5:14: reference \"U1\" is given to two components (the first at 4:14)", {}, OldNetlistStays,
             {}},
        Case{"xml_reference_of_a_part_off_the_board_given_again_after_it",
             Xml("<components><comp ref=\"U1\"><property name=\"exclude_from_board\"/></comp>\n<comp ref=\"U1\"/>"
                 "</components>"),
             "xml", kPlain, 2, "design.xml:4:12: reference \"U1\" is given to two components (the first at 3:24)", {},
             OldNetlistStays, {}},
        Case{"xml_reference_of_a_part_off_the_board_given_before_it",
             Xml("<components><comp ref=\"U1\"/>\n<comp ref=\"U1\"><property name=\"exclude_from_board\"/></comp>"
                 "</components>"),
             "xml", kPlain, 2, "design.xml:4:12: reference \"U1\" is given to two components (the first at 3:24)", {},
             OldNetlistStays, {}},
        // A part off the board without a reference owns no pins: the pins
        // without one are still told.
        Case{"kicad_part_off_the_board_without_reference",
             SexprWith(SexprComp("R1") + SexprOffBoard(""),
                       SexprNetOf("1", "A", SexprNode("R1", "1") + SexprNode("", "2"))),
             "net", kNoArticle, 1, "", {},
             [](const fs::path& dir, const ToolResult& r) {
                 EXPECT_NE(std::string::npos, r.err.find("Error: Net A has a pin without a reference")) << r.err;
                 Holds({"\r\nA : 'R1' 1; '' 2; \r\n"})(dir, r);
             }, {}},
        // XML's rules where the two XML readers once let a thing pass.
        Case{"xml_comment_markers_in_attribute_values",
             Xml("<components><comp ref=\"<!--\" a=\"&#0;\" b=\"-->\"/></components>"), "xml", kPlain, 2,
             "design.xml:3:24: malformed XML: found '<' in the value of attribute ref; a '<' in a value is written &lt;", {},
             OldNetlistStays, {}},
        Case{"xml_text_after_the_root_ending_in_a_bracket", Xml("<nets/>") + "junk>\n", "xml", kPlain, 2,
             "design.xml:5:1: malformed XML: text after the root element", {}, OldNetlistStays, {}},
        Case{"xml_element_after_a_comment_after_the_root", Xml("<nets/>") + "<!-- x -->junk<a/>\n", "xml", kPlain, 2,
             "design.xml:5:11: malformed XML: text after the root element", {}, OldNetlistStays, {}},
        // Outputs that are not plain files.
        Case{"output_standard_output", kPlainDesign, "json", {"{design}", "-o", "-"}, 0, "", {},
             [](const fs::path& dir, const ToolResult& r) {
                 OldNetlistStays(dir, r);
                 EXPECT_TRUE(r.out.ends_with(kEnd)) << r.out;
                 EXPECT_EQ(std::string::npos, r.out.find("Initializing"));  // the log stays on standard error
                 EXPECT_NE(std::string::npos, r.err.find("Initializing"));
             }, {}},
        // Standard output by a link's name. (Not /dev/stdout: a library that
        // replaced the link would replace the system's.)
        Case{"output_link_to_standard_output", kPlainDesign, "json", {"{design}", "-o", "/proc/self/fd/1"}, 0, "", {},
             [](const fs::path&, const ToolResult& r) { EXPECT_TRUE(r.out.ends_with(kEnd)) << r.out; }, {}},
        Case{"output_character_device", kPlainDesign, "json", {"{design}", "-o", "{dir}/null"}, 0, "",
             [](const fs::path& dir) { return mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
             [](const fs::path& dir, const ToolResult&) {
                 struct stat st {};
                 ASSERT_EQ(0, stat((dir / "null").c_str(), &st));
                 EXPECT_TRUE(S_ISCHR(st.st_mode));
                 EXPECT_EQ(makedev(1, 3), st.st_rdev);
             }, {}},
        Case{"output_fifo", kPlainDesign, "json", {"{design}", "-o", "{dir}/fifo"}, 0, "",
             [](const fs::path& dir) {
                 if (mkfifo((dir / "fifo").c_str(), 0666) != 0) return false;
                 // A reader that keeps what comes through.
                 std::thread([fifo = dir / "fifo", copy = dir / "from-fifo"] {
                     WriteFile(copy, ReadFileOr(fifo, ""));
                 }).detach();
                 return true;
             },
             [](const fs::path& dir, const ToolResult&) {
                 struct stat st {};
                 ASSERT_EQ(0, lstat((dir / "fifo").c_str(), &st));
                 EXPECT_TRUE(S_ISFIFO(st.st_mode));
                 for (int i = 0; i < 200 && !ReadFileOr(dir / "from-fifo", "").ends_with(kEnd); ++i) {
                     std::this_thread::sleep_for(std::chrono::milliseconds(10));
                 }
                 EXPECT_TRUE(ReadFileOr(dir / "from-fifo", "").ends_with(kEnd));
             }, {}},
        Case{"output_symbolic_link", kPlainDesign, "json", {"{design}", "-o", "{dir}/link.net"}, 0, "",
             [](const fs::path& dir) {
                 fs::create_directory(dir / "boards");
                 WriteFile(dir / "boards" / "target.net", kOld);
                 fs::create_symlink("boards/target.net", dir / "link.net");
                 return true;
             },
             [](const fs::path& dir, const ToolResult&) {
                 EXPECT_TRUE(fs::is_symlink(dir / "link.net"));
                 EXPECT_EQ("boards/target.net", fs::read_symlink(dir / "link.net").string());
                 EXPECT_TRUE(ReadFileOr(dir / "boards" / "target.net", "").ends_with(kEnd));
                 EXPECT_EQ(1, std::distance(fs::directory_iterator(dir / "boards"), fs::directory_iterator()));
             }, {}},
        Case{"output_owner_group_and_rights_kept", kPlainDesign, "json", kPlain, 0, "",
             [](const fs::path& dir) {
                 // Only root may give a file away.
                 return geteuid() == 0 && chown((dir / "out.net").c_str(), 65534, 65534) == 0 &&
                        chmod((dir / "out.net").c_str(), 06751) == 0;
             },
             [](const fs::path& dir, const ToolResult&) {
                 struct stat st {};
                 ASSERT_EQ(0, stat((dir / "out.net").c_str(), &st));
                 EXPECT_EQ(65534u, st.st_uid);
                 EXPECT_EQ(65534u, st.st_gid);
                 EXPECT_EQ(0751u, st.st_mode & 07777);  // without setuid and setgid
                 EXPECT_TRUE(ReadFileOr(dir / "out.net", "").ends_with(kEnd));
             }, {}},
        Case{"output_not_writable_refused", kPlainDesign, "json", kPlain, 2,
             "out.net: cannot write the netlist file: Permission denied",
             [](const fs::path& dir) {
                 // As a user who may write the folder but not the file.
                 return geteuid() == 0 && chmod(dir.c_str(), 0777) == 0 &&
                        chmod((dir / "design.json").c_str(), 0644) == 0 && chmod((dir / "out.net").c_str(), 0444) == 0;
             },
             OldNetlistStays, Start{65534}},
        Case{"output_name_of_255_bytes", kPlainDesign, "json", {"{design}", "-o", "{dir}/" + std::string(251, 'n') + ".net"},
             0, "", {},
             [](const fs::path& dir, const ToolResult&) {
                 EXPECT_TRUE(ReadFileOr(dir / (std::string(251, 'n') + ".net"), "").ends_with(kEnd));
             }, {}},
        Case{"output_name_too_long_for_its_folder", kPlainDesign, "json", {"{design}", "-o", "{dir}/" + std::string(256, 'n')},
             2, "cannot create the netlist file: File name too long", {},
             [](const fs::path& dir, const ToolResult& r) {
                 OldNetlistStays(dir, r);
                 EXPECT_EQ(std::string::npos, r.err.find("Initializing")) << r.err;  // refused before the run
             }, {}},
        Case{"output_folder_not_writable", kPlainDesign, "json", kPlain, 2,
             "the folder of the netlist file cannot be written: Permission denied",
             [](const fs::path& dir) {
                 // As a user who may write the file but not its folder.
                 return geteuid() == 0 && chmod(dir.c_str(), 0755) == 0 &&
                        chmod((dir / "design.json").c_str(), 0644) == 0 && chmod((dir / "out.net").c_str(), 0666) == 0;
             },
             [](const fs::path& dir, const ToolResult& r) {
                 OldNetlistStays(dir, r);
                 EXPECT_EQ(0u, LastLine(r.err).find(dir.string() + ": ")) << r.err;
             },
             Start{65534}},
        // diff's inputs: each read once, whatever it is, and what it prints
        // shown with its control characters escaped.
        Case{"diff_of_a_folder", kPlainDesign, "json", {"diff", "{dir}", "{design}"}, 2,
             ": is a directory, not a netlist or a design", {}, OldNetlistStays, {}},
        Case{"diff_of_a_link_loop", kPlainDesign, "json", {"diff", "{dir}/loop1", "{design}"}, 2,
             "loop1: Too many levels of symbolic links",
             [](const fs::path& dir) {
                 fs::create_symlink("loop2", dir / "loop1");
                 fs::create_symlink("loop1", dir / "loop2");
                 return true;
             },
             OldNetlistStays, {}},
        Case{"diff_of_a_design_through_a_pipe", kPlainDesign, "json", {"diff", "{dir}/fifo", "{design}"}, 0, "",
             [](const fs::path& dir) {
                 if (mkfifo((dir / "fifo").c_str(), 0666) != 0) return false;
                 std::thread([fifo = dir / "fifo", design = ReadFileOr(dir / "design.json", "")] {
                     WriteFile(fifo, design);
                 }).detach();
                 return true;
             },
             [](const fs::path&, const ToolResult& r) { EXPECT_EQ("no change\n", r.out) << r.err; }, {}},
        // A design's netlist is made in memory from the bytes read: no
        // folder for temporary files is needed, from a file or a pipe.
        Case{"diff_of_designs_without_a_temporary_folder", kPlainDesign, "json", {"diff", "{design}", "{design}"}, 0,
             "", {}, [](const fs::path&, const ToolResult& r) { EXPECT_EQ("no change\n", r.out) << r.err; },
             Start{.temporaryFolder = "/nonexistent"}},
        Case{"diff_of_a_design_on_standard_input_without_a_temporary_folder", kPlainDesign, "json",
             {"diff", "-", "{dir}/b.json"}, 1, "",
             WithSecondDesign("22k"),
             [](const fs::path& dir, const ToolResult& r) {
                 EXPECT_EQ("components changed (1):\n  R1: dev '10k' -> '22k'\n", r.out) << r.err;
                 EXPECT_EQ("", r.err);
                 EXPECT_EQ(3, std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
             },
             Start{.temporaryFolder = "/nonexistent", .designOnInput = true}},
        Case{"diff_of_a_design_on_standard_input_that_does_not_read", "{\"nets\": 5}", "json",
             {"diff", "-", "{design}"}, 2, "(standard input):1:10: \"nets\" must be an array", {}, OldNetlistStays,
             Start{.temporaryFolder = "/nonexistent", .designOnInput = true}},
        // A report that cannot be written whole is trouble, said, and a
        // file it went to is left as it was.
        Case{"diff_report_to_a_full_device", kPlainDesign, "json", {"diff", "{design}", "{dir}/b.json"}, 2,
             "tarvexnet-cli: diff: cannot write the report: No space left on device", WithSecondDesign("22k"),
             OldNetlistStays, Start{.outputTo = "/dev/full"}},
        // A closed standard output is the null device from the start, as
        // for the netlist: the report goes nowhere, and nothing else is hurt.
        Case{"diff_report_to_a_closed_standard_output", kPlainDesign, "json", {"diff", "{design}", "{dir}/b.json"}, 1,
             "", WithSecondDesign("22k"), OldNetlistStays, Start{.outputTo = ""}},
        Case{"diff_brief_to_a_full_device", kPlainDesign, "json", {"diff", "-q", "{design}", "{dir}/b.json"}, 2,
             "tarvexnet-cli: diff: cannot write the report: No space left on device", WithSecondDesign("22k"),
             OldNetlistStays, Start{.outputTo = "/dev/full"}},
        Case{"diff_report_on_a_full_disk", ManyComponents(3000), "json", {"diff", "{dir}/b.json", "{design}"}, 2,
             "tarvexnet-cli: diff: cannot write the report: No space left on device",
             [](const fs::path& dir) {
                 if (!WithSecondDesign("22k")(dir)) return false;
                 fs::create_directory(dir / "disk");
                 const std::string mount = "mount -t tmpfs -o size=32k tmpfs '" + (dir / "disk").string() + "' 2>/dev/null";
                 return geteuid() == 0 && std::system(mount.c_str()) == 0;
             },
             [](const fs::path& dir, const ToolResult& r) {
                 EXPECT_EQ(0, fs::file_size(dir / "disk" / "report.txt")) << r.err;  // not half a report
                 const std::string unmount = "umount '" + (dir / "disk").string() + "'";
                 EXPECT_EQ(0, std::system(unmount.c_str())) << r.err;
             },
             Start{.outputTo = "{dir}/disk/report.txt"}},
        Case{"diff_shows_control_characters_escaped", kPlainDesign, "json", {"diff", "{dir}/a.tnl", "{dir}/b.tnl"}, 1,
             "",
             [](const fs::path& dir) {
                 WriteFile(dir / "a.tnl", SmallNetlist("10k"));
                 WriteFile(dir / "b.tnl", SmallNetlist("10k\x1b[31m\x07"));
                 return true;
             },
             [](const fs::path&, const ToolResult& r) {
                 EXPECT_NE(std::string::npos, r.out.find("R1: dev '10k' -> '10k\\x1B[31m\\x07'")) << r.out;
                 EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
             }, {}},
        Case{"diff_json_of_bytes_that_are_not_utf8", kPlainDesign, "json",
             {"diff", "--format", "json", "{dir}/a.tnl", "{dir}/b.tnl"}, 1, "",
             [](const fs::path& dir) {
                 WriteFile(dir / "a.tnl", SmallNetlist("10k"));
                 WriteFile(dir / "b.tnl", SmallNetlist("10k\xff\xc3(\x7f"));
                 return true;
             },
             [](const fs::path&, const ToolResult& r) {
                 EXPECT_NE(std::string::npos, r.out.find("\"10k\\ufffd\\ufffd(\\u007f\"")) << r.out;
             }, {}},
        // The log.
        Case{"log_is_standard_output_as_the_netlist", kPlainDesign, "json",
             {"{design}", "-o", "-", "--log", "/dev/stdout"}, 2, "/dev/stdout: the log file is the output file itself", {},
             [](const fs::path& dir, const ToolResult& r) {
                 OldNetlistStays(dir, r);
                 EXPECT_EQ("", r.out);
             }, {}},
        // 2>&1 with the netlist on standard output: the log would be
        // written into the netlist, and a layout tool would read it.
        Case{"log_on_standard_error_into_the_netlist", kPlainDesign, "json", {"{design}", "-o", "-"}, 2,
             "-: standard error goes to the same file or pipe as the netlist, so the session log would be written "
             "into it; send standard error elsewhere",
             {},
             [](const fs::path& dir, const ToolResult& r) {
                 OldNetlistStays(dir, r);
                 EXPECT_EQ(r.err, "");
                 EXPECT_EQ(0u, r.out.find("-: standard error goes")) << r.out;  // nothing of a netlist before it
             },
             Start{0, RLIM_INFINITY, true, true}},
        Case{"log_on_standard_error_is_the_named_netlist", kPlainDesign, "json", {"{design}", "-o", "/dev/stderr"}, 2,
             "/dev/stderr: standard error goes to the same file or pipe as the netlist", {},
             [](const fs::path& dir, const ToolResult& r) {
                 OldNetlistStays(dir, r);
                 EXPECT_EQ(std::string::npos, r.err.find(".cmp")) << r.err;
             }, {}},
        Case{"rules_naming_the_design", kPlainDesign, "json", {"{design}", "-o", "{out}", "--rules", "{design}"}, 2,
             "design.json: not a KiCad project file: it is the design file; --rules takes the project (NAME.kicad_pro)",
             {}, OldNetlistStays, {}},
        Case{"rules_naming_a_netlist", kPlainDesign, "json", {"{design}", "-o", "{out}", "--rules", "{dir}/p.kicad_pro"}, 2,
             "p.kicad_pro: --rules takes a KiCad project file (.kicad_pro), and this is a KiCad netlist",
             WithProject(Sexpr(SexprNet("(code \"1\")", "A"))), OldNetlistStays, {}},
        Case{"log_cannot_be_written", kPlainDesign, "json", {"{design}", "-o", "{out}", "--log", "/dev/full"}, 2,
             "/dev/full: cannot write the log file: No space left on device", {}, OldNetlistStays, {}},
        Case{"log_of_a_run_that_fails_early", "{\"nets\": 5}", "json", {"{design}", "-o", "{out}", "--log", "{dir}/run.log"},
             2, "design.json:1:10: \"nets\" must be an array",
             [](const fs::path& dir) {
                 WriteFile(dir / "run.log", "Initializing\nDone\n");
                 return true;
             },
             [](const fs::path& dir, const ToolResult& r) {
                 OldNetlistStays(dir, r);
                 EXPECT_EQ(LastLine(r.err) + "\n", ReadFileOr(dir / "run.log", ""));
             }, {}},
        Case{"netlist_cannot_be_put_in_place", kPlainDesign, "json", {"{design}", "-o", "{out}", "--log", "{dir}/run.log"},
             2, "out.net: cannot write the netlist file: File too large", {},
             [](const fs::path& dir, const ToolResult& r) {
                 OldNetlistStays(dir, r);
                 EXPECT_EQ("Initializing\nDone\n" + LastLine(r.err) + "\n", ReadFileOr(dir / "run.log", ""));
             },
             Start{0, 200}},
        // A small disk that holds both: the netlist fills it, and is named.
        Case{"disk_full_of_the_netlist", ManyComponents(3000), "json",
             {"{design}", "-o", "{dir}/disk/out.net", "--log", "{dir}/disk/run.log"}, 2,
             "disk/out.net: cannot write the netlist file: No space left on device",
             [](const fs::path& dir) {
                 fs::create_directory(dir / "disk");
                 const std::string mount = "mount -t tmpfs -o size=32k tmpfs '" + (dir / "disk").string() + "' 2>/dev/null";
                 return geteuid() == 0 && std::system(mount.c_str()) == 0;
             },
             [](const fs::path& dir, const ToolResult& r) {
                 EXPECT_EQ(0, std::distance(fs::directory_iterator(dir / "disk"), fs::directory_iterator()) -
                                  (fs::exists(dir / "disk" / "run.log") ? 1 : 0));  // no netlist, no temporary
                 const std::string unmount = "umount '" + (dir / "disk").string() + "'";
                 EXPECT_EQ(0, std::system(unmount.c_str())) << r.err;
             }, {}},
        // With SIGXFSZ as it starts, the write past the limit still fails
        // with its reason, and the temporary goes.
        Case{"netlist_past_the_file_size_limit", kPlainDesign, "json", {"{design}", "-o", "{out}", "--log", "{dir}/run.log"},
             2, "out.net: cannot write the netlist file: File too large", {},
             [](const fs::path& dir, const ToolResult& r) {
                 OldNetlistStays(dir, r);
                 EXPECT_EQ("Initializing\nDone\n" + LastLine(r.err) + "\n", ReadFileOr(dir / "run.log", ""));
             },
             Start{0, 200, false}},
        // The command line's words: a message quotes them escaped, and an
        // empty value after '=' never takes the next word for its own.
        Case{"usage_message_forging_a_line", kPlainDesign, "json", {"{design}", "-o", "{out}", "x\nDone\x1b[2J"}, 2,
             "more than one design file given ('", {},
             [](const fs::path& dir, const ToolResult& r) {
                 OldNetlistStays(dir, r);
                 EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
                 EXPECT_NE(std::string::npos, r.err.find("'x\\nDone\\x1B[2J'")) << r.err;
             }, {}},
        Case{"empty_output_value_takes_no_next_word", kPlainDesign, "json", {"--output=", "{out}", "{design}"}, 2,
             "--output needs a FILE: nothing follows its '='", {}, OldNetlistStays, {}},
        Case{"empty_rules_value_takes_no_next_word", kPlainDesign, "json", {"-o", "{out}", "--rules=", "{design}"}, 2,
             "--rules needs a FILE.kicad_pro: nothing follows its '='", {}, OldNetlistStays, {}},
        // --project-rules finds a project the netlist names by a relative
        // path from the netlist's folder, wherever the tool is run, says
        // which one it used, and refuses one that is not a file.
        Case{"project_rules_relative_source_run_from_one_folder", SexprFromSource("hw/design.kicad_sch"), "net",
             kProjectRules, 0, "design.net: --project-rules: the net classes are those of the KiCad project ",
             ProjectsBesideAndIn("a"), ClearanceOfTheNetlistsProject, InFolder("a")},
        Case{"project_rules_relative_source_run_from_another_folder", SexprFromSource("hw/design.kicad_sch"), "net",
             kProjectRules, 0, "/hw/design.kicad_pro", ProjectsBesideAndIn("b"), ClearanceOfTheNetlistsProject,
             InFolder("b")},
        Case{"project_rules_project_is_a_folder", SexprFromSource("design.kicad_sch"), "net", kProjectRules, 2,
             "design.kicad_pro is a folder, not a project file; name the project file with --rules FILE.kicad_pro",
             [](const fs::path& dir) { return fs::create_directory(dir / "design.kicad_pro"); }, OldNetlistStays, {}},
        Case{"project_rules_project_is_a_fifo", SexprFromSource("design.kicad_sch"), "net", kProjectRules, 2,
             "design.kicad_pro is a FIFO (a named pipe), not a project file",
             [](const fs::path& dir) { return mkfifo((dir / "design.kicad_pro").c_str(), 0666) == 0; }, OldNetlistStays,
             {}},
        Case{"project_rules_project_is_a_device", SexprFromSource("design.kicad_sch"), "net", kProjectRules, 2,
             "design.kicad_pro is a device, not a project file",
             [](const fs::path& dir) {
                 fs::create_symlink("/dev/null", dir / "design.kicad_pro");
                 return true;
             },
             OldNetlistStays, {}},
        Case{"project_rules_project_is_a_link_loop", SexprFromSource("design.kicad_sch"), "net", kProjectRules, 2,
             "design.kicad_pro cannot be read: its symbolic links loop",
             [](const fs::path& dir) {
                 fs::create_symlink("design.kicad_pro", dir / "design.kicad_pro");
                 return true;
             },
             OldNetlistStays, {}},
        // Smaller edges of part numbers, parts off the board and designs.
        Case{"part_number_field_given_again_is_tried_once", Sexpr(SexprNet("(code \"1\")", "A")), "net",
             {"{design}", "-o", "{out}", "--part-number-field", "MPN", "--part-number-field", "MPN",
              "--part-number-field=MPN"},
             0, "design.net: no component has a \"Part Number\" property nor a value in the field MPN, so", {},
             NewNetlistWithoutControls, {}},
        Case{"part_number_notice_of_standard_input", Sexpr(SexprNet("(code \"1\")", "A")), "net",
             {"-", "-o", "{out}", "--part-number-field", "MPN"}, 0,
             "(standard input): no component has a \"Part Number\" property nor a value in the field MPN", {},
             NewNetlistWithoutControls, FromInput("design.net")},
        Case{"project_rules_of_standard_input", Sexpr(SexprNet("(code \"1\")", "A")), "net",
             {"-", "-o", "{out}", "--project-rules"}, 2,
             "(standard input): --project-rules: the design names no KiCad root schematic", {}, OldNetlistStays,
             FromInput("design.net")},
        Case{"part_number_field_value_is_the_components_value", Sexpr(SexprNet("(code \"1\")", "A")), "net",
             {"{design}", "-o", "{out}", "--part-number-field", "Value"}, 0, "", {},
             [](const fs::path& dir, const ToolResult& r) {
                 EXPECT_EQ("Initializing\nDone\n", r.err);
                 Holds({".cmp (art='10k',dev='10k',typ='10k') 'R1' "})(dir, r);
             }, {}},
        Case{"part_number_field_not_utf8", Sexpr(SexprNet("(code \"1\")", "A")), "net",
             {"{design}", "-o", "{out}", "--part-number-field", "MP\xffN"}, 2,
             "a --part-number-field name is not UTF-8, so no KiCad field has it", {},
             [](const fs::path& dir, const ToolResult& r) {
                 OldNetlistStays(dir, r);
                 EXPECT_EQ(std::string::npos, r.err.find('\xff')) << r.err;
             }, {}},
        Case{"every_part_kept_off_the_board", SexprWith(SexprOffBoard("U1"), kTwoNetsOfU1), "net", kNoArticle, 1, "",
             {},
             [](const fs::path& dir, const ToolResult& r) {
                 EXPECT_NE(std::string::npos, r.err.find("\nError: Every component of the design is kept off the board in "
                                                         "KiCad (exclude_from_board), so the netlist has none. Please "
                                                         "correct this\n")) << r.err;
                 Holds({"| 0 components"})(dir, r);
             }, {}},
        Case{"own_netlist_as_the_design", SmallNetlist("10k"), "tnl", kPlain, 2,
             "design.tnl: a netlist in the format this tool writes, not a design; tarvexnet-cli diff compares two "
             "netlists",
             {}, OldNetlistStays, {}},
        // Closed standard streams are given the null device at start: no
        // file the run opens takes their place.
        Case{"standard_error_closed", kPlainDesign, "json", kWithLog, 0, "", {},
             [](const fs::path& dir, const ToolResult& r) {
                 NewNetlistWithoutControls(dir, r);
                 EXPECT_EQ(std::string::npos, ReadFileOr(dir / "out.net", "").find("Initializing"));
                 EXPECT_EQ("Initializing\nDone\n", ReadFileOr(dir / "run.log", ""));  // once
             },
             Streams(1 << 2)},
        Case{"standard_output_closed_under_the_netlist", kPlainDesign, "json",
             {"{design}", "-o", "-", "--log", "{dir}/run.log"}, 0, "", {},
             [](const fs::path& dir, const ToolResult& r) {
                 OldNetlistStays(dir, r);
                 EXPECT_EQ("Initializing\nDone\n", ReadFileOr(dir / "run.log", ""));
                 EXPECT_EQ("Initializing\nDone\n", r.err);
             },
             Streams(1 << 1)},
        Case{"all_three_closed", kPlainDesign, "json", kWithLog, 0, "", {},
             [](const fs::path& dir, const ToolResult& r) {
                 NewNetlistWithoutControls(dir, r);
                 EXPECT_EQ("Initializing\nDone\n", ReadFileOr(dir / "run.log", ""));
             },
             Streams(7)},
        Case{"standard_input_closed_as_the_design", kPlainDesign, "json",
             {"-", "-o", "{out}", "--log", "{dir}/run.log"}, 2, "(standard input)", {}, RefusedInOneLine, Streams(1)},
        // A stream that cannot take what is written to it: nothing is put in
        // place, and the reason goes where it can still be read.
        Case{"standard_output_full_under_the_netlist", kPlainDesign, "json", {"{design}", "-o", "-"}, 2,
             "-: cannot write the netlist: No space left on device", {}, OldNetlistStays,
             Streams(0, "/dev/full")},
        Case{"standard_error_full", kPlainDesign, "json", kWithLog, 2, "", {},
             [](const fs::path& dir, const ToolResult& r) {
                 OldNetlistStays(dir, r);
                 EXPECT_EQ("Initializing\nDone\nstandard error: cannot write the session log: No space left on "
                           "device\n",
                           ReadFileOr(dir / "run.log", ""));
             },
             Streams(0, nullptr, "/dev/full")}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
