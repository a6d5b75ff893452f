// The messages for malformed designs, through the tool as a person runs it:
// for each of the three forms, the usual mistakes and cut files, each with
// the exact line on standard error, its line and column, what was found and
// what was expected.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "tool_run.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// One row of a table: the name becomes the test's name through Name, the bytes are written to the
// design file as they stand, and the message is compared with the tool's standard error after the
// path.
struct Mistake {
    const char* name;
    // A std::string and not a C string, so rows built with the s suffix keep their NUL bytes and
    // the file gets every byte, as the UTF-16, UTF-32 and NUL rows need.
    std::string bytes;
    std::string message;  // what follows the path on the one line
};

// Found by gtest through argument-dependent lookup, so a failure shows the row's name and not its
// raw bytes, which may hold NULs and byte order marks.
void PrintTo(const Mistake& m, std::ostream* os) { *os << m.name; }

ToolResult Check(const fs::path& design, const fs::path& scratch, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--check", design.string()};
    args.insert(args.end(), more.begin(), more.end());
    return RunProgram(TARVEX_CLI, args, scratch);
}

// One fixture per form gives each table its own suite name; the three TEST_P bodies differ only in
// the extension of the file they write.
class JsonMistake : public testing::TestWithParam<Mistake> {};
class SexprMistake : public testing::TestWithParam<Mistake> {};
class XmlMistake : public testing::TestWithParam<Mistake> {};

// Each call makes two fresh directories, so no file from another row is left behind, and writes
// the row's bytes under the name given.
void ExpectMessage(const Mistake& m, const char* fileName) {
    const TempDir work;
    const TempDir scratch;
    const fs::path design = work.path() / fileName;
    WriteFile(design, m.bytes);
    const ToolResult r = Check(design, scratch.path());
    // Every row of all three tables expects exit code 2, the code the tool gives for a design it
    // cannot read.
    EXPECT_EQ(2, r.exitCode);
    // The whole of standard error must be this one line, path then message then a line break; a
    // banner such as the "Initializing" of a good run would fail the test.
    EXPECT_EQ(design.string() + m.message + "\n", r.err);
}

// The file names below are the only place the three forms differ in how the tool is run.
TEST_P(JsonMistake, IsNamedWhereItStands) { ExpectMessage(GetParam(), "design.json"); }
TEST_P(SexprMistake, IsNamedWhereItStands) { ExpectMessage(GetParam(), "design.net"); }
TEST_P(XmlMistake, IsNamedWhereItStands) { ExpectMessage(GetParam(), "design.xml"); }

// gtest builds test names from this, and names may hold only letters, digits and underscores, so
// every row name is written in that form and used once per table.
std::string Name(const testing::TestParamInfo<Mistake>& info) { return info.param.name; }

// Appended to the JSON messages for a file that ends inside an open structure; cut_in_key ends
// with a note about the unclosed text instead, and the other forms word the same case in their own
// way.
const char kCut[] = "the file ends before the design does: is it cut short?";

// A component with properties F0 to F19, one a line from line 2, and then
// `more` from line 22 on: past the names that are checked one by one as they
// come, a name given twice is found once the object ends, or fails.
std::string TwentyProperties(const std::string& more) {
    std::string design = "{\"components\": [{\"properties\": {\n";
    for (int i = 0; i < 20; ++i) design += "\"F" + std::to_string(i) + "\": \"v\",\n";
    // The closing brackets go on the line after `more`, so `more` must not end in a comma or the
    // object would get a trailing comma of its own.
    return design + more + "\n}}]}\n";
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonMistake,
    testing::Values(
        Mistake{"cut_in_key", "{\n  \"nets\": [\n    {\"na",
                ":3:9: malformed JSON: found end of file, expected '\"'; the text that starts at 3:6 is not closed"},
        Mistake{"cut_after_value", "{\n  \"nets\": [\n    {\"name\": \"A\"",
                ":3:17: malformed JSON: found end of file, expected ',' or '}'; "s + kCut},
        Mistake{"cut_after_comma", "{\n  \"nets\": [\n    {\"name\": \"A\"},",
                ":3:19: malformed JSON: found end of file, expected a value; "s + kCut},
        Mistake{"cut_in_number", "{\n  \"nets\": [\n    {\"number\": -",
                ":3:17: malformed JSON: found end of file, expected a digit; "s + kCut},
        Mistake{"cut_in_word", "{\n  \"nets\": [\n    {\"name\": nu",
                ":3:16: malformed JSON: found end of file, expected the rest of 'null'; "s + kCut},
        Mistake{"trailing_comma", "{\n  \"nets\": [\n    {\"name\": \"A\"},\n  ]\n}\n",
                ":4:3: malformed JSON: found ']', expected a value; a comma may not stand before a closing bracket"},
        Mistake{"trailing_comma_in_object", "{\n  \"nets\": [\n    {\"name\": \"A\",}\n  ]\n}\n",
                ":3:18: malformed JSON: found '}', expected a key in double quotes; a comma may not stand before a "
                "closing brace"},
        Mistake{"missing_comma", "{\n  \"nets\": [\n    {\"name\": \"A\"}\n    {\"name\": \"B\"}\n  ]\n}\n",
                ":4:5: malformed JSON: found '{', expected ',' or ']'; a comma may be missing before it"},
        Mistake{"missing_comma_before_key", "{\n  \"nets\": [\n    {\"name\": \"A\" \"kind\": \"L\"}\n  ]\n}\n",
                ":3:18: malformed JSON: found a text, expected ',' or '}'; a comma may be missing before it"},
        Mistake{"unquoted_key", "{\n  nets: []\n}\n",
                ":2:3: malformed JSON: found 'nets', expected a key in double quotes or '}'; keys are written in "
                "double quotes"},
        Mistake{"single_quotes", "{\n  \"nets\": [{\"name\": 'A'}]\n}\n",
                ":2:21: malformed JSON: found a single quote, expected a value; JSON writes texts in double quotes"},
        Mistake{"comment", "{\n  \"nets\": [] // none yet\n}\n",
                ":2:14: malformed JSON: found a comment, expected ',' or '}'; JSON has no comments"},
        Mistake{"text_after_the_design", "{\n  \"nets\": []\n}\nx\n",
                ":4:1: malformed JSON: found 'x', expected end of file; the design ends at 3:1"},
        Mistake{"line_break_in_text", "{\n  \"nets\": [{\"name\": \"A}]\n}\n",
                ":2:25: malformed JSON: found a line break inside a text, expected '\"' or an escape such as \\n; "
                "the text that starts at 2:21 may lack its closing quote"},
        Mistake{"backslash_in_text", "{\"nets\": [{\"name\": \"C:\\data\"}]}",
                ":1:24: malformed JSON: found 'd', expected an escape: \\\" \\\\ \\/ \\b \\f \\n \\r \\t or \\u and "
                "four hexadecimal digits; a backslash in a text is written \\\\"},
        Mistake{"capital_true", "{\"nets\": [True]}",
                ":1:11: malformed JSON: found 'True', expected a value or ']'; true, false and null are written in "
                "small letters"},
        Mistake{"leading_zero", "{\"nets\": [{\"number\": 012}]}",
                ":1:23: malformed JSON: found '1', expected '.', 'e' or the number's end; a number does not start "
                "with 0 unless it is 0"},
        Mistake{"colon_missing", "{\"nets\" []}", ":1:9: malformed JSON: found '[', expected ':'"},
        Mistake{"form_feed", "{\"nets\":\f[]}",
                ":1:9: malformed JSON: found a form feed, expected a value; only spaces, tabs and line breaks may "
                "stand between JSON's parts"},
        Mistake{"byte_order_mark_then_fault", "\xEF\xBB\xBF{\n  \"nets\": [,]\n}",
                ":2:12: malformed JSON: found ',', expected a value or ']'"},
        Mistake{"cr_line_ends", "{\r  \"nets\": [\r    {\"name\": \"A\"}\r    {\"name\": \"B\"}\r  ]\r}\r",
                ":4:5: malformed JSON: found '{', expected ',' or ']'; a comma may be missing before it"},
        Mistake{"crlf_line_ends",
                "{\r\n  \"nets\": [\r\n    {\"name\": \"A\"}\r\n    {\"name\": \"B\"}\r\n  ]\r\n}\r\n",
                ":4:5: malformed JSON: found '{', expected ',' or ']'; a comma may be missing before it"},
        Mistake{"utf16_with_mark", "\xFF\xFE{\0}\0"s, ": the design file is UTF-16 (little-endian) text; save it as UTF-8"},
        Mistake{"utf16_without_mark", "{\0\"\0n\0"s,
                ": the design file is UTF-16 (little-endian) text; save it as UTF-8"},
        Mistake{"utf16_big_endian", "\xFE\xFF\0{\0}"s, ": the design file is UTF-16 (big-endian) text; save it as UTF-8"},
        Mistake{"utf32", "\xFF\xFE\0\0{\0\0\0"s, ": the design file is UTF-32 (little-endian) text; save it as UTF-8"},
        Mistake{"nul_bytes", "\0\0\0\0{}"s, ": the design file is binary, not text: it starts with a NUL byte"},
        Mistake{"component_not_an_object", "{\n  \"components\": [1]\n}",
                ":2:18: a component must be an object, found a number"},
        Mistake{"pins_not_an_array", "{\n  \"nets\": [{\"pins\": {}}]\n}",
                ":2:21: a net's \"pins\" must be an array, found an object"},
        Mistake{"property_not_a_text", "{\n  \"components\": [{\"properties\": {\"X\": 1}}]\n}",
                ":2:39: a component's property \"X\" must be a text, found a number"},
        Mistake{"title_not_a_text", "{\n  \"titleblock\": {\"title\": null}\n}",
                ":2:27: the titleblock's \"title\" must be a text, found null"},
        Mistake{"property_twice_among_many", TwentyProperties("\"G\": \"v\",\n\"F3\": \"w\""),
                ":23:1: property \"F3\" given twice"},
        Mistake{"property_twice_then_a_bad_value", TwentyProperties("\"F3\": \"w\",\n\"G\": 5"),
                ":22:1: property \"F3\" given twice"},
        Mistake{"property_twice_with_a_bad_value", TwentyProperties("\"F3\": 5"),
                ":22:1: property \"F3\" given twice"},
        Mistake{"two_properties_twice", TwentyProperties("\"F5\": \"w\",\n\"F3\": \"w\""),
                ":22:1: property \"F5\" given twice"},
        Mistake{"two_properties_twice_the_other_way", TwentyProperties("\"F3\": \"w\",\n\"F5\": \"w\""),
                ":22:1: property \"F3\" given twice"},
        Mistake{"property_twice_escaped", TwentyProperties("\"G\": \"v\",\n\"F\\u0033\": \"w\""),
                ":23:1: property \"F3\" given twice"},
        Mistake{"bad_value_before_a_property_twice", TwentyProperties("\"G\": 5,\n\"F3\": \"w\""),
                ":22:6: a component's property \"G\" must be a text, found a number"}),
    Name);

INSTANTIATE_TEST_SUITE_P(
    Table, SexprMistake,
    testing::Values(
        Mistake{"cut_in_a_list", "(export (version \"E\")\n  (nets\n    (net (code \"1\") (name \"GND\")",
                ":3:33: found end of file, expected ')' to close the '(' at 3:5; is the file cut short?"},
        Mistake{"cut_in_a_text", "(export (version \"E\")\n  (nets\n    (net (code \"1\") (name \"GN",
                ":3:30: found end of file, expected '\"' to close the text that starts at 3:27"},
        Mistake{"one_paren_too_many", "(export (version \"E\"))\n)\n",
                ":2:1: found ')' after the end of the netlist, expected end of file; the '(' at 1:1 is closed at "
                "1:22"},
        Mistake{"byte_order_mark", "\xEF\xBB\xBF(export (version \"E\")\n  (nets (net (code \"1\") (name \"A\")))",
                ":2:37: found end of file, expected ')' to close the '(' at 1:1; is the file cut short?"},
        Mistake{"cr_line_ends", "(export (version \"E\")\r  (nets\r    (net (code \"1\")",
                ":3:20: found end of file, expected ')' to close the '(' at 3:5; is the file cut short?"},
        Mistake{"crlf_line_ends", "(export (version \"E\")\r\n  (nets\r\n    (net (code \"1\")",
                ":3:20: found end of file, expected ')' to close the '(' at 3:5; is the file cut short?"},
        Mistake{"not_a_netlist", "\n(kicad_symbol_lib (version 20230121))",
                ":2:1: not a KiCad netlist: found (kicad_symbol_lib ...), expected (export ...)"},
        Mistake{"utf16", "\xFF\xFE(\0e\0"s, ": the design file is UTF-16 (little-endian) text; save it as UTF-8"}),
    Name);

// In document_type_cut_in_a_declaration the '>' sits inside the entity's quoted value, so it does
// not close anything and the file runs out at 5:1. In the byte_order_mark and cr_line_ends rows
// the file ends with a line break after <nets>, so the end of file is at 4:1.
// wrong_root_read_to_its_end expects the nesting fault at 4:1 as the message, not a complaint
// about the html root.
INSTANTIATE_TEST_SUITE_P(
    Table, XmlMistake,
    testing::Values(
        Mistake{"cut_in_an_element",
                "<?xml version=\"1.0\"?>\n<export version=\"E\">\n  <nets>\n    <net code=\"1\" name=\"GND\">",
                ":4:30: malformed XML: found end of file, expected '</net>' to close the <net> at 4:5; is the file "
                "cut short?"},
        Mistake{"cut_in_a_value", "<?xml version=\"1.0\"?>\n<export version=\"E\">\n  <nets>\n    <net code=\"1",
                ":4:17: malformed XML: found end of file, expected the quote that closes the value of attribute code "
                "at 4:10; is the file cut short?"},
        Mistake{"wrong_end_tag", "<?xml version=\"1.0\"?>\n<export version=\"E\">\n  <nets>\n  </net>\n</export>\n",
                ":4:3: malformed XML: found '</net>', expected '</nets>' to close the <nets> at 3:3"},
        Mistake{"value_without_quotes",
                "<?xml version=\"1.0\"?>\n<export version=\"E\">\n  <nets>\n    <net code=1/>\n  </nets>\n</export>\n",
                ":4:15: malformed XML: found '1', expected the value of attribute code in quotes"},
        Mistake{"bare_less_than",
                "<?xml version=\"1.0\"?>\n<export version=\"E\">\n  <design>a < b</design>\n</export>\n",
                ":3:14: malformed XML: found a space, expected a tag name after '<'; a '<' in text is written &lt;"},
        Mistake{"byte_order_mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<export version=\"E\">\n  <nets>\n",
                ":4:1: malformed XML: found end of file, expected '</nets>' to close the <nets> at 3:3; is the file "
                "cut short?"},
        Mistake{"cr_line_ends", "<?xml version=\"1.0\"?>\r<export version=\"E\">\r  <nets>\r",
                ":4:1: malformed XML: found end of file, expected '</nets>' to close the <nets> at 3:3; is the file "
                "cut short?"},
        // What only the parser once refused, or let pass, now worded where it stands.
        Mistake{"text_before_the_root", "<?xml version=\"1.0\"?>\n- <export version=\"E\"/>\n",
                ":2:1: malformed XML: text outside the root element"},
        Mistake{"instruction_without_a_name", "<?xml version=\"1.0\"?>\n<export><? x?></export>\n",
                ":2:11: malformed XML: found a space, expected a name after '<?'"},
        Mistake{"document_type_inside_an_element", "<?xml version=\"1.0\"?>\n<export>\n<!DOCTYPE x>\n</export>\n",
                ":3:1: malformed XML: found '<!DOCTYPE', expected no document type inside an element"},
        Mistake{"document_type_cut_in_a_declaration", "<!DOCTYPE export [\n<!ENTITY x \"y>\n]>\n<export/>\n",
                ":5:1: malformed XML: found end of file, expected '>' to close the <!DOCTYPE at 1:1; is the file cut "
                "short?"},
        Mistake{"wrong_root_read_to_its_end", "<?xml version=\"1.0\"?>\n<html>\n<p>\n</html>\n",
                ":4:1: malformed XML: found '</html>', expected '</p>' to close the <p> at 3:1"},
        Mistake{"utf16", "\xFF\xFE<\0?\0x\0m\0"s, ": the design file is UTF-16 (little-endian) text; save it as UTF-8"},
        Mistake{"utf16_without_mark", "<\0?\0x\0m\0"s,
                ": the design file is UTF-16 (little-endian) text; save it as UTF-8"},
        Mistake{"nul_byte", "\0<export/>"s, ": the design file is binary, not text: it starts with a NUL byte"}),
    Name);

// A good design with a byte order mark and CR line ends reads as it would
// without them.
TEST(DesignMessages, ByteOrderMarkAndLineEndsAreTaken) {
    // The same file name and scratch directory serve all four designs; WriteFile is called for
    // each entry before the tool runs.
    const TempDir work;
    const TempDir scratch;
    // A JSON design with a byte order mark, a JSON design with CR line ends, a netlist with both a
    // mark and CRLF line ends, and an XML design with a mark and CR line ends.
    for (const std::string& bytes :
         {"\xEF\xBB\xBF{\"nets\": [{\"name\": \"A\"}]}"s, "{\r\"nets\": [\r{\"name\": \"A\"}\r]\r}\r"s,
          "\xEF\xBB\xBF(export (version \"E\")\r\n  (nets (net (code \"1\") (name \"A\"))))\r\n"s,
          "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r<export version=\"E\"><nets/></export>\r"s}) {
        const fs::path design = work.path() / "design";
        WriteFile(design, bytes);
        const ToolResult r = Check(design, scratch.path());
        // Streaming the bytes makes a failure name the entry that caused it.
        EXPECT_EQ(0, r.exitCode) << bytes;
        // A good check writes exactly these two lines and nothing about the design.
        EXPECT_EQ("Initializing\nDone\n", r.err);
    }
}

// A directory or a device is refused before anything is read from it; a pipe
// is read, and one that starts with NUL bytes is refused at once, not read to
// its end.
TEST(DesignMessages, DirectoriesDevicesAndBinaryPipes) {
    const TempDir work;
    const TempDir scratch;
    // The path passed is the work directory itself, so the message names that directory.
    ToolResult r = Check(work.path(), scratch.path());
    EXPECT_EQ(2, r.exitCode);
    EXPECT_EQ(work.path().string() + ": the design file is a directory\n", r.err);

    // /dev/zero never reaches end of file, so this expects the tool to refuse it by its kind and
    // not by reading it.
    r = Check("/dev/zero", scratch.path());
    EXPECT_EQ(2, r.exitCode);
    EXPECT_EQ("/dev/zero: the design file is a device, not a file\n", r.err);

    // A pipe that never ends: only its first bytes can be read before the
    // answer, or the test would hang.
    const fs::path fifo = work.path() / "zeros";
    // Mode 0600 lets only the test's own user open the pipe.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // The child feeds the pipe while the parent runs the tool, which reads from the other end.
    const pid_t writer = ::fork();
    // In the child, opening for writing blocks until a reader opens the pipe. _exit skips the exit
    // handlers and test teardown that the forked copy of the process would otherwise run.
    if (writer == 0) {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        // Zero-initialised, so every byte written is NUL.
        const char zeros[4096] = {};
        // The loop stops only when a write fails, for example once the reader has closed its end.
        while (::write(fd, zeros, sizeof zeros) > 0) {
        }
        ::_exit(0);
    }
    // If the tool read the pipe to its end, this call would never return. The child is killed
    // whether or not it ever opened the pipe, then reaped by waitpid, so it does not outlive the
    // test as a zombie.
    r = Check(fifo, scratch.path());
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    // The refusal must come from the first bytes, the same message a file that starts with NUL
    // gets.
    EXPECT_EQ(2, r.exitCode);
    EXPECT_EQ(fifo.string() + ": the design file is binary, not text: it starts with a NUL byte\n", r.err);
}

// --check --log writes the run's log, good or bad: the one line of a design
// that cannot be read is its whole log.
TEST(DesignMessages, CheckWritesTheRunsLog) {
    const TempDir work;
    const TempDir scratch;
    const fs::path design = work.path() / "design.json";
    const fs::path log = work.path() / "check.log";
    // A valid one-line design with one net and one pin, so the first run succeeds.
    WriteFile(design, R"({"nets":[{"name":"A","pins":[{"reference":"R1","number":"1"}]}]})");
    ToolResult r = Check(design, scratch.path(), {"--log", log.string()});
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("Initializing\nDone\n", r.err);
    // On success the log holds the same two lines as standard error.
    EXPECT_EQ("Initializing\nDone\n", ReadFileOr(log, ""));

    // The file ends after the line break that follows '[', so the end of file is at 3:1, where a
    // value or ']' was due.
    WriteFile(design, "{\n  \"nets\": [\n");
    r = Check(design, scratch.path(), {"--log", log.string()});
    EXPECT_EQ(2, r.exitCode);
    const std::string line = design.string() + ":3:1: malformed JSON: found end of file, expected a value or ']'; " +
                             kCut + "\n";
    EXPECT_EQ(line, r.err);
    EXPECT_EQ(line, ReadFileOr(log, ""));

    // The log may not overwrite the design.
    r = Check(design, scratch.path(), {"--log", design.string()});
    EXPECT_EQ(2, r.exitCode);
    EXPECT_EQ(design.string() + ": the log file is the design file itself\n", r.err);
    // The design still holds its cut bytes, so the refused run neither wrote to the file nor
    // emptied it.
    EXPECT_EQ("{\n  \"nets\": [\n", ReadFileOr(design, ""));
}

}  // namespace
