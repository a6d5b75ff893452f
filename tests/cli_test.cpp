// tarvexnet-cli as scripts call it: bad input must exit 2 with one clear line
// on standard error, write nothing, and leave an existing netlist untouched.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include "test_files.h"
#include "tool_run.h"


namespace fs = std::filesystem;

namespace {

using Result = ToolResult;

// Runs the built command-line tool with `args` and a scratch folder; each test here passes a fresh
// TempDir of its own, so no run sees another run's leftovers.
Result RunTool(const std::vector<std::string>& args, const fs::path& scratch) {
    return RunProgram(TARVEX_CLI, args, scratch);
}

// Sorted entry names of `dir`: directory_iterator gives no fixed order, so sorting lets two
// listings compare equal exactly when the same names exist. Only names are compared, so file
// contents are checked separately.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One row of the bad-input table: an optional design text, a command line written with
// placeholders, and a substring that the single line on standard error must contain.
struct BadInput {
    const char* name;
    const char* design;  // nullptr: no design file is written
    std::vector<std::string> args;  // {design}, {out} and {dir} are replaced
    const char* message;  // what the one line on standard error must hold
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing row by its name
// instead of dumping the struct's bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

// Content placed in the output path before every run; if it still reads back unchanged afterwards,
// the tool neither truncated, replaced nor removed the file.
const char kOldNetlist[] = "OLD NETLIST\r\n|********** The end **********";

class BadInputTest : public testing::TestWithParam<BadInput> {};

// Each row builds a fresh work folder, runs the tool once, and then checks the exit status, the
// single line on standard error, and that every file is untouched.
TEST_P(BadInputTest, ExitsTwoAndTouchesNothing) {
    const BadInput& c = GetParam();
    const TempDir work;
    const TempDir scratch;
    const fs::path design = work.path() / "design.json";
    const fs::path out = work.path() / "out.net";
    if (c.design) WriteFile(design, c.design);
    WriteFile(out, kOldNetlist);
    // The listing is taken after both files exist, so any file the tool adds, such as a partial
    // netlist, or removes shows up in the comparison at the end.
    const std::vector<std::string> before = FilesIn(work.path());

    std::vector<std::string> args;
    // Each word is copied by value so that its placeholder can be replaced in place, and only the
    // first occurrence of each key is replaced; "{dir}/missing/out.net", for example, becomes the
    // work folder's path followed by "/missing/out.net".
    for (std::string a : c.args) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{design}", design.string()},
                                         {"{out}", out.string()},
                                         {"{dir}", work.path().string()}}) {
            if (const size_t at = a.find(key); at != std::string::npos) a.replace(at, key.size(), value);
        }
        args.push_back(a);
    }
    const Result r = RunTool(args, scratch.path());

    // Status 2 is what every row expects; on a mismatch the tool's standard error is printed.
    EXPECT_EQ(2, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << "stderr: " << r.err;
    // Exactly one newline means one line that ends in '\n'; an empty standard error, or a message
    // spread over two lines, fails here.
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << "stderr: " << r.err;
    // The fallback text can never equal kOldNetlist, so a deleted output fails this check just as
    // a changed one does.
    EXPECT_EQ(kOldNetlist, ReadFileOr(out, "(gone)"));
    // Rows without a design have nothing to compare. For the others the design must stay byte for
    // byte intact, which matters most where the output or log path is made to point at it.
    if (c.design) {
        EXPECT_EQ(c.design, ReadFileOr(design, "(gone)"));
    }
    EXPECT_EQ(before, FilesIn(work.path()));
}

// The ordinary command line: the design, then the output after -o.
const std::vector<std::string> kPlain = {"{design}", "-o", "{out}"};

// The lambda names each instantiated test after its row, so row names must be unique and made only
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BadInputTest,
    testing::Values(
        BadInput{"missing_design", nullptr, kPlain, "design.json: cannot open the design file: No such file"},
        BadInput{"malformed_json", "{\n  \"nets\": [\n    {\"name\": \"A\" \"kind\": \"L\"}\n  ]\n}", kPlain,
                 "design.json:3:"},
        BadInput{"wrong_type", "{\n  \"components\": [\n    {\"reference\": 5}\n  ]\n}", kPlain,
                 "design.json:3:19: a component's \"reference\" must be a text, found a number"},
        BadInput{"unknown_key", "{\"nets\": [{\"nmae\": \"A\"}]}", kPlain,
                 "design.json:1:12: unknown key \"nmae\" in a net"},
        BadInput{"duplicate_property", "{\"components\": [{\"properties\": {\"X\": \"1\", \"X\": \"2\"}}]}",
                 kPlain, "design.json:1:43: property \"X\" given twice"},
        BadInput{"duplicate_key", "{\"nets\": [], \"nets\": []}", kPlain,
                 "design.json:1:14: key \"nets\" given twice in the design"},
        BadInput{"nul_in_text", "{\"components\": [{\"reference\": \"A\\u0000B\"}]}", kPlain,
                 "design.json:1:31: a component's \"reference\" holds a NUL character"},
        BadInput{"pin_type_8", "{\"nets\": [{\"pins\": [{\"type\": 8}]}]}", kPlain,
                 "design.json:1:30: a pin's \"type\" must be an integer from 0 to 7, found 8"},
        BadInput{"fractional_number", "{\"nets\": [{\"number\": 1.5}]}", kPlain,
                 "\"number\" must be an integer from 0 to 2147483647, found 1.5"},
        BadInput{"negative_number", "{\"nets\": [{\"number\": -1}]}", kPlain, "found -1"},
        BadInput{"root_not_object", "[1, 2]", kPlain, "design.json:1:1: the design must be one JSON object"},
        BadInput{"trailing_text", "{} {}", kPlain, "design.json:1:4: malformed JSON: found '{', expected end of file"},
        BadInput{"empty_file", "", kPlain, "design.json: the design file is empty"},
        BadInput{"whitespace_only", " \n\t\n", kPlain, "design.json: the design file is empty"},
        BadInput{"invalid_utf8", "{\n \"nets\": [{\"name\": \"A\xff\"}]\n}", kPlain,
                 "design.json:2:22: the design file is not valid UTF-8"},
        BadInput{"unclosed_text", "{\"nets\": [{\"name\": \"A}]}", kPlain,
                 "design.json:1:25: malformed JSON: found end of file, expected '\"'; the text that starts at 1:20"},
        BadInput{"kicad_truncated", "(export (version \"E\")\n  (components\n    (comp (ref \"R1\")", kPlain,
                 "design.json:3:21: found end of file, expected ')' to close the '(' at 3:5"},
        BadInput{"kicad_unbalanced_quote", "(export (version \"E\")\n  (nets (net (name \"A))))\n", kPlain,
                 "design.json:3:1: found end of file, expected '\"' to close the text that starts at 2:20"},
        BadInput{"kicad_not_export", "(kicad_symbol_lib (version 20230121))", kPlain,
                 "design.json:1:1: not a KiCad netlist"},
        BadInput{"xml_not_a_netlist", "<?xml version=\"1.0\"?>\n<html><body/></html>\n", kPlain,
                 "design.json:2:2: not a KiCad netlist: the root element is <html>, expected <export>"},
        BadInput{"xml_malformed", "<?xml version=\"1.0\"?>\n<export version=\"E\">\n  <nets>\n</export>\n", kPlain,
                 "design.json:4:"},
        BadInput{"output_directory_missing", "{}", {"{design}", "-o", "{dir}/missing/out.net"},
                 "cannot create the netlist file: No such file or directory"},
        BadInput{"output_is_directory", "{}", {"{design}", "-o", "{dir}"}, "the output file is a directory"},
        BadInput{"output_is_design", "{}", {"{design}", "-o", "{dir}/./design.json"},
                 "the output file is the design file itself"},
        BadInput{"log_is_output", "{}", {"{design}", "-o", "{out}", "--log", "{out}"},
                 "the log file is the output file itself"},
        BadInput{"log_is_design", "{}", {"{design}", "-o", "{out}", "--log", "{design}"},
                 "the log file is the design file itself"},
        BadInput{"unknown_option", "{}", {"{design}", "-o", "{out}", "--frobnicate"}, "--frobnicate"},
        BadInput{"no_output", "{}", {"{design}"}, "--output FILE is required"},
        BadInput{"bad_article_source", "{}", {"{design}", "-o", "{out}", "--article-source", "sku"},
                 "sku"}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// The exit status follows what the run reported: warnings alone give 0 with a notice on standard
// error, --werror turns them into 1, and a clean run stays 0 under --werror with no notice.
TEST(Cli, ExitStatusFollowsTheRunStatus) {
    const TempDir work;
    const TempDir scratch;
    const fs::path design = work.path() / "design.json";
    const fs::path out = work.path() / "out.net";
    // A pin name of 16 characters standing in for its number: one warning.
    WriteFile(design, R"({"nets":[{"name":"A","pins":[{"reference":"TP1","name":"SIXTEEN_CHARS_XX"}]}]})");

    Result r = RunTool({design.string(), "-o", out.string()}, scratch.path());
    EXPECT_EQ(0, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("Netlister reported warnings -- check Session Log\n"));
    // Warnings do not stop the netlist from being written.
    EXPECT_TRUE(fs::exists(out));

    r = RunTool({design.string(), "-o", out.string(), "--werror"}, scratch.path());
    EXPECT_EQ(1, r.exitCode);

    // Giving the pin a number instead of the long name removes the only warning.
    WriteFile(design, R"({"nets":[{"name":"A","pins":[{"reference":"TP1","number":"1"}]}]})");
    r = RunTool({design.string(), "-o", out.string(), "--werror"}, scratch.path());
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ(std::string::npos, r.err.find("Netlister reported"));
}

// --check makes the whole run but writes no netlist. A good design gives exactly the log's two
// lines, a bad one gives status 2 with its position, and neither leaves a file behind.
TEST(Cli, CheckMakesTheRunAndWritesNothing) {
    const TempDir work;
    const TempDir scratch;
    const fs::path good = work.path() / "good.json";
    const fs::path bad = work.path() / "bad.json";
    WriteFile(good, R"({"nets":[{"name":"A","pins":[{"reference":"R1","number":"1"}]}]})");
    WriteFile(bad, "{\"nets\": [{\"name\": 7}]}");
    Result r = RunTool({"--check", good.string()}, scratch.path());
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("Initializing\nDone\n", r.err);
    r = RunTool({"--check", bad.string()}, scratch.path());
    EXPECT_EQ(2, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("bad.json:1:20: a net's \"name\" must be a text, found a number"));
    // Only the two designs remain in the folder, so neither check created a netlist or a log.
    EXPECT_EQ((std::vector<std::string>{"bad.json", "good.json"}), FilesIn(work.path()));
    r = RunTool({"--check", good.string(), "-o", (work.path() / "x.net").string()}, scratch.path());
    EXPECT_EQ(2, r.exitCode);  // --check writes nothing, so it takes no output
}

// --help must mention every listed flag and the DESIGN operand, and --version must print exactly
// the name and version on standard output.
TEST(Cli, HelpAndVersion) {
    const TempDir scratch;
    Result r = RunTool({"--help"}, scratch.path());
    EXPECT_EQ(0, r.exitCode);
    for (const char* flag : {"--output", "--log", "--no-sort", "--no-part-properties", "--no-article",
                             "--no-net-properties", "--no-header", "--no-highspeed", "--article-source",
                             "--werror", "--version", "DESIGN"}) {
        // The flag is printed with the failure so that the missing one is named.
        EXPECT_NE(std::string::npos, r.out.find(flag)) << flag;
    }
    r = RunTool({"--version"}, scratch.path());
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ("tarvexnet-cli 9.10.157\n", r.out);
}

// A design name that starts with '-' or holds blanks, quotes or a backslash must still be read as
// the design. Putting it after "--" keeps "-odd.json" from being taken as -o followed by
// "dd.json".
TEST(Cli, DesignNamesThatLookLikeOptionsOrHoldBlanks) {
    const TempDir work;
    const TempDir scratch;
    for (const char* name : {"-odd.json", "my board \"v2\".json", "back\\slash.json"}) {
        const fs::path design = work.path() / name;
        WriteFile(design, "{}");
        // Every name writes to the same out.net, which each run overwrites.
        const fs::path out = work.path() / "out.net";
        const Result r = RunTool({"-o", out.string(), "--", design.string()}, scratch.path());
        EXPECT_EQ(0, r.exitCode) << name << ": " << r.err;
    }
}

}  // namespace

namespace {

// KiCad 10's design variants: a name the design has none of writes nothing
// and lists the names it has; a run without --variant writes the base
// design and says, once, which variants there are.
TEST(Cli, KicadDesignVariants) {
    // The design comes from the golden folder's KiCad 10 variants sample, and its three variant
    // names appear in the expected messages below.
    const TempDir work;
    const TempDir scratch;
    const fs::path design = fs::path(TARVEX_GOLDEN_DIR) / "kicad10-variants" / "design.json";
    const fs::path out = work.path() / "out.net";
    WriteFile(out, kOldNetlist);

    // An unknown variant is a usage error: status 2, a message that lists the variants the design
    // has, and the old netlist left in place.
    Result r = RunTool({design.string(), "-o", out.string(), "--variant", "H9"}, scratch.path());
    EXPECT_EQ(2, r.exitCode);
    EXPECT_NE(std::string::npos,
              r.err.find("--variant \"H9\": the design has no variant of that name; its variants: \"Bare\", \"Variant 1\", \"Variant2\""))
        << r.err;
    EXPECT_EQ(kOldNetlist, ReadFileOr(out, ""));

    const fs::path log = work.path() / "run.log";
    r = RunTool({design.string(), "-o", out.string(), "--log", log.string()}, scratch.path());
    EXPECT_EQ(0, r.exitCode);
    const std::string notice = "the design has 3 variants (\"Bare\", \"Variant 1\", \"Variant2\"); the base design is written";
    const size_t at = r.err.find(notice);
    EXPECT_NE(std::string::npos, at) << r.err;
    // Searching again from one past the first match proves that the notice appears only once on
    // standard error.
    EXPECT_EQ(std::string::npos, r.err.find(notice, at + 1)) << r.err;
    // In the log file, after its end line as every notice, once.
    const std::string logged = ReadFileOr(log, "");
    // A find result of 0 means the log starts with the run's two lines, followed directly by the
    // design path and the notice.
    EXPECT_EQ(0u, logged.find("Initializing\nDone\n" + design.string() + ": " + notice)) << logged;
    EXPECT_EQ(std::string::npos, logged.find(notice, logged.find(notice) + 1)) << logged;

    // With a variant chosen there is no notice, and R1's record takes its art value from the MPN
    // field named by --part-number-field.
    r = RunTool({design.string(), "-o", out.string(), "--variant", "Variant 1", "--part-number-field", "MPN"}, scratch.path());
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ(std::string::npos, r.err.find("the design has")) << r.err;
    EXPECT_NE(std::string::npos, ReadFileOr(out, "").find(".cmp (art='RC0805FR-074K7L',dev='4k7',typ='R_0805_2012Metric') 'R1'"));

    // A design of our own JSON form has no variants to choose from.
    const fs::path json = work.path() / "design.json";
    WriteFile(json, R"({"nets":[{"name":"A","pins":[{"reference":"TP1","number":"1"}]}]})");
    // Our own JSON form has no variants, so --variant is refused with status 2.
    r = RunTool({json.string(), "-o", out.string(), "--variant", "H0"}, scratch.path());
    EXPECT_EQ(2, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("design variants are KiCad's")) << r.err;
}

}  // namespace
