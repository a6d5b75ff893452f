// tarvexnet-cli's command line as a person types it: what --check reports,
// the words of every usage message, diff's switches wherever they stand,
// files that are no design, and "-" for standard input. Each case is a
// command line run in a folder of small fixtures, with the exact exit
// status, standard error and standard output it must give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "test_files.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

// The smallest design that converts cleanly, with one net and one pin; the Fixtures constructor
// turns it into a.tnl, the reference netlist that other cases compare against.
const char kGood[] = R"({"nets":[{"name":"A","pins":[{"reference":"R1","number":"1"}]}]})";
// A placement with an X coordinate and no Y: an error in the log.
const char kLoneX[] =
    R"({"components":[{"reference":"R1","device":"RES","type":"R0603","properties":{"X":"10"}}]})";
// A pin name standing in for a number, too long for the layout tool: a warning.
const char kLongPinName[] = R"({"nets":[{"name":"A","pins":[{"reference":"TP1","name":"SIXTEEN_CHARS_XX"}]}]})";
// A KiCad s-expression netlist with one component and one net, used both as a design and as an
// operand of diff.
const char kKicadNetlist[] =
    "(export (version \"E\")\n  (components\n    (comp (ref \"R1\") (value \"1k\") (footprint \"R:R\")))\n"
    "  (nets\n    (net (code \"1\") (name \"A\") (node (ref \"R1\") (pin \"1\")))))\n";
// A small KiCad project file with a single net class, given to --rules in the diff cases and named
// as a project when it is given as the design.
const char kProject[] =
    R"({"meta": {"filename": "board.kicad_pro", "version": 3}, "net_settings": {"classes": [)"
    R"({"name": "Default", "clearance": 0.2, "track_width": 0.25}], "netclass_patterns": []}})"
    "\n";

// Names sorted so that two listings compare equal whatever order the directory returns them in.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The fixtures every case finds in its folder.
// In the tool's process: a PATH on which no kicad-cli can be found.
bool WithoutKicadCli(const void*) { return setenv("PATH", "/nonexistent", 1) == 0; }

// One folder of fixtures per test, and the tool run inside it; the listing taken at the end of
// construction is the state that every case must leave behind.
class Fixtures {
public:
    // Besides writing the fixtures, the constructor runs the tool twice to make a.tnl (clean) and
    // b.tnl (with a warning), so the diff cases have two netlists that differ.
    Fixtures() {
        const fs::path& d = work_.path();
        WriteFile(d / "good.json", kGood);
        WriteFile(d / "lone-x.json", kLoneX);
        WriteFile(d / "warn.json", kLongPinName);
        WriteFile(d / "board.net", kKicadNetlist);
        WriteFile(d / "board.kicad_pro", kProject);
        WriteFile(d / "legacy.sch", "EESchema Schematic File Version 4\nEELAYER 30 0\nEELAYER END\n");
        // KiCad 4's legacy netlist, as its exporter starts it.
        WriteFile(d / "legacy.net", "# EESchema Netlist Version 1.1 created  Sat 12 Mar 2016 10:21:05 CET\n(\n"
                                    " ( /56E3D7A1 $noname  R1 10k {Lib=R}\n  (    1 VCC )\n  (    2 GND )\n )\n)\n*\n");
        WriteFile(d / "board.kicad_sch", "(kicad_sch (version 20230121) (generator eeschema)\n)\n");
        WriteFile(d / "board.kicad_pcb", "(kicad_pcb (version 20221018) (generator pcbnew)\n)\n");
        // Only each format's opening bytes are written, which is enough for the file to look like
        // one.
        WriteFile(d / "manual.pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n");
        WriteFile(d / "bom.xlsx", std::string("PK\x03\x04\x14\x00\x06\x00", 8));
        WriteFile(d / "board.json.gz", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8));
        WriteFile(d / "bom.csv", "Reference,Value,Footprint\nR1,1k,R_0603\n");
        // A directory, for the case that gives a folder as the design.
        fs::create_directory(d / "folder");
        ToolResult r = Run({"-o", "a.tnl", "good.json"});
        EXPECT_EQ(0, r.exitCode) << r.err;
        r = Run({"-o", "b.tnl", "warn.json"});
        EXPECT_EQ(0, r.exitCode) << r.err;
        // The listing is taken after a.tnl and b.tnl exist, so they count as fixtures, and any
        // case that later adds or deletes a file fails in Check.
        files_ = FilesIn(d);
    }

    // As on a machine without kicad-cli: a KiCad schematic or project given
    // as the design is named, not exported, whatever this machine has.
    ToolResult Run(const std::vector<std::string>& args, const char* input = nullptr) const {
        // Runs with the fixture folder as the working folder, so cases name files relative to it;
        // an empty path stands for no input fixture.
        return RunProgram(TARVEX_CLI, args, scratch_.path(), work_.path(),
                          input ? work_.path() / input : fs::path(), WithoutKicadCli);
    }
    const fs::path& folder() const { return work_.path(); }
    // The fixtures, and nothing a case left behind.
    const std::vector<std::string>& files() const { return files_; }

private:
    TempDir work_;
    TempDir scratch_;
    std::vector<std::string> files_;
};

// One command line with the exact exit status, standard error and standard output it must give;
// input is a fixture name relative to the folder.
struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* input;  // the fixture on standard input; nullptr: /dev/null
    int exitCode;
    std::string err;
    std::string out;
};

// Compares all three outputs exactly, then the folder listing. A case that leaves a file behind,
// such as a netlist written despite an error, fails even when its messages are right.
void Check(const Fixtures& f, const Case& c) {
    const ToolResult r = f.Run(c.args, c.input);
    EXPECT_EQ(c.exitCode, r.exitCode) << c.name;
    EXPECT_EQ(c.err, r.err) << c.name;
    EXPECT_EQ(c.out, r.out) << c.name;
    EXPECT_EQ(f.files(), FilesIn(f.folder())) << c.name << ": the folder changed";
}

// The full log of the lone-X run, with the error between the start line and the end line.
const std::string kLoneXLog =
    "Initializing\n"
    "Error: X Coordinate found for part R1 but no Y coordinate. Please correct this\n"
    "Done\n";
// Both quoted texts are the whole 16-character name, since the netlist keeps the name uncut.
const std::string kWarnLog =
    "Initializing\n"
    "WARNING: Name is too long 'SIXTEEN_CHARS_XX', truncated to SIXTEEN_CHARS_XX\n"
    "Done\n";
// Summary lines the tool adds after the log on standard error when the run reported errors or
// warnings.
const std::string kErrors = "Netlister reported errors -- check Session Log\n";
const std::string kWarnings = "Netlister reported warnings -- check Session Log\n";
// Every usage error ends with a pointer to the help of the command in use; diff's errors point to
// diff's own help.
const std::string kSeeHelp = "; see 'tarvexnet-cli --help'\n";
const std::string kSeeDiffHelp = "; see 'tarvexnet-cli diff --help'\n";
// Ends in a newline. For a .kicad_sch file the expected message drops that newline and continues
// with kInstallKicadCli, which begins "; or".
const std::string kExportNetlist = "File \u2192 Export \u2192 Netlist, or kicad-cli sch export netlist\n";
const std::string kInstallKicadCli =
    "; or install kicad-cli (in the package kicad) or name it with --kicad-cli FILE, and the tool runs it on "
    "NAME.kicad_sch or NAME.kicad_pro\n";

// --check makes the run with its netlist written nowhere: its log, its
// message and its exit status.
TEST(CommandLine, CheckReportsWhatTheRunWouldLog) {
    const Fixtures f;
    // Errors give 1 and warnings give 0 unless --werror is set; a file that is not a design still
    // gives 2 as in a normal run, and --log /dev/null changes nothing on standard error.
    const Case cases[] = {
        {"good", {"--check", "good.json"}, nullptr, 0, "Initializing\nDone\n", ""},
        {"errors", {"--check", "lone-x.json"}, nullptr, 1, kLoneXLog + kErrors, ""},
        {"warnings", {"--check", "warn.json"}, nullptr, 0, kWarnLog + kWarnings, ""},
        {"warnings under --werror", {"warn.json", "--check", "--werror"}, nullptr, 1, kWarnLog + kWarnings, ""},
        {"unreadable", {"--check", "legacy.sch"}, nullptr, 2, "legacy.sch: a KiCad schematic; export a netlist from it: " + kExportNetlist, ""},
        {"log to nowhere", {"--check", "--log", "/dev/null", "good.json"}, nullptr, 0, "Initializing\nDone\n", ""},
        {"with an output", {"--check", "-o", "x.tnl", "good.json"}, nullptr, 2,
         "tarvexnet-cli: --check writes no netlist, so it takes no --output" + kSeeHelp, ""},
    };
    for (const Case& c : cases) Check(f, c);
}

// --log still writes the log under --check. The file holds the log without the summary line that
// standard error gets, and it is removed before the listing is compared, since Check is not used
// here.
TEST(CommandLine, CheckWritesTheRunsLog) {
    const Fixtures f;
    const ToolResult r = f.Run({"--check", "--log", "check.log", "lone-x.json"});
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ(kLoneXLog, ReadFileOr(f.folder() / "check.log", "(none)"));
    fs::remove(f.folder() / "check.log");
    EXPECT_EQ(f.files(), FilesIn(f.folder()));
}

// Each malformed command line gives status 2 and exactly one message followed by the help pointer.
// Options count wherever they stand: --version after a design still prints the version and gives
// 0.
TEST(CommandLine, UsageMessages) {
    const Fixtures f;
    // With --rules-default alone and no output, the missing --output is the message reported, so
    // that check comes before the one about --rules-default.
    const Case cases[] = {
        {"misspelt option", {"--verison"}, nullptr, 2, "tarvexnet-cli: unknown option '--verison'" + kSeeHelp, ""},
        {"unknown short option", {"-V"}, nullptr, 2, "tarvexnet-cli: unknown option '-V'" + kSeeHelp, ""},
        {"output twice", {"-o", "a", "--output", "b", "good.json"}, nullptr, 2,
         "tarvexnet-cli: --output is given twice" + kSeeHelp, ""},
        {"diff's option in a run", {"-o", "x", "--format", "json", "board.net"}, nullptr, 2,
         "tarvexnet-cli: unknown option '--format'" + kSeeHelp, ""},
        {"no design", {"-o", "x.tnl"}, nullptr, 2, "tarvexnet-cli: no design file given" + kSeeHelp, ""},
        {"two designs", {"-o", "x.tnl", "good.json", "warn.json"}, nullptr, 2,
         "tarvexnet-cli: more than one design file given ('good.json' and 'warn.json')" + kSeeHelp, ""},
        {"no output", {"good.json"}, nullptr, 2, "tarvexnet-cli: --output FILE is required (or --check)" + kSeeHelp, ""},
        {"output without its file", {"good.json", "-o"}, nullptr, 2, "tarvexnet-cli: --output needs a FILE" + kSeeHelp, ""},
        {"log followed by an option", {"good.json", "--log", "--no-sort", "-o", "x.tnl"}, nullptr, 2,
         "tarvexnet-cli: --log needs a FILE" + kSeeHelp, ""},
        {"value for a switch", {"--werror=yes", "good.json", "-o", "x.tnl"}, nullptr, 2,
         "tarvexnet-cli: --werror takes no value" + kSeeHelp, ""},
        {"bad article source", {"good.json", "-o", "x.tnl", "--article-source=sku"}, nullptr, 2,
         "tarvexnet-cli: --article-source takes part-number, article, varenummer or none, not 'sku'" + kSeeHelp, ""},
        {"rules-default alone", {"good.json", "-o", "x.tnl", "--rules-default"}, nullptr, 2,
         "tarvexnet-cli: --rules-default needs --rules FILE.kicad_pro or --project-rules" + kSeeHelp, ""},
        {"rules given two ways", {"good.json", "--rules", "x.kicad_pro", "--project-rules"}, nullptr, 2,
         "tarvexnet-cli: --rules and --project-rules cannot both be given" + kSeeHelp, ""},
        {"rules-default alone, no output", {"good.json", "--rules-default"}, nullptr, 2,
         "tarvexnet-cli: --output FILE is required (or --check)" + kSeeHelp, ""},
        {"variant twice", {"good.json", "-o", "x.tnl", "--variant", "A", "--variant=B"}, nullptr, 2,
         "tarvexnet-cli: --variant is given twice" + kSeeHelp, ""},
        {"kicad-cli without its file", {"good.json", "-o", "x.tnl", "--kicad-cli"}, nullptr, 2,
         "tarvexnet-cli: --kicad-cli needs a FILE" + kSeeHelp, ""},
        {"version anywhere", {"good.json", "--version"}, nullptr, 0, "", "tarvexnet-cli 9.10.157\n"},
        {"diff version", {"diff", "--version"}, nullptr, 0, "", "tarvexnet-cli 9.10.157\n"},
        {"diff misspelt option", {"diff", "--formt", "json", "a.tnl", "b.tnl"}, nullptr, 2,
         "tarvexnet-cli diff: unknown option '--formt'" + kSeeDiffHelp, ""},
        {"diff misspelt switch", {"diff", "--ignore-hedaer", "a.tnl", "b.tnl"}, nullptr, 2,
         "tarvexnet-cli diff: unknown option '--ignore-hedaer'" + kSeeDiffHelp, ""},
        {"diff one file", {"diff", "a.tnl"}, nullptr, 2,
         "tarvexnet-cli diff: two files are needed, OLD and NEW; only one is given" + kSeeDiffHelp, ""},
        {"diff three files", {"diff", "a.tnl", "b.tnl", "good.json"}, nullptr, 2,
         "tarvexnet-cli diff: more than two files given ('a.tnl', 'b.tnl', 'good.json')" + kSeeDiffHelp, ""},
        {"diff bad format", {"diff", "a.tnl", "b.tnl", "--format", "xml"}, nullptr, 2,
         "tarvexnet-cli diff: --format takes text or json, not 'xml'" + kSeeDiffHelp, ""},
        {"diff bad article source", {"diff", "a.tnl", "good.json", "--article-source", "sku"}, nullptr, 2,
         "tarvexnet-cli diff: --article-source takes part-number, article, varenummer or none, not 'sku'" +
             kSeeDiffHelp,
         ""},
        {"diff rules given two ways", {"diff", "a.tnl", "good.json", "--rules=x.kicad_pro", "--project-rules"},
         nullptr, 2, "tarvexnet-cli diff: --rules and --project-rules cannot both be given" + kSeeDiffHelp, ""},
        {"diff rules-default alone", {"diff", "--rules-default", "a.tnl", "good.json"}, nullptr, 2,
         "tarvexnet-cli diff: --rules-default needs --rules FILE.kicad_pro or --project-rules" + kSeeDiffHelp, ""},
        {"diff run switch for two netlists", {"diff", "a.tnl", "--no-sort", "b.tnl"}, nullptr, 2,
         "tarvexnet-cli diff: --no-sort: run switches apply only to a design, and both files are netlists" +
             kSeeDiffHelp,
         ""},
    };
    for (const Case& c : cases) Check(f, c);
}

// Where CLI11 alone would read a word otherwise than it was meant: an empty
// value after '=' never takes the next word, a switch takes no value, a
// value that starts with '-' is written after '=', and every word a message
// quotes is shown with its control characters escaped.
TEST(CommandLine, OptionEdges) {
    // Every value is checked as typed, and every word that a message quotes has its control
    // characters escaped. A quoted "x\nDone" therefore appears as 'x\\nDone' and cannot start a
    // line of its own in the log.
    const Fixtures f;
    // A short option written with '=', as in "-o=x.tnl", is refused with both accepted spellings
    // shown; an ESC byte appears as \x1B.
    const Case cases[] = {
        {"empty output after '='", {"--output=", "a.tnl", "good.json"}, nullptr, 2,
         "tarvexnet-cli: --output needs a FILE: nothing follows its '='" + kSeeHelp, ""},
        {"empty rules after '='", {"-o", "x.tnl", "--rules=", "good.json"}, nullptr, 2,
         "tarvexnet-cli: --rules needs a FILE.kicad_pro: nothing follows its '='" + kSeeHelp, ""},
        {"empty field after '='", {"-o", "x.tnl", "--part-number-field=", "board.net"}, nullptr, 2,
         "tarvexnet-cli: --part-number-field needs a FIELD: nothing follows its '='" + kSeeHelp, ""},
        {"help with a value", {"--help=x"}, nullptr, 2, "tarvexnet-cli: --help takes no value" + kSeeHelp, ""},
        {"version with a value", {"--version=1", "good.json"}, nullptr, 2,
         "tarvexnet-cli: --version takes no value" + kSeeHelp, ""},
        {"short switch with a value", {"diff", "-q=1", "a.tnl", "b.tnl"}, nullptr, 2,
         "tarvexnet-cli diff: -q takes no value" + kSeeDiffHelp, ""},
        {"short option with '='", {"-o=x.tnl", "good.json"}, nullptr, 2,
         "tarvexnet-cli: -o=x.tnl: write -o x.tnl or --output=x.tnl" + kSeeHelp, ""},
        {"article source taking the design", {"-o", "x.tnl", "--article-source", "good.json"}, nullptr, 2,
         "tarvexnet-cli: --article-source takes part-number, article, varenummer or none, not 'good.json'" + kSeeHelp,
         ""},
        {"field that starts with '-' as the next word", {"-o", "x.tnl", "--part-number-field", "-MPN", "board.net"},
         nullptr, 2,
         "tarvexnet-cli: --part-number-field needs a FIELD (one that starts with '-' is written "
         "--part-number-field=-MPN)" + kSeeHelp,
         ""},
        {"log on standard error", {"-o", "x.tnl", "--log", "-", "good.json"}, nullptr, 2,
         "tarvexnet-cli: --log takes a file; the session log goes to standard error in any case" + kSeeHelp, ""},
        {"line break in an operand", {"-o", "x.tnl", "good.json", "x\nDone"}, nullptr, 2,
         "tarvexnet-cli: more than one design file given ('good.json' and 'x\\nDone')" + kSeeHelp, ""},
        {"escape in a value", {"-o", "x.tnl", "--article-source", "\x1b[31m", "good.json"}, nullptr, 2,
         "tarvexnet-cli: --article-source takes part-number, article, varenummer or none, not '\\x1B[31m'" +
             kSeeHelp,
         ""},
        {"line break in an unknown option", {"--x\rDone", "good.json"}, nullptr, 2,
         "tarvexnet-cli: unknown option '--x\\rDone'" + kSeeHelp, ""},
        {"line break in a diff operand", {"diff", "a.tnl", "b\nDone", "c"}, nullptr, 2,
         "tarvexnet-cli diff: more than two files given ('a.tnl', 'b\\nDone', 'c')" + kSeeDiffHelp, ""},
    };
    for (const Case& c : cases) Check(f, c);
}

// A field named with '=' may start with '-'; one named again is tried once.
TEST(CommandLine, PartNumberFieldsAsTyped) {
    // Only a substring is checked, because the message goes on past what the case lists; the exit
    // status is still exact.
    const Fixtures f;
    const Case cases[] = {
        {"field that starts with '-'", {"--check", "--part-number-field=-MPN", "board.net"}, nullptr, 0,
         "board.net: no component has a \"Part Number\" property nor a value in the field -MPN, so", ""},
    };
    for (const Case& c : cases) {
        const ToolResult r = f.Run(c.args, c.input);
        EXPECT_EQ(c.exitCode, r.exitCode) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.err)) << r.err;
    }
}

// diff reads its switches wherever they stand, and the run switches with a
// value take that value.
TEST(CommandLine, DiffSwitchesAnywhere) {
    // diff accepts its own switches and the run's value options before, between or after the two
    // files, and a run option given with a value takes that value.
    const Fixtures f;
    const Case cases[] = {
        {"rules before the files", {"diff", "--rules", "board.kicad_pro", "board.net", "board.net"}, nullptr, 0, "",
         "no change\n"},
        {"rules between the files", {"diff", "board.net", "--rules=board.kicad_pro", "board.net", "--rules-default"},
         nullptr, 0, "", "no change\n"},
        {"format after the files", {"diff", "a.tnl", "a.tnl", "--format", "json"}, nullptr, 0, "",
         "{\n  \"old\": \"a.tnl\",\n  \"new\": \"a.tnl\",\n  \"same\": true,\n"},
        {"brief, differing", {"diff", "-q", "a.tnl", "b.tnl"}, nullptr, 1, "", "a.tnl and b.tnl differ\n"},
        {"brief, the same", {"diff", "a.tnl", "good.json", "--brief"}, nullptr, 0, "", ""},
        {"brief with a format", {"diff", "-q", "--format", "json", "a.tnl", "b.tnl"}, nullptr, 2,
         "tarvexnet-cli diff: --brief writes no report, so it takes no --format" + kSeeDiffHelp, ""},
    };
    for (Case c : cases) {
        // The JSON report is checked only by its start, which is enough to show that --format was
        // taken after the files.
        if (std::string(c.name) == "format after the files") {
            // The whole report is the report's own business; its start says
            // the switch was taken.
            const ToolResult r = f.Run(c.args);
            EXPECT_EQ(0, r.exitCode) << r.err;
            // rfind with position 0 can only match at the very beginning, so a result of 0 means
            // the output starts with the expected text.
            EXPECT_EQ(0u, r.out.rfind(c.out, 0)) << r.out;
            continue;
        }
        // Copying each Case is harmless; Check reads it by const reference.
        Check(f, c);
    }
}

// Each file that is not a design gives status 2 and a single line naming what the file is, and for
// KiCad files it says how to get a netlist from them.
TEST(CommandLine, FilesThatAreNoDesignAreNamed) {
    const Fixtures f;
    // kicad-cli could export board.kicad_sch, but PATH hides it, so that message continues with
    // how to install kicad-cli or name it with --kicad-cli; legacy.sch gets only the export hint.
    const Case cases[] = {
        {"legacy schematic", {"-o", "x.tnl", "legacy.sch"}, nullptr, 2,
         "legacy.sch: a KiCad schematic; export a netlist from it: " + kExportNetlist, ""},
        {"schematic", {"-o", "x.tnl", "board.kicad_sch"}, nullptr, 2,
         "board.kicad_sch: a KiCad schematic; export a netlist from it: " +
             kExportNetlist.substr(0, kExportNetlist.size() - 1) + kInstallKicadCli,
         ""},
        {"legacy netlist", {"-o", "x.tnl", "legacy.net"}, nullptr, 2,
         "legacy.net: a KiCad netlist in the legacy format of KiCad 4 and earlier, which is not read; open the "
         "schematic in KiCad 5 or later and export the netlist again: " + kExportNetlist, ""},
        {"legacy netlist given to --rules", {"-o", "x.tnl", "good.json", "--rules", "legacy.net"}, nullptr, 2,
         "legacy.net: --rules takes a KiCad project file (.kicad_pro), and this is a KiCad netlist\n", ""},
        {"board", {"-o", "x.tnl", "board.kicad_pcb"}, nullptr, 2,
         "board.kicad_pcb: a KiCad board, not a netlist; export the netlist from its schematic: " + kExportNetlist, ""},
        {"project as the design", {"-o", "x.tnl", "board.kicad_pro"}, nullptr, 2,
         "board.kicad_pro: a KiCad project file, not a design; give it with --rules, and the netlist exported "
         "from the schematic as the design" + kInstallKicadCli,
         ""},
        {"PDF", {"-o", "x.tnl", "manual.pdf"}, nullptr, 2, "manual.pdf: a PDF document, not a design\n", ""},
        {"office file", {"-o", "x.tnl", "bom.xlsx"}, nullptr, 2,
         "bom.xlsx: a ZIP archive (such as an office document), not a design\n", ""},
        {"gzip", {"-o", "x.tnl", "board.json.gz"}, nullptr, 2,
         "board.json.gz: a gzip-compressed file, not a design; unpack it first\n", ""},
        {"CSV", {"-o", "x.tnl", "bom.csv"}, nullptr, 2,
         "bom.csv: a table of separated values (such as a bill of materials), not a design\n", ""},
        {"folder", {"-o", "x.tnl", "folder"}, nullptr, 2, "folder: the design file is a directory\n", ""},
        {"netlist given to --rules", {"-o", "x.tnl", "good.json", "--rules", "board.net"}, nullptr, 2,
         "board.net: --rules takes a KiCad project file (.kicad_pro), and this is a KiCad netlist\n", ""},
        {"folder given to --rules", {"-o", "x.tnl", "good.json", "--rules", "."}, nullptr, 2,
         ".: --rules takes a KiCad project file (.kicad_pro), and this is a folder\n", ""},
        {"CSV given to --rules", {"--check", "good.json", "--rules", "bom.csv"}, nullptr, 2,
         "bom.csv: --rules takes a KiCad project file (.kicad_pro), and this is not one\n", ""},
    };
    for (const Case& c : cases) Check(f, c);
}

// "-" reads the design from standard input; a clean run from it must produce the same netlist as
// a.tnl, which came from good.json given by name.
TEST(CommandLine, DashIsStandardInput) {
    const Fixtures f;
    ToolResult r = f.Run({"-o", "from-input.tnl", "-"}, "good.json");
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(ReadFileOr(f.folder() / "a.tnl", "(none)"), ReadFileOr(f.folder() / "from-input.tnl", "(gone)"));
    // Removed so that the folder matches the fixture listing again before the table runs.
    fs::remove(f.folder() / "from-input.tnl");
    // The "empty" row runs with /dev/null, which is reported as a device. "-o -" sends the netlist
    // to standard output. With good.json fed on standard input, --log good.json is recognised as
    // the design itself, and diff quotes standard input as "-".
    const Case cases[] = {
        {"check", {"--check", "-"}, "lone-x.json", 1, kLoneXLog + kErrors, ""},
        {"to standard output", {"-o", "-", "-"}, "good.json", 0, "Initializing\nDone\n",
         ReadFileOr(f.folder() / "a.tnl", "(none)")},
        {"not a design", {"--check", "-"}, "manual.pdf", 2, "(standard input): a PDF document, not a design\n", ""},
        {"empty", {"--check", "-"}, nullptr, 2, "(standard input): the design file is a device, not a file\n", ""},
        {"log onto the design", {"--check", "--log", "good.json", "-"}, "good.json", 2,
         "good.json: the log file is the design file itself\n", ""},
        {"diff, new on standard input", {"diff", "a.tnl", "-"}, "a.tnl", 0, "", "no change\n"},
        {"diff, a design on standard input", {"diff", "-", "a.tnl", "-q"}, "good.json", 0, "", ""},
        {"diff, a design on standard input that differs", {"diff", "-q", "-", "a.tnl"}, "warn.json", 1, "",
         "- and a.tnl differ\n"},
        {"diff, both on standard input", {"diff", "-", "-"}, "a.tnl", 2,
         "tarvexnet-cli diff: only one of OLD and NEW can be standard input" + kSeeDiffHelp, ""},
    };
    for (const Case& c : cases) Check(f, c);
    // After the row that pointed --log at good.json, the file still holds its original text.
    EXPECT_EQ(kGood, ReadFileOr(f.folder() / "good.json", "(gone)"));
}

}  // namespace
